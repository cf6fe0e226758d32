// One item of a batch: a file or a folder with its old name parts, its new
// name, new folder and new dates, the facts read from the file system, its
// media kind, its metadata and GPS values, and its status.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "engine/ItemStatus.h"
#include "metadata/MetaFileFactory.h"

namespace brix {

class TRenInfo;
using TRenInfoEvent = std::function<void(TRenInfo&)>;

// What stood at an item's path when it read its file facts.
enum class TItemEntry : std::uint8_t { Unknown, Missing, File, Folder, Other };

class TRenInfo {
 public:
  // A blank item (tests and callers that fill the fields themselves).
  TRenInfo() = default;
  // An item for a path: name parts, kinds and the metadata file. Touches the
  // file system only to find a folder's first file.
  TRenInfo(const std::string& fileName, bool isFile);

  // Reads dates, size and the per-folder counts (and metadata, once readers
  // exist). A path that does not exist gives size 0 and null dates.
  void ReadFileInfo();

  TDateTime AccessedDate = 0;
  TDateTime CreatedDate = 0;
  TDateTime NewAccessedDate = 0;
  TDateTime NewCreatedDate = 0;
  TDateTime ModifiedDate = 0;
  TDateTime NewModifiedDate = 0;

  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t DPI = 0;
  TDateTime MediaDate = 0;
  std::int32_t Subsecond = 0;

  // Place names; call EnsureGpsLocation before reading them.
  std::string GpsCity, GpsState, GpsStateShort, GpsCountry, GpsCountryShort;
  double GpsLatitudeDegrees = 0, GpsLatitudeMinutes = 0, GpsLatitudeSeconds = 0;
  double GpsLongitudeDegrees = 0, GpsLongitudeMinutes = 0, GpsLongitudeSeconds = 0;
  double GpsAltitude = 0;
  bool GpsExists = false;
  bool GpsLocationFetched = false;
  std::string GpsLatitudeDirection, GpsLongitudeDirection;

  std::int64_t FilesInDir = 0;
  std::int64_t DirsInDir = 0;
  std::string ErrorMessage;
  std::int32_t Track = 0, TrackCount = 0, Disc = 0, DiscCount = 0;
  std::string id3Year;
  bool isFile = true;

  std::string Filename;  // full old path, unchanged from creation
  std::string Name;      // files: without the extension; folders: the last component
  std::string Path;      // old folder with its trailing "/"
  std::string NewPath;   // new folder
  std::string NewName;   // new name, extension included
  std::string NewNameOverride;
  std::string ShortFilename;
  std::int64_t Size = -1;  // -1 until read; 0 when the item was not found
  std::string Extension;   // old extension with its dot, "" when none
  std::string LowerCaseExt;
  std::string VideoFrameRate;
  TStatus ErrorCode = TStatus::Ok;

  std::map<std::string, std::string> ExifToolValues;  // keys lower-case
  bool ExifToolLoaded = false;
  std::optional<std::vector<std::string>> CsvValues;
  bool GpsParsed = false;
  bool IsImage = false, IsAudio = false, IsVideo = false, IsDocument = false;
  TMetaKinds Kinds = kMetaKindUnregistered;
  std::string ScriptLog;
  bool Checked = true;
  TRenInfoEvent OnFetchLocation;
  TRenInfoEvent OnLoadExifTool;
  std::string FileContentCache, FileContentParam;
  std::string FileLineCache, FileLineParam;
  std::string MetaFileName;  // the file metadata comes from ("" for a folder without files)
  bool InCollision = false;
  TItemEntry DiskEntry = TItemEntry::Unknown;
  std::int32_t Index = 0;

  // Stores the code; 100 also empties ErrorMessage.
  void SetErrorCode(TStatus code);
  // ": " + ErrorMessage when set, else ": " + the text of a failure code;
  // "" for a success without a message.
  std::string GetErrorText() const;
  // NewPath with a trailing "/" and NewName; NewName alone without NewPath.
  std::string GetNewFullName() const;

  // Display texts: the size for a file of known size, dates as
  // "yyyy-mm-dd hh:nn:ss".
  std::string SizeText() const;
  std::string CreatedDateText() const;
  std::string ModifiedDateText() const;
  std::string NewCreatedDateText() const;
  std::string NewModifiedDateText() const;

  // The extension of NewName with its dot ("" when none), and NewName
  // without it.
  std::string NewExt() const;
  std::string NewBasename() const;
  bool IsMedia() const { return IsImage || IsVideo || IsAudio; }
  // "video", "image", "audio", "document" or "other".
  std::string MediaType() const;
  // Cached on first use.
  std::string FileTypeDescription();
  // Digests of the content, cached; "" for an empty file, a folder, or a
  // file that cannot be read whole.
  std::string Md5();
  std::string Sha1();
  // Decimal degrees with four decimals ("%.4f").
  std::string LatitudeStr() const;
  std::string LongitudeStr() const;

  // One level of the old folder: see the definition for the numbering.
  std::string GetPathPart(std::int32_t n) const;
  std::string GetCsvValue(std::int32_t n) const;
  // Metadata values; empty (0) while the item has no reader.
  std::string GetMetaValue(const std::string& key) const;
  std::int32_t GetMetaIntValue(const std::string& key) const;
  const std::map<std::string, std::string>& GetExifToolValues();
  std::string ExifToolValue(const std::string& name);
  void EnsureGpsLocation();

 private:
  std::string fileTypeDescriptionCache_;
  bool fileTypeDescriptionKnown_ = false;
  std::optional<std::string> md5Cache_;
  std::optional<std::string> sha1Cache_;
};

// d + m / 60 + s / 3600, negated when the direction is exactly "S" or "W".
double DmsToDecimal(double degrees, double minutes, double seconds, const std::string& direction);

}  // namespace brix
