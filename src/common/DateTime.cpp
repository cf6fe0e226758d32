// Date-time values: calendar arithmetic on days since 1899-12-30 and the
// conversions between local time, UTC and Unix time. Every conversion uses the
// time-zone offset in force at the date concerned, daylight saving included.
#include "common/DateTime.h"

#include <cmath>
#include <optional>

#include "common/SystemCalls.h"

namespace brix {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kMsPerSecond = 1000;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25569;
// Far beyond year 9999 either way, yet small enough that milliseconds fit in
// 64 bits: values outside are clamped before conversion.
constexpr double kMaxDays = 1.0e8;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
  const std::int64_t r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

// Milliseconds on a straight time line from 1899-12-30 00:00. A negative
// value keeps the time of day in its fraction whatever the sign (-1.25 is
// 1899-12-29 06:00), so it is split into whole days and time before rounding.
std::int64_t ToLinearMs(TDateTime value) {
  if (!std::isfinite(value)) return 0;
  if (value > kMaxDays) value = kMaxDays;
  if (value < -kMaxDays) value = -kMaxDays;
  if (value >= 0) return std::llround(value * static_cast<double>(kMsPerDay));
  const std::int64_t magnitude = std::llround(-value * static_cast<double>(kMsPerDay));
  const std::int64_t days = magnitude / kMsPerDay;
  const std::int64_t timeMs = magnitude % kMsPerDay;
  return -days * kMsPerDay + timeMs;
}

TDateTime FromLinearMs(std::int64_t linear) {
  const std::int64_t days = FloorDiv(linear, kMsPerDay);
  const std::int64_t timeMs = FloorMod(linear, kMsPerDay);
  // One division of the whole count keeps the value the nearest double to the
  // exact time, so decoding rounds back to the same millisecond.
  if (days >= 0) return static_cast<double>(days * kMsPerDay + timeMs) / kMsPerDay;
  return static_cast<double>(days * kMsPerDay - timeMs) / kMsPerDay;
}

// Proleptic Gregorian calendar: days since 1970-01-01 of a date, and back.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The local offset from UTC, in seconds, at a Unix time.
std::int64_t LocalOffsetAt(std::int64_t unixSeconds) {
  return SystemCalls().UtcOffsetAt(unixSeconds).value_or(0);
}

}  // namespace

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  if (millisecond < 0 || millisecond > 999) return false;
  const std::int64_t days = DaysFromCivil(year, month, day) + kUnixEpochDay;
  const std::int64_t timeMs =
      ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * kMsPerSecond + millisecond;
  result = FromLinearMs(days * kMsPerDay + timeMs);
  return true;
}

TDateTimeFields DecodeDateTime(TDateTime value) {
  const std::int64_t linear = ToLinearMs(value);
  const std::int64_t days = FloorDiv(linear, kMsPerDay);
  std::int64_t timeMs = FloorMod(linear, kMsPerDay);
  TDateTimeFields f;
  CivilFromDays(days - kUnixEpochDay, f.Year, f.Month, f.Day);
  f.Millisecond = static_cast<int>(timeMs % 1000);
  timeMs /= 1000;
  f.Second = static_cast<int>(timeMs % 60);
  timeMs /= 60;
  f.Minute = static_cast<int>(timeMs % 60);
  f.Hour = static_cast<int>(timeMs / 60);
  // 1899-12-30 was a Saturday.
  f.DayOfWeek = static_cast<int>(FloorMod(days + 6, 7)) + 1;
  return f;
}

TDateTime Now() {
  const TTimeSpec ts = SystemCalls().RealTime();
  // Whole milliseconds, like every other value the program builds.
  return UnixToLocalDateTime(ts.Sec, (ts.Nsec / 1000000) * 1000000);
}

TDateTime UnixToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds) {
  // Times read from files may be anything; beyond the clamp they are far
  // outside every calendar the program shows anyway.
  constexpr std::int64_t kMaxSeconds = static_cast<std::int64_t>(kMaxDays) * 86400;
  if (seconds > kMaxSeconds) seconds = kMaxSeconds;
  if (seconds < -kMaxSeconds) seconds = -kMaxSeconds;
  seconds += FloorDiv(nanoseconds, 1000000000);
  nanoseconds = FloorMod(nanoseconds, 1000000000);
  const std::int64_t localSeconds = seconds + LocalOffsetAt(seconds);
  const std::int64_t linear = (localSeconds + kUnixEpochDay * 86400) * kMsPerSecond + nanoseconds / 1000000;
  return FromLinearMs(linear);
}

std::int64_t LocalDateTimeToUnix(TDateTime local) {
  const std::int64_t linear = ToLinearMs(local);
  const std::int64_t days = FloorDiv(linear, kMsPerDay);
  const std::int64_t daySeconds = FloorMod(linear, kMsPerDay) / kMsPerSecond;
  int year = 0, month = 0, day = 0;
  CivilFromDays(days - kUnixEpochDay, year, month, day);
  TLocalTimeFields fields;
  fields.Year = year;
  fields.Month = month;
  fields.Day = day;
  fields.Hour = static_cast<int>(daySeconds / 3600);
  fields.Minute = static_cast<int>(daySeconds / 60 % 60);
  fields.Second = static_cast<int>(daySeconds % 60);
  const std::optional<std::int64_t> t = SystemCalls().LocalToUnix(fields);
  if (!t) {
    // Out of the system's range (or exactly one second before 1970 UTC): the
    // offset of the same moment read as UTC is the best estimate.
    const std::int64_t asUtc = (days - kUnixEpochDay) * 86400 + daySeconds;
    return asUtc - LocalOffsetAt(asUtc);
  }
  return *t;
}

TDateTime UniversalToLocal(TDateTime utc) {
  const std::int64_t linear = ToLinearMs(utc);
  const std::int64_t unixSeconds = FloorDiv(linear, kMsPerSecond) - kUnixEpochDay * 86400;
  return FromLinearMs(linear + LocalOffsetAt(unixSeconds) * kMsPerSecond);
}

TDateTime LocalToUniversal(TDateTime local) {
  const std::int64_t linear = ToLinearMs(local);
  const std::int64_t unixSeconds = LocalDateTimeToUnix(local);
  const std::int64_t subSecond = FloorMod(linear, kMsPerSecond);
  return FromLinearMs((unixSeconds + kUnixEpochDay * 86400) * kMsPerSecond + subSecond);
}

}  // namespace brix
