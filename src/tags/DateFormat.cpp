// The date-time formatter of the date tags: walks the format letter run by
// letter run, writes the calendar fields and the locale's names and forms, and
// caps the result at 255 bytes on a character boundary.
#include "tags/DateFormat.h"

#include <charconv>
#include <cstdio>

#include "common/StrUtils.h"
#include "common/Unicode.h"

namespace brix {
namespace {

bool IsLetterASCII(char c) {
  const char lower = ToLowerASCII(c);
  return lower >= 'a' && lower <= 'z';
}

bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ToLowerASCII(text[pos + i]) != prefix[i]) return false;
  }
  return true;
}

bool HoldsHalfDayPattern(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
        StartsWithNoCase(format, i, "ampm")) {
      return true;
    }
  }
  return false;
}

// As printf's "%0*lld": at least minDigits characters, zeros after the
// sign.
void AppendNumber(std::string& out, long long value, int minDigits) {
  if (minDigits < 0) {
    // A negative width means left-aligned in that many blanks.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", minDigits, value);
    out += buffer;
    return;
  }
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  const std::size_t sign = value < 0 ? 1 : 0;
  out.append(digits, sign);
  if (length < static_cast<std::size_t>(minDigits))
    out.append(static_cast<std::size_t>(minDigits) - length, '0');
  out.append(digits + sign, length - sign);
}

// The locale's time pattern without its seconds: "%H:%M:%S" gives "%H:%M",
// "%I:%M:%S %p" gives "%I:%M %p".
std::string ShortTimePattern(std::string pattern) {
  auto expand = [&pattern](std::string_view composite, std::string_view fields) {
    for (std::size_t at = pattern.find(composite); at != std::string::npos;
         at = pattern.find(composite, at)) {
      pattern.replace(at, composite.size(), fields);
      at += fields.size();
    }
  };
  expand("%T", "%H:%M:%S");
  expand("%r", "%I:%M:%S %p");
  const std::size_t seconds = pattern.find("%S");
  if (seconds == std::string::npos) return pattern;
  // The separator in front of the seconds goes with them.
  std::size_t from = seconds;
  while (from > 0 && !IsLetterASCII(pattern[from - 1]) && pattern[from - 1] != '%') --from;
  pattern.erase(from, seconds + 2 - from);
  return pattern;
}

// No locale names a long date form; this one is built from its long names.
constexpr std::string_view kLongDatePattern = "%A %-d %B %Y";

std::string CapAtCharBoundary(const std::string& text) {
  if (text.size() <= kMaxFormattedDateLength) return text;
  std::size_t pos = 0;
  std::size_t kept = 0;
  while (pos < text.size()) {
    UTF8NextChar(text, pos);
    if (pos > kMaxFormattedDateLength) break;
    kept = pos;
  }
  return text.substr(0, kept);
}

// The length of the run of the same letter (either case) starting at pos.
std::size_t RunLength(std::string_view format, std::size_t pos) {
  const char letter = ToLowerASCII(format[pos]);
  std::size_t end = pos + 1;
  while (end < format.size() && ToLowerASCII(format[end]) == letter) ++end;
  return end - pos;
}

}  // namespace

std::string FormatUserDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
  const TDateTimeFields f = DecodeDateTime(value);
  const bool twelveHour = HoldsHalfDayPattern(format);
  const bool afternoon = f.Hour >= 12;
  const bool midnight = f.Hour == 0 && f.Minute == 0 && f.Second == 0 && f.Millisecond == 0;
  std::string out;
  // The last letter or blank; an "m" right after an hour letter is a minute.
  char lastPattern = 0;
  std::size_t pos = 0;
  while (pos < format.size()) {
    const char c = format[pos];
    if (c == '"' || c == '\'') {
      std::size_t end = format.find(c, pos + 1);
      if (end == std::string_view::npos) end = format.size();
      out += format.substr(pos + 1, end - pos - 1);
      pos = end < format.size() ? end + 1 : end;
      continue;
    }
    if (c == ' ') {
      lastPattern = ' ';
      out += c;
      ++pos;
      continue;
    }
    if (c == '/') {
      out += settings.DateSeparator;
      ++pos;
      continue;
    }
    if (c == ':') {
      out += settings.TimeSeparator;
      ++pos;
      continue;
    }
    if (!IsLetterASCII(c)) {
      out += c;
      ++pos;
      continue;
    }
    char letter = ToLowerASCII(c);
    if (letter == 'a') {
      if (StartsWithNoCase(format, pos, "am/pm")) {
        out += format.substr(afternoon ? pos + 3 : pos, 2);
        pos += 5;
      } else if (StartsWithNoCase(format, pos, "a/p")) {
        out += format[afternoon ? pos + 2 : pos];
        pos += 3;
      } else if (StartsWithNoCase(format, pos, "ampm")) {
        out += afternoon ? settings.TimePMString : settings.TimeAMString;
        pos += 4;
      } else {
        throw EDateFormatError("Illegal character in format string");
      }
      lastPattern = 'a';
      continue;
    }
    const std::size_t run = RunLength(format, pos);
    if (letter == 'm' && lastPattern == 'h') letter = 'n';
    lastPattern = letter;
    switch (letter) {
      case 'y':
        if (run <= 2) {
          AppendNumber(out, f.Year % 100, 2);
        } else {
          AppendNumber(out, f.Year, 4);
        }
        break;
      case 'm':
        if (run <= 2) {
          AppendNumber(out, f.Month, static_cast<int>(run));
        } else {
          out += run == 3 ? settings.ShortMonthNames[f.Month - 1] : settings.LongMonthNames[f.Month - 1];
        }
        break;
      case 'd':
        if (run <= 2) {
          AppendNumber(out, f.Day, static_cast<int>(run));
        } else if (run == 3) {
          out += settings.ShortDayNames[f.DayOfWeek - 1];
        } else if (run == 4) {
          out += settings.LongDayNames[f.DayOfWeek - 1];
        } else if (run == 5) {
          out += FormatWithPattern(settings.ShortDateFormat, value, settings);
        } else {
          out += FormatWithPattern(kLongDatePattern, value, settings);
        }
        break;
      case 'h': {
        int hour = f.Hour;
        if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
        AppendNumber(out, hour, run == 1 ? 1 : 2);
        break;
      }
      case 'n': AppendNumber(out, f.Minute, run == 1 ? 1 : 2); break;
      case 's': AppendNumber(out, f.Second, run == 1 ? 1 : 2); break;
      case 'z': AppendNumber(out, f.Millisecond, run == 1 ? 1 : 3); break;
      case 't':
        out += FormatWithPattern(
            run == 1 ? ShortTimePattern(settings.LongTimeFormat) : settings.LongTimeFormat, value, settings);
        break;
      case 'c':
        out += FormatWithPattern(settings.ShortDateFormat, value, settings);
        if (!midnight) {
          out += ' ';
          out += FormatWithPattern(settings.LongTimeFormat, value, settings);
        }
        break;
      default:
        // Letters without a meaning (the era letters e, f and g among them)
        // are written as they stand.
        out += format.substr(pos, run);
        break;
    }
    pos += run;
  }
  return CapAtCharBoundary(out);
}

std::string FormatUserDateTime(std::string_view format, TDateTime value) {
  return FormatUserDateTime(format, value, FormatSettings());
}

}  // namespace brix
