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
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Every GPS tag marks an OK item that has no GPS data; the value is still
// produced from the (zero) fields.
void MarkMissingGps(TRenInfo& item) {
  if (!item.Gps().GpsExists && item.ErrorCode == TStatus::Ok) item.SetErrorCode(TStatus::NoGpsData);
}

}  // namespace

std::string TagExt(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  const std::string extension = ExtractFileExt(item.Filename());
  return extension.empty() ? extension : extension.substr(1);
}

std::string TagName(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return std::string(item.Name());
}

std::string TagNumFiles(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.FilesInDir, params);
}

std::string TagNumDirs(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.DirsInDir, params);
}

std::string TagDirName(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return GetTagDirName(item, params);
}

// Items made here carry no list of values: the tag is known, and empty.
std::string TagCsv(TRunContext&, const TTagParams&, std::int64_t, TRenInfo&) { return std::string(); }

std::string TagNumItems(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatTagInteger(run.ItemCount, params);
}

std::string TagId3Track(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTrackNumber(run, item.Media().Track, params, item.Media().TrackCount);
}

std::string TagId3Trackcount(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return std::to_string(item.Media().TrackCount);
}

std::string TagId3Disc(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTrackNumber(run, item.Media().Disc, params, item.Media().DiscCount);
}

std::string TagId3Disccount(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return std::to_string(item.Media().DiscCount);
}

std::string TagWidth(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDimension(item.Media().Width, item, params);
}

std::string TagHeight(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDimension(item.Media().Height, item, params);
}

std::string TagImgDpi(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.Media().DPI, params);
}

std::string TagImgSubsec(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.Media().Subsecond, {"00"});
}

std::string TagGpsLat(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return item.LatitudeStr();
}

std::string TagGpsLatDeg(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsLatitudeDegrees);
}

std::string TagGpsLatMin(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsLatitudeMinutes);
}

std::string TagGpsLatSec(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.2f", item.Gps().GpsLatitudeSeconds);
}

std::string TagGpsLatDir(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return item.Gps().GpsLatitudeDirection;
}

std::string TagGpsLng(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return item.LongitudeStr();
}

std::string TagGpsLngDeg(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsLongitudeDegrees);
}

std::string TagGpsLngMin(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsLongitudeMinutes);
}

std::string TagGpsLngSec(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.2f", item.Gps().GpsLongitudeSeconds);
}

std::string TagGpsLngDir(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return item.Gps().GpsLongitudeDirection;
}

std::string TagGpsAlt(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsAltitude);
}

std::string TagGpsCity(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  EnsureGpsLocation(run, item);
  return item.Gps().GpsCity;
}

std::string TagGpsState(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  EnsureGpsLocation(run, item);
  return item.Gps().GpsState;
}

std::string TagGpsStateShort(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  EnsureGpsLocation(run, item);
  return item.Gps().GpsStateShort;
}

std::string TagGpsCountry(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  EnsureGpsLocation(run, item);
  return item.Gps().GpsCountry;
}

std::string TagGpsCountryShort(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  EnsureGpsLocation(run, item);
  return item.Gps().GpsCountryShort;
}

std::string TagFilesize(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size(), 0, params);
}

std::string TagFilesizeKb(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size(), 1, params);
}

std::string TagFilesizeMb(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size(), 2, params);
}

std::string TagFilesizeGb(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size(), 3, params);
}

std::string TagFilesizeTb(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size(), 4, params);
}

std::string TagFilesizeText(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
  return FormatFileSize(item.Size());
}

std::string TagExiftool(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  const std::string name = params.empty() ? std::string() : LowerCaseASCII(params[0]);
  try {
    const TFoundValue value = ExifToolValues(run, item).Find(name);
    return value != nullptr ? SanitizeValue(std::string(*value), run.Settings.ReplaceChar) : std::string();
  } catch (const EExifToolError& e) {
    // The program is missing: the item keeps going, with the reason.
    if (item.ErrorCode == TStatus::Ok) {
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
  if (digest.empty() && item.Size() > 0) throw EFileError("Unable to read file \"" + item.Filename() + "\"");
  return digest;
}

}  // namespace

std::string TagMd5(TRunContext&, const TTagParams&, std::int64_t, TRenInfo& item) {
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
