// The item's media properties: the reader's format-specific keys made the
// item's width, height, resolution, media date, frame rate, track and disc
// numbers and GPS position, and a few values stored back into the reader
// under one name whatever the format. Part of TRenInfo (RenInfo.h).
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Config.h"
#include "common/GpsText.h"
#include "common/IntegerText.h"
#include "items/RenInfo.h"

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

}  // namespace

void TRenInfo::ReadProperties(const TRenameSettings& settings) {
  try {
    TMetaData* reader = Metadata();
    if (reader == nullptr) {
      // Loading was skipped (a kind turned off, an empty or missing file)
      // before the reader was made. Over a reader that read nothing every
      // value is 0 or empty and nothing is stored back, except an image's
      // resolution.
      const TMetaFileFactoryEntry* entry = TMetaFileFactory::FindForFile(MetaFileView());
      if (IsImage && entry != nullptr && entry->ReaderClass != nullptr) {
        if (extra_)
          extra_->Media.DPI = kEmptyImageDpi;
        else
          emptyImageDpi_ = true;
      }
      return;
    }
    if (IsImage) ReadImageProperties(*reader, settings);
    if (IsAudio) ReadAudioProperties(*reader);
    if (IsVideo) ReadVideoProperties(*reader);
    if (IsDocument) ReadDocumentProperties(*reader);
  } catch (...) {
    // As with the loading: the item keeps what was filled until then.
  }
}

void TRenInfo::ReadImageProperties(const TRenameSettings& settings) {
  if (TMetaData* reader = Metadata()) ReadImageProperties(*reader, settings);
}
void TRenInfo::ReadVideoProperties() {
  if (TMetaData* reader = Metadata()) ReadVideoProperties(*reader);
}
void TRenInfo::ReadAudioProperties() {
  if (TMetaData* reader = Metadata()) ReadAudioProperties(*reader);
}
void TRenInfo::ReadDocumentProperties() {
  if (TMetaData* reader = Metadata()) ReadDocumentProperties(*reader);
}
void TRenInfo::ReadGps() {
  if (const TMetaData* reader = Metadata()) ReadGps(*reader);
}

TDateTime TRenInfo::MediaDateOf(const TMetaData& reader, std::string_view key) {
  // A 10-character date that does not exist (an IPTC "00000000" becomes
  // "0000-00-00") throws; it only means there is no media date, and the
  // sub-second and the GPS position are still read.
  try {
    return reader.GetDateValue(key);
  } catch (const EConvertError&) {
    return 0;
  }
}

// Media values are written only when they are not the default or the side
// structure exists, so an item whose reader has nothing costs nothing.
template <class T>
void TRenInfo::SetMedia(T TMediaValues::*field, T value) {
  if (value != T{} || extra_) MutableMedia().*field = std::move(value);
}

void TRenInfo::ReadImageProperties(TMetaData& reader, const TRenameSettings& settings) {
  // A size the file's header states beats an EXIF size, which editors copy
  // unchanged when they resize or crop. A TIFF (or a raw file) states none
  // of its own: its first directory may describe a preview while EXIF
  // names the full picture. A TIFF names its height "ImageLength".
  SetMedia(&TMediaValues::Width,
           PictureSize(reader, "imagewidth", {"width", "pixelxdimension", "imagewidth"}));
  reader.SetIntValue("Width", Media().Width);
  SetMedia(&TMediaValues::Height,
           PictureSize(reader, "imageheight", {"height", "pixelydimension", "imageheight", "imagelength"}));
  reader.SetIntValue("Height", Media().Height);
  reader.SetValue("Author", reader.GetFirstValue({"artist", "author", "creator"}));
  reader.SetValue("Copyright", reader.GetFirstValue({"copyright", "copyrightnotice", "rights"}));
  reader.SetValue("Subject", reader.GetFirstValue({"subject", "imagedescription"}));
  reader.SetValue("Title", reader.GetFirstValue({"title", "imagedescription", "description"}));
  const std::int32_t dpi = reader.GetIntValue("xresolution");
  SetMedia(&TMediaValues::DPI, dpi == 0 ? kEmptyImageDpi : dpi);
  reader.SetValue("DateTaken", reader.GetFirstValue({"createdate", "datetimeoriginal", "datecreated",
                                                     "creationdate", "datetime"}));
  reader.SetValue("DateTakenSubSecond", reader.GetFirstValue({"subseccreatedate", "subsectimeoriginal"}));

  const std::int32_t setting = settings.DateField;
  const TImageDateKeys& keys =
      kImageDateKeys[setting >= 0 && setting < static_cast<std::int32_t>(std::size(kImageDateKeys)) ? setting
                                                                                                    : 0];
  SetMedia(&TMediaValues::MediaDate, MediaDateOf(reader, keys.Date));
  SetMedia(&TMediaValues::Subsecond, keys.Subsecond.empty() ? 0 : reader.GetIntValue(keys.Subsecond));
  ReadGps(reader);
}

void TRenInfo::ReadVideoProperties(TMetaData& reader) {
  SetMedia(&TMediaValues::Width, FirstSize(reader, {"imagewidth", "sourceimagewidth", "width"}));
  reader.SetIntValue("Width", Media().Width);
  SetMedia(&TMediaValues::Height, FirstSize(reader, {"imageheight", "sourceimageheight", "height"}));
  reader.SetIntValue("Height", Media().Height);
  SetMedia(&TMediaValues::VideoFrameRate, reader.GetFirstValue({"videoframerate", "framerate"}));
  reader.SetValue("FrameRate", Media().VideoFrameRate);
  reader.SetValue("DateTaken", reader.GetFirstValue({"mediacreatedate", "createdate", "datetimeoriginal",
                                                     "creationtime", "modifytime"}));
  SetMedia(&TMediaValues::MediaDate, MediaDateOf(reader, "DateTaken"));
  ReadGps(reader);
}

void TRenInfo::ReadAudioProperties(TMetaData& reader) {
  SetMedia(&TMediaValues::Id3Year, reader.GetValue("Year"));
  // A number with its total: "3/12", "3 of 12"; the total only when there
  // are exactly two pieces. An empty text leaves both as they are.
  auto split = [&](std::string_view text, std::int32_t TMediaValues::*number,
                   std::int32_t TMediaValues::*count) {
    if (text.empty()) return;
    const std::vector<std::string_view> pieces = SplitNumberText(text);
    SetMedia(number, StrToIntDef(pieces[0], 0));
    if (pieces.size() == 2) SetMedia(count, StrToIntDef(pieces[1], 0));
  };
  split(reader.GetFirstValue({"track", "tracknumber", "track number"}), &TMediaValues::Track,
        &TMediaValues::TrackCount);
  reader.SetIntValue("Track", Media().Track);
  reader.SetIntValue("TrackCount", Media().TrackCount);
  split(reader.GetFirstValue({"disc", "disknumber"}), &TMediaValues::Disc, &TMediaValues::DiscCount);
  reader.SetIntValue("Disc", Media().Disc);
  reader.SetIntValue("DiscCount", Media().DiscCount);
  reader.SetValue("Artist", reader.GetFirstValue({"artist", "lead performer", "author"}));
  reader.SetValue("Album", reader.GetFirstValue({"album", "albumtitle"}));
}

void TRenInfo::ReadDocumentProperties(TMetaData& reader) {
  reader.SetIntValue("Pages", reader.GetFirstIntValue({"pages", "pagecount", "slides"}));
}

void TRenInfo::ReadGps(const TMetaData& reader) {
  if (Gps().GpsParsed) return;
  MutableGps().GpsParsed = true;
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
