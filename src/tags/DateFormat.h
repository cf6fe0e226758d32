// The date-time formatter behind the date tags: the format letters users type
// ("yyyy-mm-dd", "hh.nn", "dddd", "am/pm" ...) with month and day names,
// separators and the short and long date and time forms taken from the
// user's locale settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/FormatSettings.h"

namespace brix {

// A format the formatter refuses: an "a" that does not begin "am/pm", "a/p"
// or "ampm" ("Illegal character in format string").
BRIX_DECLARE_EXCEPTION(EDateFormatError, Exception);

// The longest formatted text in bytes; what goes beyond is dropped, never
// half a UTF-8 character.
inline constexpr std::size_t kMaxFormattedDateLength = 255;

// Formats a date-time value. Letters are case-insensitive:
//   y, yy: two-digit year; yyy, yyyy: four-digit year
//   m, mm: month (the minute right after an hour letter); mmm, mmmm: names
//   d, dd: day; ddd, dddd: weekday names; ddddd: short date; dddddd: long date
//   h, hh: hour (12-hour clock when the format holds am/pm, a/p or ampm)
//   n, nn: minute; s, ss: second; z: milliseconds, zz and more: three digits
//   t: short time; tt: long time; c: short date and, unless midnight, long time
//   am/pm, a/p: that half of the pattern as written; ampm: the locale's text
//   "/" and ":": the locale's date and time separators
//   text in double or single quotes: as written; anything else: itself
// Throws EDateFormatError for a stray "a".
std::string FormatUserDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
// The same with the program-wide settings (FormatSettings()).
std::string FormatUserDateTime(std::string_view format, TDateTime value);

}  // namespace brix
