// Date-time values: calendar arithmetic on days since 1899-12-30 and the
// conversions between local time, UTC and Unix time. Every conversion uses the
// time-zone offset in force at the date concerned, daylight saving included.
#include "common/DateTime.h"

#include <algorithm>
#include <cmath>

#include "common/SystemCalls.h"

namespace brix {
namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25569;
// Far beyond year 9999 either way, yet small enough that milliseconds fit in
// 64 bits: values outside are clamped before conversion.
constexpr double kMaxDays = 1.0e8;

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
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
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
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

// The first and the last millisecond of the years 1 to 9999 on the time line.
constexpr std::int64_t kFirstLinearMs = (DaysFromCivil(1, 1, 1) + kUnixEpochDay) * kMsPerDay;
constexpr std::int64_t kLastLinearMs = (DaysFromCivil(9999, 12, 31) + kUnixEpochDay + 1) * kMsPerDay - 1;

[[noreturn]] void ThrowOutOfRange() { throw EDateRangeError("Date leaves the years 1 to 9999"); }

// The local offset from UTC, in seconds, at a Unix time.
std::int64_t LocalOffsetAt(std::int64_t unixSeconds) {
  return SystemCalls().UtcOffsetAt(unixSeconds).value_or(0);
}

// The Unix time of local wall-clock seconds (local seconds since 1970 read as
// if they were UTC). Only offsets that the zone actually uses are tried, each
// kept when it is the one in force at the moment it gives; asking the system
// to decide instead (mktime) lets an earlier call choose the hour.
std::int64_t WallSecondsToUnix(std::int64_t wall) {
  // A day either side lies beyond any offset, so a change of offset at this
  // wall time lies between these two.
  const std::int64_t before = LocalOffsetAt(wall - 86400);
  const std::int64_t after = LocalOffsetAt(wall + 86400);
  const std::int64_t first = wall - before;
  if (before == after) return first;
  const bool firstFits = LocalOffsetAt(first) == before;
  const std::int64_t second = wall - after;
  const bool secondFits = LocalOffsetAt(second) == after;
  if (firstFits && secondFits) return std::min(first, second);  // passed twice: the earlier moment
  if (secondFits) return second;
  // Fits with the offset before the change, or skipped by it: then read with
  // that offset, which lands past the gap.
  return first;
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

TDateTime AddMonths(TDateTime date, std::int64_t months) {
  const TDateTimeFields f = DecodeDateTime(date);
  std::int64_t total = 0;
  if (__builtin_add_overflow(static_cast<std::int64_t>(f.Year) * 12 + (f.Month - 1), months, &total)) {
    ThrowOutOfRange();
  }
  const std::int64_t year = FloorDiv(total, 12);
  const int month = static_cast<int>(FloorMod(total, 12)) + 1;
  if (year < 1 || year > 9999) ThrowOutOfRange();
  const int day = std::min(f.Day, DaysInMonth(static_cast<int>(year), month));
  TDateTime result = 0;
  if (!TryEncodeDateTime(static_cast<int>(year), month, day, f.Hour, f.Minute, f.Second, f.Millisecond,
                         result)) {
    ThrowOutOfRange();
  }
  return result;
}

TDateTime AddYears(TDateTime date, std::int64_t years) {
  std::int64_t months = 0;
  if (__builtin_mul_overflow(years, std::int64_t{12}, &months)) ThrowOutOfRange();
  return AddMonths(date, months);
}

TDateTime AddTime(TDateTime date, std::int64_t count, std::int64_t unitMs) {
  const std::int64_t start = ToLinearMs(date);
  if (start < kFirstLinearMs || start > kLastLinearMs) ThrowOutOfRange();
  std::int64_t delta = 0;
  std::int64_t linear = 0;
  if (__builtin_mul_overflow(count, unitMs, &delta) || __builtin_add_overflow(start, delta, &linear)) {
    ThrowOutOfRange();
  }
  if (linear < kFirstLinearMs || linear > kLastLinearMs) ThrowOutOfRange();
  return FromLinearMs(linear);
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
  return WallSecondsToUnix(FloorDiv(linear, kMsPerSecond) - kUnixEpochDay * 86400);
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
