// One item of a batch: a file or a folder with its old name parts, its new
// name, new folder and new dates, the facts read from the file system, its
// media kind, its metadata and GPS values, and its status. An item holds its
// path once; the name parts are views into it, and what few items use lives
// in a side structure made on first write. A file that a folder listing
// found reads its size and dates only when something first asks for them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "common/GpsText.h"
#include "items/ItemStatus.h"
#include "metadata/MetaFileFactory.h"

namespace brix {

struct TFileInfo;
struct TRenameSettings;
class TRenInfo;
class TRunContext;

// What stood at an item's path when it read its file facts, links followed:
// a dangling link counts as itself, a FIFO, socket or device as Other.
enum class TItemEntry : std::uint8_t { Unknown, Missing, File, Folder, DanglingLink, Other };

// Values the media readers fill; 0 and "" until they do.
struct TMediaValues {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t DPI = 0;
  TDateTime MediaDate = 0;
  std::int32_t Subsecond = 0;
  std::int32_t Track = 0, TrackCount = 0, Disc = 0, DiscCount = 0;
  std::string Id3Year;
  std::string VideoFrameRate;
};

// The GPS position and its place names. Call EnsureGpsLocation
// (ReverseGeocoding.h) before reading a place name.
struct TGpsValues {
  std::string GpsCity, GpsState, GpsStateShort, GpsCountry, GpsCountryShort;
  double GpsLatitudeDegrees = 0, GpsLatitudeMinutes = 0, GpsLatitudeSeconds = 0;
  double GpsLongitudeDegrees = 0, GpsLongitudeMinutes = 0, GpsLongitudeSeconds = 0;
  double GpsAltitude = 0;
  bool GpsExists = false;
  bool GpsLocationFetched = false;
  bool GpsParsed = false;
  std::string GpsLatitudeDirection, GpsLongitudeDirection;
};

// The last value of the file-content and file-line tags and the parameter
// text each was computed for.
struct TFileTagCache {
  std::string FileContentCache, FileContentParam;
  std::string FileLineCache, FileLineParam;
};

// An owning pointer that copies what it points to, so that items stay
// copyable values.
template <class T>
class TCopiedPtr {
 public:
  TCopiedPtr() = default;
  TCopiedPtr(const TCopiedPtr& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  TCopiedPtr(TCopiedPtr&&) noexcept = default;
  TCopiedPtr& operator=(const TCopiedPtr& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  TCopiedPtr& operator=(TCopiedPtr&&) noexcept = default;

  T* get() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  // The object, made on first use.
  T& Ensure() {
    if (!p_) p_ = std::make_unique<T>();
    return *p_;
  }
  void reset() { p_.reset(); }

 private:
  std::unique_ptr<T> p_;
};

// What few items use, made on the first write (TRenInfo's accessors).
struct TRenInfoExtra {
  TMediaValues Media;
  TGpsValues Gps;
  TFileTagCache FileTags;
  TMetaDataDictionary ExifToolValues;  // keys lower-case, first value wins
  bool ExifToolLoaded = false;
  std::string ScriptLog;
  std::optional<std::string> FileTypeDescriptionCache;
  std::optional<std::string> Md5Cache, Sha1Cache;
  // The metadata reader tree; shared by copies of the item (it is read-only
  // once loaded).
  std::shared_ptr<TMetaData> Metadata;
};

class TRenInfo {
 public:
  // A blank item (tests and callers that fill the fields themselves).
  TRenInfo() = default;
  // An item for a path: name parts, kinds and the metadata file. Touches the
  // file system only to find a folder's first file.
  TRenInfo(std::string fileName, bool isFile);

  // Reads dates, size, the per-folder counts (through the run's cache) and
  // the metadata (unless the run's settings skip the item's kind). A path
  // that does not exist gives size 0 and null dates.
  void ReadFileInfo(TRunContext& run);
  // The same with the entry's facts already read (found false: the path
  // does not exist).
  void ReadFileInfo(TRunContext& run, bool found, const TFileInfo& info);
  // The same for an entry that a folder listing found as a regular file or
  // a folder by its own type (no link): the item is what the listing saw,
  // and its size and dates are read from the path when first asked for, as
  // ReadFileInfo would have read them. Reading them may find the entry gone
  // or of another kind, which the item then holds as ReadFileInfo would.
  void ReadListedFileInfo(TRunContext& run, TItemEntry listed);
  // Reads the size and dates now when they were left for first use.
  // Whatever opens the item's file calls this first (the accessed time is
  // then the one from before the reading), and setting a new date does, so
  // that the old dates of an item whose times change are read before its
  // file moves.
  void EnsureFacts() const {
    if (factsPending_) ReadPendingFacts();
  }

  // ---- The old path and its parts (views into Filename) ----
  // Full old path, unchanged from creation.
  const std::string& Filename() const { return filename_; }
  // Files: the name without its extension; folders: the last component.
  std::string_view Name() const;
  // The old folder with its trailing "/".
  std::string_view Path() const { return std::string_view(filename_).substr(0, nameStart_); }
  // The old extension with its dot, "" when none.
  std::string_view Extension() const { return std::string_view(filename_).substr(extStart_); }
  std::string LowerCaseExt() const;
  // On Linux a path is its own short form.
  const std::string& ShortFilename() const { return filename_; }
  // The file metadata comes from: a file's own path; for a folder the first
  // file inside it, found at creation ("" when it has none).
  std::string MetaFileName() const;

  // ---- The file facts: read on first use (EnsureFacts) ----
  // Bytes; -1 until read and for a folder, 0 when the item was not found.
  std::int64_t Size() const {
    EnsureFacts();
    return size_;
  }
  void SetSize(std::int64_t size);
  // What stood at the path: from the folder listing, or as the facts read
  // it (asking does not read them).
  TItemEntry DiskEntry() const { return diskEntry_; }

  // ---- The old dates, local time, converted on first use ----
  TDateTime CreatedDate() const { return Date(kCreated); }
  TDateTime ModifiedDate() const { return Date(kModified); }
  TDateTime AccessedDate() const { return Date(kAccessed); }
  void SetCreatedDate(TDateTime date) { SetDate(kCreated, date); }
  void SetModifiedDate(TDateTime date) { SetDate(kModified, date); }
  void SetAccessedDate(TDateTime date) { SetDate(kAccessed, date); }

  // ---- The new folder and dates: the old ones until something sets them ----
  // "" until a run prepares the item.
  std::string_view NewPath() const;
  // A folder equal to the old one is kept as "unchanged" and costs nothing.
  void SetNewPath(std::string_view folder);
  // The new folder is the old one.
  void ResetNewPath() { SetNewPath(Path()); }
  TDateTime NewCreatedDate() const { return NewDate(kCreated); }
  TDateTime NewModifiedDate() const { return NewDate(kModified); }
  TDateTime NewAccessedDate() const { return NewDate(kAccessed); }
  void SetNewCreatedDate(TDateTime date) { SetNewDate(kCreated, date); }
  void SetNewModifiedDate(TDateTime date) { SetNewDate(kModified, date); }
  void SetNewAccessedDate(TDateTime date) { SetNewDate(kAccessed, date); }
  // The new date differs from the old one.
  bool NewCreatedDateChanged() const { return NewDateChanged(kCreated); }
  bool NewModifiedDateChanged() const { return NewDateChanged(kModified); }
  bool NewAccessedDateChanged() const { return NewDateChanged(kAccessed); }
  // Every new date is the old one again.
  void ResetNewDates() { newDatesSet_ = 0; }

  // ---- Rarely used values; reading them never allocates ----
  const TMediaValues& Media() const;
  TMediaValues& MutableMedia();
  const TGpsValues& Gps() const;
  TGpsValues& MutableGps();
  const TFileTagCache& FileTagCache() const;
  TFileTagCache& MutableFileTagCache();
  // ExifTool tag values, keys lower-case, as fetched so far (ExifToolValues
  // in ExifTool.h fetches them first).
  const TMetaDataDictionary& StoredExifToolValues() const;
  TMetaDataDictionary& MutableExifToolValues();
  bool ExifToolLoaded() const;
  void SetExifToolLoaded(bool loaded);
  const std::string& ScriptLog() const;
  void SetScriptLog(std::string log);

  std::int64_t FilesInDir = 0;
  std::int64_t DirsInDir = 0;
  std::string NewName;  // new name, extension included
  std::string ErrorMessage;
  TStatus ErrorCode = TStatus::Ok;
  std::int32_t Index = 0;
  bool IsFile = true;
  bool Checked = true;
  bool InCollision = false;
  bool IsImage = false, IsAudio = false, IsVideo = false, IsDocument = false;
  TMetaKinds Kinds = kMetaKindUnregistered;

  // Why the entry on disk is no item of its batch: "Not a regular file" for
  // a files batch (a folder, FIFO, socket or device), "Not a folder" for a
  // folders batch; "" when it is one (or is missing: its operation says so).
  // Such an entry is never opened for its metadata, digests or content.
  std::string_view WrongKindReason() const;

  // Stores the code; 100 also empties ErrorMessage.
  void SetErrorCode(TStatus code);
  // ": " + ErrorMessage when set, else ": " + the text of a failure code;
  // "" for a success without a message.
  std::string GetErrorText() const;
  // NewPath with a trailing "/" and NewName; NewName alone without NewPath.
  std::string GetNewFullName() const;
  // The same, written into out (whose room is reused).
  void NewFullNameInto(std::string& out) const;
  // GetNewFullName() == path, without making the new full name.
  bool NewFullNameEquals(std::string_view path) const;
  // The new full name is the old path.
  bool KeepsOldFullName() const { return NewFullNameEquals(filename_); }
  // The new full name lies in the old folder (the folder parts up to the
  // last "/" are equal).
  bool StaysInOldFolder() const;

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
  // ---- Metadata ----
  // The item's reader: made when ReadFileInfo loads the metadata (or by
  // EnsureMetadata); nullptr before, and for an item whose metadata file has
  // no reader or whose loading was skipped.
  TMetaData* Metadata() const { return extra_ ? extra_->Metadata.get() : nullptr; }
  // The reader, made now from the registry by the metadata file's extension
  // when the item has none yet; nullptr when there is no reader for it.
  TMetaData* EnsureMetadata();
  // Gives the item a reader of the caller's, which ReadFileInfo then loads
  // in place of the registry's (tests).
  void SetMetadata(std::shared_ptr<TMetaData> reader);
  // Values of the reader tree; empty (0) while the item has no reader.
  std::string GetMetaValue(const std::string& key) const;
  std::int32_t GetMetaIntValue(const std::string& key) const;

  // ---- Media properties: the reader's format-specific keys made the item's
  // media values, a few stored back into the reader under one name. Each
  // does nothing while the item has no reader. The media date of an image
  // comes from the key the settings choose. ----
  void ReadImageProperties(const TRenameSettings& settings);
  void ReadVideoProperties();
  void ReadAudioProperties();
  void ReadDocumentProperties();
  // The GPS position, read once per item.
  void ReadGps();

 private:
  enum TDateSlot : std::uint8_t { kCreated, kModified, kAccessed, kDateSlots };
  // The dates as local times: the old ones once converted (or set), the
  // new ones once set. Made on the first of these, so an item whose dates
  // nothing asks for holds none.
  struct TItemDates {
    TDateTime Local[kDateSlots] = {};
    TDateTime New[kDateSlots] = {};
  };

  // Keeps the facts as ReadFileInfo reads them (found false: nothing there).
  void TakeFacts(bool found, const TFileInfo& info) const;
  void ReadPendingFacts() const;
  // The second half of ReadFileInfo: new dates reset, counts and metadata.
  void ReadCountsAndMetadata(TRunContext& run);
  TDateTime Date(TDateSlot slot) const;
  void SetDate(TDateSlot slot, TDateTime date);
  TDateTime NewDate(TDateSlot slot) const;
  void SetNewDate(TDateSlot slot, TDateTime date);
  bool NewDateChanged(TDateSlot slot) const;
  const TRenInfoExtra& Extra() const;
  // The side structure, made on first use.
  TRenInfoExtra& MakeExtra();
  // Path of the file the metadata comes from ("" for a folder without files).
  std::string_view MetaFileView() const;
  // Loads the metadata unless the settings skip the item's kind; keeps
  // whatever a reader stored before it failed.
  void ReadMetadata(TRunContext& run);
  // The property readers of the item's kinds, after the loading. An item
  // whose loading was skipped has made no reader; when the registry has one
  // for it, its properties are those of a reader that read nothing.
  void ReadProperties(const TRenameSettings& settings);
  // The resolution of an image without one.
  static constexpr std::int32_t kEmptyImageDpi = 72;
  void ReadImageProperties(TMetaData& reader, const TRenameSettings& settings);
  void ReadVideoProperties(TMetaData& reader);
  void ReadAudioProperties(TMetaData& reader);
  void ReadDocumentProperties(TMetaData& reader);
  void ReadGps(const TMetaData& reader);
  template <class T>
  void SetMedia(T TMediaValues::*field, T value);
  // The media date of a date key; 0 for a date text that does not convert.
  static TDateTime MediaDateOf(const TMetaData& reader, std::string_view key);

  // The small members first, so that they share the room the public flags
  // leave before the next 8-byte member (every byte counts a million times).
  mutable TItemEntry diskEntry_ = TItemEntry::Unknown;
  // Bit per slot: the old date is made (dates_->Local, 0 without dates_).
  mutable std::uint8_t datesMade_ = 0xFF;
  std::uint8_t newDatesSet_ = 0;  // bit per slot: dates_->New holds the new date
  // The size and dates are still to be read from the path.
  mutable bool factsPending_ : 1 = false;
  bool newPathIsOld_ : 1 = false;
  // An image whose reader read nothing has 72 dpi and no other value; while
  // the side structure is not made, this bit stands for it (MakeExtra then
  // carries it over), so such an item costs no more than one without media.
  bool emptyImageDpi_ : 1 = false;
  std::uint32_t nameStart_ = 0;  // where the last component begins
  std::uint32_t extStart_ = 0;   // where the extension's "." is (the end when none)
  // The file times as read (Unix seconds and nanoseconds); each is made a
  // local date in dates_ when first asked for.
  mutable std::uint32_t timeNsec_[kDateSlots] = {};
  mutable std::int64_t size_ = -1;
  std::string filename_;
  mutable std::int64_t timeSec_[kDateSlots] = {};
  mutable TCopiedPtr<TItemDates> dates_;
  TCopiedPtr<std::string> newPath_;         // the new folder when it is not the old one
  TCopiedPtr<std::string> folderMetaFile_;  // a folder item's first file, when it has one
  TCopiedPtr<TRenInfoExtra> extra_;
};

}  // namespace brix
