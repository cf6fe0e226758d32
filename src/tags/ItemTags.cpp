// The item tags; see ItemTags.h. Values that need more than a field read go
// through the routines of TagFunctions.
#include "tags/ItemTags.h"

#include <cstdio>

#include "common/Conversions.h"
#include "common/FileNames.h"
#include "common/IntegerText.h"
#include "common/StrUtils.h"
#include "items/PublishedRun.h"
#include "items/RenInfo.h"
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

std::string TagExt(const TTagParams&, std::int64_t, TRenInfo& item) {
  const std::string extension = ExtractFileExt(item.Filename());
  return extension.empty() ? extension : extension.substr(1);
}

std::string TagName(const TTagParams&, std::int64_t, TRenInfo& item) { return std::string(item.Name()); }

std::string TagNumFiles(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.FilesInDir, params);
}

std::string TagNumDirs(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.DirsInDir, params);
}

std::string TagDirName(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return GetTagDirName(item, params);
}

std::string TagCsv(const TTagParams& params, std::int64_t, TRenInfo& item) {
  std::int32_t n = params.empty() ? 1 : StrToIntDef(params[0], 1);
  if (n < 1) n = 1;
  return item.GetCsvValue(n);
}

std::string TagNumItems(const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatTagInteger(PublishedRun().BatchItemCount, params);
}

std::string TagId3Track(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTrackNumber(item.Media().Track, params, item.Media().TrackCount);
}

std::string TagId3Trackcount(const TTagParams&, std::int64_t, TRenInfo& item) {
  return std::to_string(item.Media().TrackCount);
}

std::string TagId3Disc(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTrackNumber(item.Media().Disc, params, item.Media().DiscCount);
}

std::string TagId3Disccount(const TTagParams&, std::int64_t, TRenInfo& item) {
  return std::to_string(item.Media().DiscCount);
}

std::string TagWidth(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDimension(item.Media().Width, item, params);
}

std::string TagHeight(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDimension(item.Media().Height, item, params);
}

std::string TagImgDpi(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.Media().DPI, params);
}

std::string TagImgSubsec(const TTagParams&, std::int64_t, TRenInfo& item) {
  return FormatTagInteger(item.Media().Subsecond, {"00"});
}

std::string TagGpsLat(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return item.LatitudeStr();
}

std::string TagGpsLatDeg(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsLatitudeDegrees);
}

std::string TagGpsLatMin(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsLatitudeMinutes);
}

std::string TagGpsLatSec(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.2f", item.Gps().GpsLatitudeSeconds);
}

std::string TagGpsLatDir(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return item.Gps().GpsLatitudeDirection;
}

std::string TagGpsLng(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return item.LongitudeStr();
}

std::string TagGpsLngDeg(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsLongitudeDegrees);
}

std::string TagGpsLngMin(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsLongitudeMinutes);
}

std::string TagGpsLngSec(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.2f", item.Gps().GpsLongitudeSeconds);
}

std::string TagGpsLngDir(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return item.Gps().GpsLongitudeDirection;
}

std::string TagGpsAlt(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  return FormatFloat("%.0f", item.Gps().GpsAltitude);
}

std::string TagGpsCity(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  item.EnsureGpsLocation();
  return item.Gps().GpsCity;
}

std::string TagGpsState(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  item.EnsureGpsLocation();
  return item.Gps().GpsState;
}

std::string TagGpsStateShort(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  item.EnsureGpsLocation();
  return item.Gps().GpsStateShort;
}

std::string TagGpsCountry(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  item.EnsureGpsLocation();
  return item.Gps().GpsCountry;
}

std::string TagGpsCountryShort(const TTagParams&, std::int64_t, TRenInfo& item) {
  MarkMissingGps(item);
  item.EnsureGpsLocation();
  return item.Gps().GpsCountryShort;
}

std::string TagFilesize(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size, 0, params);
}

std::string TagFilesizeKb(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size, 1, params);
}

std::string TagFilesizeMb(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size, 2, params);
}

std::string TagFilesizeGb(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size, 3, params);
}

std::string TagFilesizeTb(const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagFileSize(item.Size, 4, params);
}

std::string TagFilesizeText(const TTagParams&, std::int64_t, TRenInfo& item) {
  return FormatFileSize(item.Size);
}

std::string TagExiftool(const TTagParams& params, std::int64_t, TRenInfo& item) {
  const std::string name = params.empty() ? std::string() : LowerCaseASCII(params[0]);
  try {
    const TFoundValue value = item.GetExifToolValues().Find(name);
    return value != nullptr ? SanitizeValue(std::string(*value)) : std::string();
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
  if (digest.empty() && item.Size > 0) throw EFileError("Unable to read file \"" + item.Filename() + "\"");
  return digest;
}

}  // namespace

std::string TagMd5(const TTagParams&, std::int64_t, TRenInfo& item) {
  return CheckedDigest(item.Md5(), item);
}

std::string TagSha1(const TTagParams&, std::int64_t, TRenInfo& item) {
  return CheckedDigest(item.Sha1(), item);
}

std::string TagMediatype(const TTagParams&, std::int64_t, TRenInfo& item) { return item.MediaType(); }

std::string TagFiletype(const TTagParams&, std::int64_t, TRenInfo& item) {
  return item.FileTypeDescription();
}

}  // namespace brix
