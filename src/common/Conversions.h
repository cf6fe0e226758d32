// Conversions between numbers, sizes, durations, dates and their texts,
// shared by the item model, the tag functions, the undo list and the methods:
// digit counts, size units, Roman and letter counters, durations and the
// "yyyy-mm-dd hh:nn:ss" date texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"

namespace brix {

// Digits of n in the base (1 for 0); a negative n counts the digits of its
// magnitude. Bases below 2 give 1.
int DigitCount(std::int64_t n, int base);

// True when the text is not empty and consists of the digits 0 to 9 only.
bool IsNumeric(std::string_view text);

// Size units: 0 bytes (also any kind outside 1 to 4), 1 kilobytes,
// 2 megabytes, 3 gigabytes (2^30 + 1024 bytes), 4 terabytes.
double SizeToUnit(std::int64_t bytes, int unitKind);
// SizeToUnit with one decimal and the user's decimal separator.
std::string FormatSizeInUnit(std::int64_t bytes, int unitKind);
// "1023 b", "1.0 kb", "12.5 mb", "1.0 gb", "2.0 tb"; a negative size is
// written in bytes ("-1 b").
std::string FormatFileSize(std::int64_t bytes);

// Roman numeral by greedy subtraction with no upper limit (4000 is "MMMM");
// "" for 0 and for negative values.
std::string IntToRoman(std::int64_t n);
// Bijective base-26 letters: 1 "A", 26 "Z", 27 "AA"; "" for 0 and below.
std::string IntToAlpha(std::int64_t n, bool lowerCase);
// Inverse of IntToAlpha. Non-letters are skipped; every letter is valued
// against "a" (lowerCase) or "A", whatever its own case. Wraps on overflow.
std::int64_t AlphaToInt(std::string_view text, bool lowerCase);

struct THourMinSec {
  std::int64_t Hours = 0;
  std::int64_t Minutes = 0;
  std::int64_t Seconds = 0;
};
// Hours (not limited to 24), minutes and seconds of a millisecond count.
THourMinSec SplitMilliseconds(std::int64_t milliseconds);
// "1hr, 5min, 3sec", "2hrs, 0min, 0sec", "3mins, 1sec", "45secs", "".
std::string FormatDuration(std::int64_t hours, std::int64_t minutes, std::int64_t seconds);

// Reads "yyyy-mm-dd hh:nn:ss" (the characters between the fields are not
// checked). A "utc" prefix marks a UTC time, converted to local time with the
// offset in force at that date. Any text that gives no valid date gives 0.
TDateTime ParseDateTimeText(std::string_view text);
// "yyyy-mm-dd hh:nn:ss" with the user's time separator.
std::string FormatDateTimeText(TDateTime value);
// The display text of the item model's dates: the same as FormatDateTimeText.
std::string FormatDisplayDateTime(TDateTime value);

std::vector<std::string> StringsToArray(const std::vector<std::string>& lines);

}  // namespace brix
