// Value routines shared by the item tags: integers padded to the length of a
// parameter, track and disc numbers, pixel sizes in physical units, file
// sizes in units, and one level of the item's old folder.
#pragma once

#include <cstdint>
#include <string>

#include "tags/TagParser.h"

namespace brix {

class TRenInfo;

// The number in decimal, with at least as many digits as the first
// parameter has characters ("000" and "abc" both give three); a sign goes
// before the zeros.
std::string FormatTagInteger(std::int64_t number, const TTagParams& params);
// "" below 1. With the run's zero padding on, as many digits as the total
// has, or, without a total, as the first parameter is long or the run's item
// count has, whichever is more.
std::string FormatTrackNumber(const TRunContext& run, std::int64_t number, const TTagParams& params,
                              std::int64_t total);
// "" below 1 pixel. A second parameter "inch", "cm" or "mm" (any case) with
// a dpi above 0 gives the size in that unit with one decimal; otherwise
// FormatTagInteger of the pixels.
std::string FormatTagDimension(std::int64_t pixels, std::int32_t dpi, const TTagParams& params);
// The size in the unit (0 bytes, 1 kilobytes ... 4 terabytes, as
// SizeToUnit), rounded up to a whole number, then FormatTagInteger.
std::string FormatTagFileSize(std::int64_t size, int unit, const TTagParams& params);
// TRenInfo::GetPathPart of the first parameter (lenient, default 1) without
// its first ":".
std::string GetTagDirName(const TRenInfo& item, const TTagParams& params);

}  // namespace brix
