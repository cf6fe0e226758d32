// The shared value routines of the item tags; see TagFunctions.h.
#include "tags/TagFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Conversions.h"
#include "common/FormatSettings.h"
#include "common/IntegerText.h"
#include "common/StrUtils.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"

namespace brix {

namespace {

// Decimal digits of n with at least width digits; the sign stays in front.
std::string ZeroPaddedDecimal(std::int64_t n, std::size_t width) {
  const bool negative = n < 0;
  // The magnitude of the most negative value does not fit a signed number.
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

}  // namespace

std::string FormatTagInteger(std::int64_t number, const TTagParams& params) {
  return ZeroPaddedDecimal(number, params.empty() ? 0 : params[0].size());
}

std::string FormatTrackNumber(const TRunContext& run, std::int64_t number, const TTagParams& params,
                              std::int64_t total) {
  if (number < 1) return "";
  std::size_t width = 1;
  if (run.Settings.IncNrZeroPadding) {
    if (total >= 1) {
      width = static_cast<std::size_t>(DigitCount(total, 10));
    } else {
      const std::size_t paramWidth = params.empty() ? 0 : params[0].size();
      const auto countWidth = static_cast<std::size_t>(DigitCount(run.ItemCount, 10));
      width = std::max(paramWidth, countWidth);
    }
  }
  return ZeroPaddedDecimal(number, width);
}

std::string FormatTagDimension(std::int64_t pixels, std::int32_t dpi, const TTagParams& params) {
  if (pixels < 1) return "";
  if (params.size() >= 2 && dpi > 0) {
    const std::string unit = LowerCaseASCII(params[1]);
    const double inches = static_cast<double>(pixels) / dpi;
    double value = 0;
    if (unit == "inch")
      value = inches;
    else if (unit == "cm")
      value = inches * 2.54;
    else if (unit == "mm")
      value = inches * 25.4;
    else
      return FormatTagInteger(pixels, params);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text = buffer;
    const std::size_t point = text.find('.');
    if (point != std::string::npos) text[point] = FormatSettings().DecimalSeparator;
    return text;
  }
  return FormatTagInteger(pixels, params);
}

std::string FormatTagFileSize(std::int64_t size, int unit, const TTagParams& params) {
  // Bytes stay exact (no detour through floating point for huge files).
  if (unit < 1 || unit > 4) return FormatTagInteger(size, params);
  const double rounded = std::ceil(SizeToUnit(size, unit));
  // ceil of a small negative quotient is -0: written as 0.
  return FormatTagInteger(static_cast<std::int64_t>(rounded), params);
}

std::string GetTagDirName(const TRenInfo& item, const TTagParams& params) {
  const std::int32_t n = params.empty() ? 1 : StrToIntDef(params[0], 1);
  std::string part = item.GetPathPart(n);
  const std::size_t colon = part.find(':');
  if (colon != std::string::npos) part.erase(colon, 1);
  return part;
}

}  // namespace brix
