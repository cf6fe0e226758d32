// Number, size, duration and date text routines. Numbers are formatted in the
// C locale (which the process never leaves) and the decimal point is then
// swapped for the user's separator.
#include "common/Conversions.h"

#include <cstdio>

#include "common/FormatSettings.h"
#include "common/StrUtils.h"

namespace brix {
namespace {

// The gigabyte is 2^30 + 1024 bytes: sizes from 2^30 up to it still show in
// megabytes ("1024.0 mb"), and the threshold and divisor agree.
constexpr std::int64_t kKilobyte = 1024;
constexpr std::int64_t kMegabyte = 1048576;
constexpr std::int64_t kGigabyte = 1073742848;
constexpr std::int64_t kTerabyte = 1099511627776;

// A kind outside 1 to 4 gives 1 and no case gives 0, so the division in SizeToUnit needs no check
// of its own.
std::int64_t UnitDivisor(int unitKind) {
  switch (unitKind) {
    case 1: return kKilobyte;
    case 2: return kMegabyte;
    case 3: return kGigabyte;
    case 4: return kTerabyte;
    default: return 1;
  }
}

// A field of the date text: optional leading blanks, then one or more digits
// and nothing else.
bool ReadField(std::string_view text, size_t start, size_t length, int& value) {
  // The range is not checked against the text: the caller makes sure that start + length lies
  // inside it, as ParseDateTimeText does with its minimum of 19 characters.
  size_t i = start;
  const size_t end = start + length;
  while (i < end && text[i] == ' ') ++i;
  // A field of nothing but blanks fails here; without this it would pass as 0.
  if (i == end) return false;
  int result = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  // Written only on success. The fields are at most four digits long, so the sum above cannot
  // overflow an int.
  value = result;
  return true;
}

}  // namespace

int DigitCount(std::int64_t n, int base) {
  // Base 0 would divide by zero, and base 1 would never bring a nonzero n down to 0.
  if (base < 2) return 1;
  int count = 0;
  // The body runs before the test, so 0 counts as one digit. Division truncates toward zero, so
  // -123 in base 10 goes -12, -1, 0 and gives 3.
  do {
    n /= base;
    ++count;
  } while (n != 0);
  return count;
}

bool IsNumeric(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

double SizeToUnit(std::int64_t bytes, int unitKind) {
  return static_cast<double>(bytes) / static_cast<double>(UnitDivisor(unitKind));
}

std::string FormatSizeInUnit(std::int64_t bytes, int unitKind) {
  char buffer[64];
  // Rounding to one decimal can show a full 1024 just below a threshold: 1048575 bytes are
  // 1023.999 kilobytes and give "1024.0".
  std::snprintf(buffer, sizeof buffer, "%.1f", SizeToUnit(bytes, unitKind));
  std::string text = buffer;
  const size_t point = text.find('.');
  if (point != std::string::npos) text[point] = FormatSettings().DecimalSeparator;
  return text;
}

std::string FormatFileSize(std::int64_t bytes) {
  // The thresholds rise and equal the divisors, so the first match shows at least 1.0 of its unit:
  // 1536 gives "1.5 kb". Negative sizes stop at this line.
  if (bytes < kKilobyte) return std::to_string(bytes) + " b";
  if (bytes < kMegabyte) return FormatSizeInUnit(bytes, 1) + " kb";
  if (bytes < kGigabyte) return FormatSizeInUnit(bytes, 2) + " mb";
  if (bytes < kTerabyte) return FormatSizeInUnit(bytes, 3) + " gb";
  return FormatSizeInUnit(bytes, 4) + " tb";
}

std::string IntToRoman(std::int64_t n) {
  struct TRomanDigit {
    std::int64_t Value;
    const char* Letters;
  };
  static constexpr TRomanDigit kDigits[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                            {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                                            {5, "V"},    {4, "IV"},   {1, "I"}};
  std::string text;
  // A negative counter has no numeral; the empty text is what 0 gives too.
  if (n <= 0) return text;
  // The thousands are written in one step, which leaves at most 999 for the table.
  text.assign(static_cast<size_t>(n / 1000), 'M');
  n %= 1000;
  // The order matters: each subtractive pair comes before the smaller values it stands for. 994
  // gives CM, XC, IV; without the 900 entry it would start DCCCC.
  for (const TRomanDigit& digit : kDigits) {
    while (n >= digit.Value) {
      text += digit.Letters;
      n -= digit.Value;
    }
  }
  return text;
}

std::string IntToAlpha(std::int64_t n, bool lowerCase) {
  const char first = lowerCase ? 'a' : 'A';
  std::string reversed;
  while (n > 0) {
    // Taking one off first keeps every step within range, INT64_MAX included.
    --n;
    // The last letter comes out first, hence the reversal at the end. 28 becomes 27, giving "B"
    // and leaving 1; that becomes 0, giving "A"; the result is "AB".
    reversed += static_cast<char>(first + n % 26);
    n /= 26;
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

std::int64_t AlphaToInt(std::string_view text, bool lowerCase) {
  const int base = lowerCase ? 'a' : 'A';
  // Unsigned arithmetic: a text too long for 64 bits wraps instead of
  // overflowing a signed value.
  std::uint64_t value = 0;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) continue;
    // A letter of the other case falls outside 1 to 26: "A" against base "a" is -31. Widening it
    // with its sign before the unsigned cast keeps the sum right modulo 2^64.
    value = value * 26 + static_cast<std::uint64_t>(static_cast<std::int64_t>(c - base + 1));
  }
  return static_cast<std::int64_t>(value);
}

THourMinSec SplitMilliseconds(std::int64_t milliseconds) {
  THourMinSec parts;
  // Part seconds are dropped, not rounded: 3661999 ms gives 3661 seconds, split into 1 hour, 1
  // minute, 1 second.
  const std::int64_t totalSeconds = milliseconds / 1000;
  parts.Hours = milliseconds / 3600000;
  parts.Minutes = (totalSeconds - parts.Hours * 3600) / 60;
  parts.Seconds = totalSeconds - parts.Minutes * 60 - parts.Hours * 3600;
  return parts;
}

std::string FormatDuration(std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
  std::string text;
  if (hours == 1) {
    text += "1hr, ";
  } else if (hours >= 2) {
    text += std::to_string(hours) + "hrs, ";
  }
  // After an hours part the minutes are written even when 0, and as "min" whatever their number.
  // The seconds follow the same rule, so the ", " of a larger part never ends the text.
  if (minutes == 1 || hours > 0) {
    text += std::to_string(minutes) + "min, ";
  } else if (minutes >= 2) {
    text += std::to_string(minutes) + "mins, ";
  }
  if (seconds == 1 || minutes > 0 || hours > 0) {
    text += std::to_string(seconds) + "sec";
  } else if (seconds >= 2) {
    text += std::to_string(seconds) + "secs";
  }
  return text;
}

TDateTime ParseDateTimeText(std::string_view text) {
  if (text.size() < 19) return kNullDate;
  bool utc = false;
  if (SameTextASCII(text.substr(0, 3), "utc")) {
    text.remove_prefix(3);
    utc = true;
  }
  const std::string trimmed = TrimText(text);
  // Checked again because removing the prefix and the blanks may have shortened the text, and the
  // fields below read up to index 18.
  if (trimmed.size() < 19) return kNullDate;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Fields sit at fixed positions and may be padded with blanks, as in "2024- 1- 5  7:03:09".
  // Anything after the 19th character is ignored.
  if (!ReadField(trimmed, 0, 4, year) || !ReadField(trimmed, 5, 2, month) || !ReadField(trimmed, 8, 2, day) ||
      !ReadField(trimmed, 11, 2, hour) || !ReadField(trimmed, 14, 2, minute) ||
      !ReadField(trimmed, 17, 2, second)) {
    return kNullDate;
  }
  TDateTime value = kNullDate;
  // The fields are only known to be digits so far; this refuses impossible ones such as February
  // 30 or hour 24.
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, 0, value)) return kNullDate;
  return utc ? UniversalToLocal(value) : value;
}

std::string FormatDateTimeText(TDateTime value) {
  const TDateTimeFields f = DecodeDateTime(value);
  const char sep = FormatSettings().TimeSeparator;
  char buffer[64];
  // Milliseconds are left out, not rounded. ParseDateTimeText reads the result back with any
  // separator, since it skips that position.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d%c%02d%c%02d", f.Year, f.Month, f.Day, f.Hour, sep,
                f.Minute, sep, f.Second);
  return buffer;
}

std::string FormatDisplayDateTime(TDateTime value) { return FormatDateTimeText(value); }

std::vector<std::string> StringsToArray(const std::vector<std::string>& lines) { return lines; }

}  // namespace brix
