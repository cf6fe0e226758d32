// The tags that read the item itself: old name parts, folder counts, the
// batch's item count, music numbers, pixel sizes and resolution, GPS values
// and place names, file sizes, ExifTool values, digests and media kinds.
#pragma once

#include <string>

#include "common/Exceptions.h"
#include "items/ExifTool.h"
#include "tags/TagParser.h"

namespace brix {

// Tag handlers (see TagParser.h for the signature).
std::string TagExt(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// Depends on the item alone; the run, the parameters and the index are ignored.
std::string TagName(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// The length of the first parameter, not its value, is the minimum width: a count of 7 gives "007"
// for "000" and also for "123".
std::string TagNumFiles(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagNumDirs(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// The first parameter is the number of the path part; 1 is used when it is absent or is not a
// number.
std::string TagDirName(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagCsv(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagNumItems(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// Gives "" when the item has no track number of 1 or more, so callers must expect an empty text.
// TagId3Disc follows the same rule.
std::string TagId3Track(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagId3Trackcount(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagId3Disc(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagId3Disccount(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// The first parameter is a padding width and the second a unit: "inch", "cm" or "mm" in any case.
// An unknown unit gives the padded pixel count, and a size below 1 gives "". A converted size has
// one decimal and ignores the width.
std::string TagWidth(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagHeight(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// Unlike the width and height tags, a resolution of 0 is written as "0", not as an empty text.
std::string TagImgDpi(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgSubsec(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// This and the other GPS tags, down to the short country name, may change the item's status as
// well as return a text. A caller that needs to know whether the value is real has to look at the
// status, since missing data can still give a "0".
std::string TagGpsLat(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLatDeg(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLatMin(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLatSec(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLatDir(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLng(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLngDeg(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLngMin(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLngSec(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLngDir(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsAlt(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// The place tags may trigger a location lookup through EnsureGpsLocation, which the coordinate
// tags above never call.
std::string TagGpsCity(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsState(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsStateShort(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsCountry(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsCountryShort(TRunContext& run, const TTagParams& params, std::int64_t index,
                               TRenInfo& item);
std::string TagFilesize(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// The scaled sizes are rounded up to whole numbers and padded like the byte count; they have no
// decimals.
std::string TagFilesizeKb(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeMb(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeGb(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeTb(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeText(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// The first parameter names the value to fetch. An unknown name gives "" without an error; an
// EExifToolError also gives "", but marks an Ok item with NoExifToolValue and the reason.
std::string TagExiftool(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
// Both digest tags throw EFileError when a file with a size above 0 yields no digest, so the
// caller has to be ready for an exception. An empty digest for a file of size 0 is returned
// unchanged.
std::string TagMd5(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagSha1(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMediatype(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFiletype(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);

}  // namespace brix
