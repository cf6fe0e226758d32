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
std::string TagExt(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagName(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagNumFiles(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagNumDirs(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagDirName(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagCsv(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagNumItems(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagId3Track(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagId3Trackcount(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagId3Disc(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagId3Disccount(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagWidth(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagHeight(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgDpi(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgSubsec(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLat(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLatDeg(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLatMin(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLatSec(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLatDir(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLng(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLngDeg(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLngMin(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLngSec(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsLngDir(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsAlt(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsCity(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsState(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsStateShort(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsCountry(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagGpsCountryShort(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesize(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeKb(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeMb(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeGb(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeTb(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFilesizeText(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagExiftool(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMd5(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagSha1(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMediatype(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFiletype(const TTagParams& params, std::int64_t index, TRenInfo& item);

}  // namespace brix
