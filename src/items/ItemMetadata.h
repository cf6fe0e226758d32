// The metadata side of a batch item: the reader tree of its metadata file,
// the media and GPS values the property readers take from it, and the
// values ExifTool gave. An item reads it when something first asks for it
// (TRenInfo::Meta), so a run whose names need no metadata opens no file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/CopiedPtr.h"
#include "common/DateTime.h"
#include "metadata/MetaData.h"
#include "metadata/MetaKinds.h"

namespace brix {

struct TRenameSettings;
class TRenInfo;
class TRunContext;

// Values the media readers fill; 0 and "" until they do.
struct TMediaValues {
  TDateTime MediaDate = 0;  // first: the whole numbers leave room at the end
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t DPI = 0;
  std::int32_t Subsecond = 0;
  std::int32_t Track = 0, TrackCount = 0, Disc = 0, DiscCount = 0;
  std::int32_t Id3Year = 0;  // the whole-number reading of the year text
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
  std::string GpsLatitudeDirection, GpsLongitudeDirection;
};

class TItemMetadata {
 public:
  // A folder item's metadata comes from the first file inside it, found
  // when the item is made ("" when it has none).
  std::string_view FolderFirstFile() const {
    return rare_ ? std::string_view(rare_->FolderFirstFile) : std::string_view();
  }
  void SetFolderFirstFile(std::string path) { rare_.Ensure().FolderFirstFile = std::move(path); }

  // The reader tree; nullptr when the metadata file has no reader or its
  // loading was skipped. Shared by copies of the item (read-only once
  // loaded).
  TMetaData* Reader() const { return reader_.get(); }
  void SetReader(std::shared_ptr<TMetaData> reader) { reader_ = std::move(reader); }
  // Values of the reader tree; "" (0) without a reader.
  std::string Value(const std::string& key) const;
  std::int32_t IntValue(const std::string& key) const;

  const TMediaValues& Media() const { return media_; }
  TMediaValues& MutableMedia() { return media_; }
  // Most files have no position: its values are made on the first write
  // (with the other rare values).
  const TGpsValues& Gps() const;
  TGpsValues& MutableGps() { return rare_.Ensure().Gps; }
  // Decimal degrees with four decimals ("%.4f").
  std::string LatitudeStr() const;
  std::string LongitudeStr() const;

  // ExifTool tag values, keys lower-case, as fetched so far (ExifToolValues
  // in ExifTool.h fetches them first).
  const TMetaDataDictionary& ExifToolValues() const;
  TMetaDataDictionary& MutableExifToolValues() { return rare_.Ensure().ExifToolValues; }
  bool ExifToolLoaded() const { return exifToolLoaded_; }
  void SetExifToolLoaded(bool loaded) { exifToolLoaded_ = loaded; }

  // ---- The property readers: the reader's format-specific keys made the
  // media values, a few stored back into the reader under one name. Each
  // does nothing without a reader. The media date of an image comes from
  // the key the settings choose. ----
  void ReadImageProperties(const TRenameSettings& settings);
  void ReadVideoProperties();
  void ReadAudioProperties();
  void ReadDocumentProperties();
  // The GPS position, read once.
  void ReadGps();
  bool GpsParsed() const { return gpsParsed_; }

  // The resolution of an image without one.
  static constexpr std::int32_t kEmptyImageDpi = 72;

 private:
  static TDateTime MediaDateOf(const TMetaData& reader, std::string_view key);

  std::shared_ptr<TMetaData> reader_;
  // What few items have, made on the first write.
  struct TRare {
    TGpsValues Gps;
    TMetaDataDictionary ExifToolValues;
    std::string FolderFirstFile;
  };
  TCopiedPtr<TRare> rare_;
  // The flags take the room left at the end of the media values: every
  // photo of a run holds one of these.
  [[no_unique_address]] TMediaValues media_;
  bool gpsParsed_ = false;
  bool exifToolLoaded_ = false;
};

// The kinds of an item: those of its metadata file's reader; without one (a
// folder whose first file has none included), those of the item's own
// extension. The reader itself is made only when the metadata is read.
TMetaKinds ItemKinds(std::string_view metaFile, bool isFile, std::string_view extension);

// Reads the item's metadata: loads the reader of its metadata file (unless
// the run's settings skip the item's kind, or the file is empty, missing or
// no item of its batch; ExifTool reads the formats it alone reads), then
// runs the property readers of the item's kinds. Whatever fails, the item
// keeps the values its reader stored before the failure; only EInterrupted
// (a signal came) passes on.
void LoadItemMetadata(TRunContext& run, TRenInfo& item);

}  // namespace brix
