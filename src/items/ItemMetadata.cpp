// The metadata side of an item; see ItemMetadata.h. The property readers
// make the reader's format-specific keys the item's width, height,
// resolution, media date, frame rate, track and disc numbers and GPS
// position, and store a few values back into the reader under one name
// whatever the format.
#include "items/ItemMetadata.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Config.h"
#include "common/Conversions.h"
#include "common/GpsText.h"
#include "common/IntegerText.h"
#include "common/Process.h"
#include "items/ExifTool.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "metadata/ExifToolMeta.h"
#include "metadata/MetaFileFactory.h"

namespace brix {

namespace {

// The date and sub-second keys of each "image.datefield" setting; an empty
// sub-second key gives Subsecond 0.
struct TImageDateKeys {
  std::string_view Date;
  std::string_view Subsecond;
};
constexpr TImageDateKeys kImageDateKeys[] = {
    {"DateTaken", "DateTakenSubSecond"},         // 0 date taken
    {"TimeDigitized", "SubSecTimeDigitized"},    // 1 date digitized
    {"DateTimeOriginal", "SubSecTimeOriginal"},  // 2 date/time original
    {"GPSDateTime", ""},                         // 3 GPS date/time
    {"ModifyDate", ""},                          // 4 modify date
    {"DateCreated", ""},                         // 5 date created
    {"CreateDate", "SubSecCreateDate"},          // 6 create date
};

// A track or disc text cut at every "/", "\", " of " and " " (at one place
// the earlier of these wins, so " of " beats " "); empty pieces count.
std::vector<std::string_view> SplitNumberText(std::string_view text) {
  static constexpr std::string_view kSeparators[] = {"/", "\\", " of ", " "};
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    for (std::string_view separator : kSeparators)
      if (text.substr(pos).starts_with(separator)) {
        length = separator.size();
        break;
      }
    if (length == 0) {
      ++pos;
      continue;
    }
    pieces.push_back(text.substr(start, pos - start));
    pos += length;
    start = pos;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// The first of the keys whose value is a size: a value whose whole-number
// reading is 0 (editors write "0" and leave the size to the file's header)
// counts as none, and the next key is tried. 0 when no key gives one.
std::int32_t FirstSize(const TMetaData& reader, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys)
    if (const std::int32_t size = reader.GetIntValue(key); size != 0) return size;
  return 0;
}

// The picture's width or height: the size the file's own header states
// comes first, then the keys in order.
std::int32_t PictureSize(const TMetaData& reader, const std::string& headerKey,
                         std::initializer_list<std::string_view> keys) {
  if (reader.StatesPictureSize())
    if (const TFoundValue stated = reader.Values.Find(headerKey))
      if (const std::int32_t size = StrToIntDef(*stated, 0); size != 0) return size;
  return FirstSize(reader, keys);
}

std::string FormatDegrees(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
}

// Loads the reader of the item's metadata file, unless the run's settings
// skip its kind or there is nothing to read.
void LoadReader(TRunContext& run, TRenInfo& item) {
  const TRenameSettings& config = run.Settings;
  if ((item.IsImage && config.DontAnalyzeImage) || (item.IsAudio && config.DontAnalyzeMusic) ||
      (item.IsVideo && config.DontAnalyzeVideo) || (item.IsDocument && config.DontAnalyzeDocument))
    return;
  TMetaData* reader = item.MetaSoFar().Reader();
  // A file that no reader reads is never opened: its size is not needed.
  if (reader == nullptr) {
    const TMetaFileFactoryEntry* entry = TMetaFileFactory::FindForFile(item.MetaFileView());
    if (entry == nullptr || entry->ReaderClass == nullptr) return;
  }
  // An empty or missing file has nothing to read: it is not opened; nor is
  // a device, FIFO or socket, or a folder that stands for a file.
  if (item.IsFile && item.Size() == 0) return;
  if (!item.WrongKindReason().empty() || item.DiskEntry() == TItemEntry::DanglingLink) return;
  if (reader == nullptr) {
    std::shared_ptr<TMetaData> made = TMetaFileFactory::CreateSharedForFile(item.MetaFileView());
    if (!made) return;
    reader = made.get();
    item.MutableMeta().SetReader(std::move(made));
  }
  // These formats are read by the ExifTool program, not by a reader.
  if (IsExifToolReader(*reader)) {
    RunExifTool(run.ExifTool, item);
    return;
  }
  // A file's size and type are known from its listing: no need to ask again.
  std::string name(item.MetaFileView());
  if (item.IsFile && item.DiskEntry() == TItemEntry::File)
    reader->LoadFromFile(TFileToRead::Listed(std::move(name), item.Size()));
  else
    reader->LoadFromFile(std::move(name));
}

}  // namespace

TMetaKinds ItemKinds(std::string_view metaFile, bool isFile, std::string_view extension) {
  const TMetaFileFactoryEntry* entry = TMetaFileFactory::FindForFile(metaFile);
  if (entry != nullptr && entry->ReaderClass != nullptr) return entry->Kinds;
  if (isFile) return entry != nullptr ? entry->Kinds : kMetaKindUnregistered;
  return TMetaFileFactory::KindsOf(extension);
}

void LoadItemMetadata(TRunContext& run, TRenInfo& item) {
  try {
    LoadReader(run, item);
  } catch (const EInterrupted&) {
    throw;  // a signal (during an ExifTool run, say) ends the run
  } catch (...) {
    // Whatever else fails, the item keeps the values its reader stored
    // before the failure and simply has less metadata.
  }
  try {
    if (item.MetaSoFar().Reader() == nullptr) {
      // Loading was skipped (a kind turned off, an empty or missing file)
      // before the reader was made. Over a reader that read nothing every
      // value is 0 or empty and nothing is stored back, except an image's
      // resolution.
      const TMetaFileFactoryEntry* entry = TMetaFileFactory::FindForFile(item.MetaFileView());
      if (item.IsImage && entry != nullptr && entry->ReaderClass != nullptr)
        item.MutableMeta().MutableMedia().DPI = TItemMetadata::kEmptyImageDpi;
      return;
    }
    TItemMetadata& meta = item.MutableMeta();
    // The property readers store a few values back: room for them at once.
    if (!IsExifToolReader(*meta.Reader())) meta.Reader()->Values.GrowFreely();
    if (item.IsImage) meta.ReadImageProperties(run.Settings);
    if (item.IsAudio) meta.ReadAudioProperties();
    if (item.IsVideo) meta.ReadVideoProperties();
    if (item.IsDocument) meta.ReadDocumentProperties();
    // Nothing writes to the reader any more but ExifTool: its values are
    // kept in one block for the rest of the run.
    if (TMetaData* reader = meta.Reader(); !IsExifToolReader(*reader)) reader->Flatten(run.Flattening);
  } catch (const EInterrupted&) {
    throw;
  } catch (...) {
    // As with the loading: the item keeps what was filled until then.
  }
}

std::string TItemMetadata::Value(const std::string& key) const {
  return reader_ ? reader_->GetValue(key) : std::string();
}

std::int32_t TItemMetadata::IntValue(const std::string& key) const {
  return reader_ ? reader_->GetIntValue(key) : 0;
}

const TGpsValues& TItemMetadata::Gps() const {
  static const TGpsValues kNone;
  return rare_ ? rare_->Gps : kNone;
}

const TMetaDataDictionary& TItemMetadata::ExifToolValues() const {
  static const TMetaDataDictionary kNone;
  return rare_ ? rare_->ExifToolValues : kNone;
}

std::string TItemMetadata::LatitudeStr() const {
  const TGpsValues& gps = Gps();
  return FormatDegrees(DmsToDecimal(gps.GpsLatitudeDegrees, gps.GpsLatitudeMinutes, gps.GpsLatitudeSeconds,
                                    gps.GpsLatitudeDirection));
}

std::string TItemMetadata::LongitudeStr() const {
  const TGpsValues& gps = Gps();
  return FormatDegrees(DmsToDecimal(gps.GpsLongitudeDegrees, gps.GpsLongitudeMinutes, gps.GpsLongitudeSeconds,
                                    gps.GpsLongitudeDirection));
}

TDateTime TItemMetadata::MediaDateOf(const TMetaData& reader, std::string_view key) {
  // A 10-character date that does not exist (an IPTC "00000000" becomes
  // "0000-00-00") throws; it only means there is no media date, and the
  // sub-second and the GPS position are still read.
  try {
    return reader.GetDateValue(key);
  } catch (const EConvertError&) {
    return 0;
  }
}

void TItemMetadata::ReadImageProperties(const TRenameSettings& settings) {
  if (!reader_) return;
  TMetaData& reader = *reader_;
  // A size the file's header states beats an EXIF size, which editors copy
  // unchanged when they resize or crop. A TIFF (or a raw file) states none
  // of its own: its first directory may describe a preview while EXIF
  // names the full picture. A TIFF names its height "ImageLength".
  media_.Width = PictureSize(reader, "imagewidth", {"width", "pixelxdimension", "imagewidth"});
  reader.SetIntValue("Width", media_.Width);
  media_.Height =
      PictureSize(reader, "imageheight", {"height", "pixelydimension", "imageheight", "imagelength"});
  reader.SetIntValue("Height", media_.Height);
  reader.SetValue("Author", reader.GetFirstValue({"artist", "author", "creator"}));
  reader.SetValue("Copyright", reader.GetFirstValue({"copyright", "copyrightnotice", "rights"}));
  reader.SetValue("Subject", reader.GetFirstValue({"subject", "imagedescription"}));
  reader.SetValue("Title", reader.GetFirstValue({"title", "imagedescription", "description"}));
  const std::int32_t dpi = reader.GetIntValue("xresolution");
  media_.DPI = dpi == 0 ? kEmptyImageDpi : dpi;
  reader.SetValue("DateTaken", reader.GetFirstValue({"createdate", "datetimeoriginal", "datecreated",
                                                     "creationdate", "datetime"}));
  reader.SetValue("DateTakenSubSecond", reader.GetFirstValue({"subseccreatedate", "subsectimeoriginal"}));

  const std::int32_t setting = settings.DateField;
  const TImageDateKeys& keys =
      kImageDateKeys[setting >= 0 && setting < static_cast<std::int32_t>(std::size(kImageDateKeys)) ? setting
                                                                                                    : 0];
  media_.MediaDate = MediaDateOf(reader, keys.Date);
  media_.Subsecond = keys.Subsecond.empty() ? 0 : reader.GetIntValue(keys.Subsecond);
  ReadGps();
}

void TItemMetadata::ReadVideoProperties() {
  if (!reader_) return;
  TMetaData& reader = *reader_;
  media_.Width = FirstSize(reader, {"imagewidth", "sourceimagewidth", "width"});
  reader.SetIntValue("Width", media_.Width);
  media_.Height = FirstSize(reader, {"imageheight", "sourceimageheight", "height"});
  reader.SetIntValue("Height", media_.Height);
  reader.SetValue("FrameRate", reader.GetFirstValue({"videoframerate", "framerate"}));
  reader.SetValue("DateTaken", reader.GetFirstValue({"mediacreatedate", "createdate", "datetimeoriginal",
                                                     "creationtime", "modifytime"}));
  media_.MediaDate = MediaDateOf(reader, "DateTaken");
  ReadGps();
}

void TItemMetadata::ReadAudioProperties() {
  if (!reader_) return;
  TMetaData& reader = *reader_;
  media_.Id3Year = reader.GetIntValue("Year");
  // A number with its total: "3/12", "3 of 12"; the total only when there
  // are exactly two pieces. An empty text leaves both as they are.
  auto split = [&](std::string_view text, std::int32_t& number, std::int32_t& count) {
    if (text.empty()) return;
    const std::vector<std::string_view> pieces = SplitNumberText(text);
    number = StrToIntDef(pieces[0], 0);
    if (pieces.size() == 2) count = StrToIntDef(pieces[1], 0);
  };
  split(reader.GetFirstValue({"track", "tracknumber", "track number"}), media_.Track, media_.TrackCount);
  reader.SetIntValue("Track", media_.Track);
  reader.SetIntValue("TrackCount", media_.TrackCount);
  split(reader.GetFirstValue({"disc", "disknumber"}), media_.Disc, media_.DiscCount);
  reader.SetIntValue("Disc", media_.Disc);
  reader.SetIntValue("DiscCount", media_.DiscCount);
  reader.SetValue("Artist", reader.GetFirstValue({"artist", "lead performer", "author"}));
  reader.SetValue("Album", reader.GetFirstValue({"album", "albumtitle"}));
}

void TItemMetadata::ReadDocumentProperties() {
  if (!reader_) return;
  reader_->SetIntValue("Pages", reader_->GetFirstIntValue({"pages", "pagecount", "slides"}));
}

void TItemMetadata::ReadGps() {
  if (!reader_ || gpsParsed_) return;
  const TMetaData& reader = *reader_;
  gpsParsed_ = true;
  const std::string latitude = reader.GetValue("GPSLatitude");
  const std::string longitude = reader.GetValue("GPSLongitude");
  if (latitude.empty() || longitude.empty()) return;
  TGpsValues& gps = MutableGps();
  gps.GpsExists = true;
  TGpsCoordinate lat = ParseGpsText(latitude);
  TGpsCoordinate lng = ParseGpsText(longitude);
  gps.GpsLatitudeDegrees = lat.Degrees;
  gps.GpsLatitudeMinutes = lat.Minutes;
  gps.GpsLatitudeSeconds = lat.Seconds;
  gps.GpsLatitudeDirection = std::move(lat.Direction);
  gps.GpsLongitudeDegrees = lng.Degrees;
  gps.GpsLongitudeMinutes = lng.Minutes;
  gps.GpsLongitudeSeconds = lng.Seconds;
  gps.GpsLongitudeDirection = std::move(lng.Direction);
  // A file that records 0,0 has no real position. Halves go to the even
  // neighbour (the default rounding mode): 0.5 rounds to 0.
  bool allZero = true;
  for (double part : {lat.Degrees, lat.Minutes, lat.Seconds, lng.Degrees, lng.Minutes, lng.Seconds})
    allZero = allZero && std::nearbyint(part) == 0;
  if (allZero) gps.GpsExists = false;
  gps.GpsAltitude = ParseGpsNumber(reader.GetValue("GPSAltitude"));
}

}  // namespace brix
