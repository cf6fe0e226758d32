// GPS coordinate texts; see GpsText.h.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "common/GpsText.h"

#include <pcre2.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <system_error>

#include "common/IntegerText.h"
#include "common/StrUtils.h"

namespace brix {

namespace {

// Degrees, " deg ", minutes with an apostrophe, seconds (digits, dots and
// vertical bars) with a double quote, and one letter or digit. Bytes, not
// UTF-8: nothing in the pattern needs more, and no text can fail to match
// for being invalid UTF-8.
constexpr std::string_view kDegPattern = R"re((\d+) deg (\d+)' ([\d|\.]+)" (\w))re";

struct TCodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TMatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Compiled once for the whole program; it never changes.
const pcre2_code* DegPattern() {
  static const std::unique_ptr<pcre2_code, TCodeFree> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* made = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kDegPattern.data()), kDegPattern.size(),
                                     PCRE2_CASELESS, &error, &offset, nullptr);
    if (made == nullptr) throw std::bad_alloc();  // the pattern is fixed: only memory can fail
    return std::unique_ptr<pcre2_code, TCodeFree>(made);
  }();
  return code.get();
}

}  // namespace

bool TryParseGpsDecimal(std::string_view text, double& value) {
  // from_chars takes a "-" but no "+"; one "+" before a digit or dot is the
  // only sign it is spared.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return false;
  }
  if (text.empty()) return false;
  double parsed = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, parsed, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

namespace {

double DecimalOrZero(std::string_view text) {
  double value = 0;
  return TryParseGpsDecimal(text, value) ? value : 0;
}

}  // namespace

TGpsCoordinate ParseGpsText(std::string_view text) {
  if (LowerCaseASCII(text).find("deg") != std::string::npos) return ParseGpsDegText(text);
  if (text.find(',') != std::string_view::npos && text.find('.') != std::string_view::npos)
    return ParseGpsCommaText(text);
  return {};
}

TGpsCoordinate ParseGpsDegText(std::string_view text) {
  std::string subject(text);
  for (char& c : subject)
    if (c == ',') c = '.';
  const pcre2_code* code = DegPattern();
  const std::unique_ptr<pcre2_match_data, TMatchDataFree> match(
      pcre2_match_data_create_from_pattern(code, nullptr));
  if (!match) throw std::bad_alloc();
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                             match.get(), nullptr);
  if (rc < 5) return {};  // no match (or an engine error): nothing read
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
  auto group = [&](int n) { return std::string_view(subject).substr(ov[2 * n], ov[2 * n + 1] - ov[2 * n]); };
  TGpsCoordinate result;
  result.Degrees = DecimalOrZero(group(1));
  result.Minutes = DecimalOrZero(group(2));
  result.Seconds = DecimalOrZero(group(3));
  result.Direction = std::string(group(4));
  return result;
}

TGpsCoordinate ParseGpsCommaText(std::string_view text) {
  TGpsCoordinate result;
  const std::size_t comma = text.find(',');
  result.Degrees = StrToIntDef(text.substr(0, comma), 0);
  // The decimal minutes run to the last character, which is the direction;
  // after a final "," there is nothing to take it from.
  std::string_view minutesText =
      comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  if (!minutesText.empty()) minutesText.remove_suffix(1);
  const double decimalMinutes = DecimalOrZero(minutesText);
  result.Minutes = std::floor(decimalMinutes);
  result.Seconds = (decimalMinutes - result.Minutes) * 60;
  if (!text.empty()) result.Direction = std::string(1, text.back());
  return result;
}

double ParseGpsNumber(std::string_view text) { return DecimalOrZero(text.substr(0, text.find(' '))); }

double DmsToDecimal(double degrees, double minutes, double seconds, std::string_view direction) {
  const double value = degrees + minutes / 60 + seconds / 3600;
  return (direction == "S" || direction == "W") ? -value : value;
}

}  // namespace brix
