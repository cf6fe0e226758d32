// The item tags; see ItemTags.h. Values that need more than a field read go
// through the routines of TagFunctions.
#include "tags/ItemTags.h"

#include <cstdio>

#include "common/Conversions.h"
#include "common/FileNames.h"
#include "common/IntegerText.h"
#include "common/StrUtils.h"
#include "items/RenInfo.h"
#include "items/ReverseGeocoding.h"
#include "items/RunContext.h"
#include "tags/TagFunctions.h"

namespace brix {

namespace {

// printf-style formatting of one number; the process keeps the C numeric
// locale, so the decimal separator is always ".".
std::string FormatFloat(const char* format, double value) {
  // The longest output of the formats used here fits: the largest double has 309 digits before the
  // point, and "%.2f" adds a point, two decimals and perhaps a sign. snprintf never writes past
  // the buffer, so a wider format would be cut short, not overflow.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Every GPS tag marks an OK item that has no GPS data; the value is still
// produced from the (zero) fields.
void MarkMissingGps(TRunContext& run, TRenInfo& item) {
  // Only an item that is still Ok is marked, so an earlier error keeps its code when several GPS
  // tags run on the same item.
  if (!item.Meta(run).Gps().GpsExists && item.ErrorCode == TStatus::Ok) item.SetErrorCode(TStatus::NoGpsData);
}

}  // namespace

std::string TagExt(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  const std::string extension = ExtractFileExt(item.Filename());
  // Drops the leading dot, so ".jpg" gives "jpg". The test for empty has to stay, because
  // substr(1) on an empty string throws std::out_of_range.
  return extension.empty() ? extension : extension.substr(1);
}

std::string TagName(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return std::string(item.Name());
}

// The count comes from FolderCounts, which needs the run context as well as the item. Padding is
// left to FormatTagInteger, so a count of 12 with the parameter "000" gives "012", and a count
// wider than the parameter is not cut.
std::string TagNumFiles(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.FolderCounts(run).Files, params);
}

std::string TagNumDirs(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.FolderCounts(run).Folders, params);
}

std::string TagDirName(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // GetTagDirName turns the first parameter into the number passed to GetPathPart and then erases
  // the first colon of the part, so a drive part "C:" gives "C".
  return GetTagDirName(item, params);
}

// Items made here carry no list of values: the tag is known, and empty.
std::string TagCsv(TRunContext&, const TTagParams&, std::int64_t, TRenInfo&) { return std::string(); }

std::string TagNumItems(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  // The count belongs to the run, so each item of the batch gets the same text.
  return FormatTagInteger(run.ItemCount, params);
}

std::string TagId3Track(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // With IncNrZeroPadding on, the track count decides the width: track 3 of 12 gives "03". When
  // the count is below 1, the width is the larger of the first parameter's length and the digits
  // of the batch's item count. With the setting off the number stays unpadded.
  return FormatTrackNumber(run, item.Meta(run).Media().Track, params, item.Meta(run).Media().TrackCount);
}

std::string TagId3Trackcount(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  // A plain conversion, so a count of 0 is written as "0", whereas the track number itself becomes
  // empty below 1.
  return std::to_string(item.Meta(run).Media().TrackCount);
}

std::string TagId3Disc(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // The disc count takes the place of the track count as the total, so disc 1 of 2 gives "1" and
  // disc 1 of 10 gives "01" when padding is on.
  return FormatTrackNumber(run, item.Meta(run).Media().Disc, params, item.Meta(run).Media().DiscCount);
}

std::string TagId3Disccount(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  return std::to_string(item.Meta(run).Media().DiscCount);
}

std::string TagWidth(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // FormatTagDimension converts through inches: 3000 pixels at 300 DPI are 10 inches, so the unit
  // "cm" gives 25.4 and "mm" gives 254.0. The DPI must be above 0 for this, since it is the
  // divisor; otherwise the pixel count is written.
  return FormatTagDimension(item.Meta(run).Media().Width, item.Meta(run).Media().DPI, params);
}

std::string TagHeight(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDimension(item.Meta(run).Media().Height, item.Meta(run).Media().DPI, params);
}

std::string TagImgDpi(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.Meta(run).Media().DPI, params);
}

std::string TagImgSubsec(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  // The fixed "00" stands in for the caller's parameters and sets a width of two: 5 gives "05",
  // while 123 stays "123".
  return FormatTagInteger(item.Meta(run).Media().Subsecond, {"00"});
}

std::string TagGpsLat(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  return item.Meta(run).LatitudeStr();
}

std::string TagGpsLatDeg(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  // "%.0f" rounds to the nearest whole number instead of cutting the fraction, so 48.7 gives "49".
  return FormatFloat("%.0f", item.Meta(run).Gps().GpsLatitudeDegrees);
}

std::string TagGpsLatMin(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  return FormatFloat("%.0f", item.Meta(run).Gps().GpsLatitudeMinutes);
}

