// Date-time values: local times as days since 1899-12-30 with the time of day
// as the fraction (0 is the null date), and their conversions to and from
// calendar fields, Unix times and UTC.
#pragma once

#include <cstdint>

#include "common/Exceptions.h"

namespace brix {

using TDateTime = double;

constexpr TDateTime kNullDate = 0.0;

inline constexpr std::int64_t kMsPerSecond = 1000;
inline constexpr std::int64_t kMsPerMinute = 60 * kMsPerSecond;
inline constexpr std::int64_t kMsPerHour = 60 * kMsPerMinute;
inline constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;

// A date moved outside the years 1 to 9999.
BRIX_DECLARE_EXCEPTION(EDateRangeError, Exception);

// False (result untouched) when the fields do not form a valid date and time
// (years 1 to 9999, hours 0 to 23, minutes and seconds 0 to 59, ms 0 to 999).
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& result);

struct TDateTimeFields {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int DayOfWeek = 0;  // 1 = Sunday ... 7 = Saturday
};
// Calendar fields of a value (rounded to the millisecond).
TDateTimeFields DecodeDateTime(TDateTime value);

// Calendar steps: the date moved by whole months or years, the
// time of day kept and a day that the target month lacks clamped to its last
// day (29 February + 12 months is 28 February). Throws EDateRangeError when
// the result leaves the years 1 to 9999.
TDateTime AddMonths(TDateTime date, std::int64_t months);
TDateTime AddYears(TDateTime date, std::int64_t years);
// Time steps: the date moved by count * unitMs milliseconds on a straight
// time line (local wall-clock time, so a day is always 24 hours). The date is
// taken to the millisecond, so sums never show as ":59.999". Throws
// EDateRangeError when the date or the result lies outside the years 1 to
// 9999, or the step overflows 64 bits.
TDateTime AddTime(TDateTime date, std::int64_t count, std::int64_t unitMs);

// The current local time.
TDateTime Now();

// Local time of a Unix time (seconds and nanoseconds since 1970 UTC), with the
// time-zone offset in force at that moment.
TDateTime UnixToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds = 0);
// Unix seconds of a local time, with the offset in force at that date. A
// local time that the clocks pass twice (the hour repeated when they go
// back) gives the earlier moment; one that they skip (the hour lost when they
// go forward) is read with the offset before the change, so it lands as far
// past the gap as it lies into it (02:30 becomes 03:30 summer time). The
// answer depends on nothing but the date and the zone's rules.
std::int64_t LocalDateTimeToUnix(TDateTime local);

// UTC to local and back, each with the offset in force at that date.
TDateTime UniversalToLocal(TDateTime utc);
TDateTime LocalToUniversal(TDateTime local);

}  // namespace brix
