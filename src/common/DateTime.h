// Date-time values: local times as days since 1899-12-30 with the time of day
// as the fraction (0 is the null date), and their conversions to and from
// calendar fields, Unix times and UTC.
#pragma once

#include <cstdint>

namespace brix {

using TDateTime = double;

constexpr TDateTime kNullDate = 0.0;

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

// The current local time.
TDateTime Now();

// Local time of a Unix time (seconds and nanoseconds since 1970 UTC), with the
// time-zone offset in force at that moment.
TDateTime UnixToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds = 0);
// Unix seconds of a local time, with the offset in force at that date.
std::int64_t LocalDateTimeToUnix(TDateTime local);

// UTC to local and back, each with the offset in force at that date.
TDateTime UniversalToLocal(TDateTime utc);
TDateTime LocalToUniversal(TDateTime local);

}  // namespace brix