std::string TagGpsLatSec(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  // Seconds keep exactly two decimals, so 7.5 gives "7.50". The separator is a point here, unlike
  // the converted sizes of TagWidth, which use the one from FormatSettings.
  return FormatFloat("%.2f", item.Meta(run).Gps().GpsLatitudeSeconds);
}

std::string TagGpsLatDir(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  return item.Meta(run).Gps().GpsLatitudeDirection;
}

std::string TagGpsLng(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  return item.Meta(run).LongitudeStr();
}

std::string TagGpsLngDeg(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  return FormatFloat("%.0f", item.Meta(run).Gps().GpsLongitudeDegrees);
}

std::string TagGpsLngMin(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  return FormatFloat("%.0f", item.Meta(run).Gps().GpsLongitudeMinutes);
}

std::string TagGpsLngSec(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  return FormatFloat("%.2f", item.Meta(run).Gps().GpsLongitudeSeconds);
}

std::string TagGpsLngDir(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  return item.Meta(run).Gps().GpsLongitudeDirection;
}

std::string TagGpsAlt(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  // The sign survives the rounding, so an altitude of -3.2 gives "-3".
  return FormatFloat("%.0f", item.Meta(run).Gps().GpsAltitude);
}

std::string TagGpsCity(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  // This call has to come before the read below, so that a place name it fills in is seen. The
  // other place tags follow the same order.
  EnsureGpsLocation(run, item);
  return item.Meta(run).Gps().GpsCity;
}

std::string TagGpsState(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  EnsureGpsLocation(run, item);
  return item.Meta(run).Gps().GpsState;
}

std::string TagGpsStateShort(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  EnsureGpsLocation(run, item);
  return item.Meta(run).Gps().GpsStateShort;
}

std::string TagGpsCountry(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  EnsureGpsLocation(run, item);
  return item.Meta(run).Gps().GpsCountry;
}

std::string TagGpsCountryShort(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(run, item);
  EnsureGpsLocation(run, item);
  return item.Meta(run).Gps().GpsCountryShort;
}

std::string TagFilesize(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // Unit 0 keeps the size an integer all the way, so huge files lose no digits. The first
  // parameter only sets the minimum width.
  return FormatTagFileSize(item.Size(), 0, params);
}

std::string TagFilesizeKb(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // Units 1 to 4 are divided as floating point and rounded up, so a file with any content gives at
  // least "1" and only an empty one gives "0".
  return FormatTagFileSize(item.Size(), 1, params);
}

std::string TagFilesizeMb(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size(), 2, params);
}

std::string TagFilesizeGb(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size(), 3, params);
}

std::string TagFilesizeTb(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // 4 is the highest unit FormatTagFileSize scales; any number outside 1 to 4 falls back to bytes.
  return FormatTagFileSize(item.Size(), 4, params);
}

std::string TagFilesizeText(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return FormatFileSize(item.Size());
}

std::string TagExiftool(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // The name is lowered before the lookup, so the case typed in the tag makes no difference.
  // Without a parameter the lookup runs with an empty name.
  const std::string name = params.empty() ? std::string() : LowerCaseASCII(params[0]);
  try {
    const TFoundValue value = ExifToolValues(run, item).Find(name);
    // Find gives null for a name it does not have, which becomes an empty text and leaves the
    // status alone. A value that is found goes through SanitizeValue with the run's replacement
    // character before it is returned.
    return value != nullptr ? SanitizeValue(std::string(*value), run.Settings.ReplaceChar) : std::string();
  } catch (const EExifToolError& e) {
    // The program is missing: the item keeps going, with the reason.
    if (item.ErrorCode == TStatus::Ok) {
      // Code and message are set together and only on an Ok item, so an earlier error keeps both
      // its code and its own message.
      item.SetErrorCode(TStatus::NoExifToolValue);
      item.ErrorMessage = e.what();
    }
    return "";
  }
}

namespace {

// The item's digests are "" both for nothing to digest and for a file that
// cannot be read; only the second is an error.
std::string CheckedDigest(const std::string& digest, const TRenInfo& item) {
  // The size tells the two cases apart: an empty digest with size 0 is returned as it is, and one
  // with a size above 0 throws. The exception leaves the tag handler, whereas TagExiftool turns
  // its failure into an item status.
  if (digest.empty() && item.Size() > 0) throw EFileError("Unable to read file \"" + item.Filename() + "\"");
  return digest;
}

}  // namespace

std::string TagMd5(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  // The digest is taken from the item first and checked afterwards, so the size matters only when
  // the digest came back empty.
  return CheckedDigest(item.Md5(), item);
}

std::string TagSha1(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return CheckedDigest(item.Sha1(), item);
}

std::string TagMediatype(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return item.MediaType();
}

std::string TagFiletype(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return item.FileTypeDescription();
}

}  // namespace brix
