// Date-time values: encoding and decoding to the millisecond, the negative-day
// convention, calendar and time steps, and local/UTC/Unix conversions with the
// offset in force at the date (checked in zones with daylight saving, where a
// local time the clocks pass twice or skip converts the same way every time).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "common/DateTime.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using testing::ZoneGuard;

// Central European time: UTC+1 in winter, UTC+2 from the last Sunday of
// March to the last Sunday of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TDateTime Encode(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TDateTime value = -12345;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value)) << y << "-" << mo << "-" << d;
  return value;
}

std::string Text(const TDateTimeFields& f) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.Year, f.Month, f.Day, f.Hour,
                f.Minute, f.Second, f.Millisecond);
  return buffer;
}

TEST(DateTime, EncodesKnownDayNumbers) {
  struct Case {
    int y, mo, d, h, mi;
    double expected;
  };
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0.0},     {1900, 1, 1, 0, 0, 2.0},
      {1970, 1, 1, 0, 0, 25569.0},   {2000, 2, 29, 18, 0, 36585.75},
      {2024, 1, 1, 12, 0, 45292.5},  {1899, 12, 29, 6, 0, -1.25},  // time stays the fraction
      {1600, 3, 1, 0, 0, -109511.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Encode(c.y, c.mo, c.d, c.h, c.mi), c.expected) << c.y << "-" << c.mo;
  }
}

TEST(DateTime, RejectsInvalidFieldsAndLeavesResult) {
  struct Case {
    int y, mo, d, h, mi, s, ms;
  };
  const Case cases[] = {
      {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},
      {2024, 0, 1, 0, 0, 0, 0},  {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
      {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
      {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000},
      {2024, 1, 1, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TDateTime value = 7.5;
    EXPECT_FALSE(TryEncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms, value))
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    EXPECT_EQ(value, 7.5);
  }
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(2000, 2, 29, 23, 59, 59, 999, value));
}

TEST(DateTime, RoundTripsEveryFieldToTheMillisecond) {
  struct Case {
    int y, mo, d, h, mi, s, ms;
  };
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, 0},           {1899, 12, 29, 23, 59, 59, 999}, {1899, 12, 30, 0, 0, 0, 1},
      {1970, 1, 1, 0, 0, 0, 0},        {2024, 2, 29, 12, 34, 56, 789},  {2024, 12, 31, 23, 59, 59, 999},
      {9999, 12, 31, 23, 59, 59, 999}, {1850, 6, 15, 8, 30, 0, 500},
  };
  for (const Case& c : cases) {
    TDateTimeFields f = DecodeDateTime(Encode(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms));
    EXPECT_EQ(f.Year, c.y);
    EXPECT_EQ(f.Month, c.mo);
    EXPECT_EQ(f.Day, c.d);
    EXPECT_EQ(f.Hour, c.h);
    EXPECT_EQ(f.Minute, c.mi);
    EXPECT_EQ(f.Second, c.s);
    EXPECT_EQ(f.Millisecond, c.ms) << Text(f);
  }
  // Every millisecond of a minute near the end of a day, far from the epoch.
  for (int ms = 0; ms < 60000; ++ms) {
    const TDateTimeFields f = DecodeDateTime(Encode(2087, 7, 4, 23, 59, ms / 1000, ms % 1000));
    ASSERT_EQ(f.Second * 1000 + f.Millisecond, ms) << Text(f);
    ASSERT_EQ(f.Day, 4);
  }
}

TEST(DateTime, DecodeRoundsArithmeticResultsToTheMillisecond) {
  // Sums of fractions are never exact; they must not show as 59.999 seconds.
  const TDateTime start = Encode(2024, 3, 10);
  EXPECT_EQ(Text(DecodeDateTime(start + 59.0 / 86400)), "2024-03-10 00:00:59.000");
  EXPECT_EQ(Text(DecodeDateTime(start + 1.0 / 24 * 13 + 1.0 / 1440 * 7)), "2024-03-10 13:07:00.000");
  EXPECT_EQ(Text(DecodeDateTime(start + 0.1 + 0.2)), "2024-03-10 07:12:00.000");
  EXPECT_EQ(Text(DecodeDateTime(-0.5)), "1899-12-30 12:00:00.000");
}

TEST(DateTime, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DecodeDateTime(0).DayOfWeek, 7);  // 1899-12-30, a Saturday
  EXPECT_EQ(DecodeDateTime(Encode(2024, 1, 1)).DayOfWeek, 2);
  EXPECT_EQ(DecodeDateTime(Encode(2024, 3, 31, 23, 59)).DayOfWeek, 1);
  EXPECT_EQ(DecodeDateTime(Encode(1899, 12, 29, 6)).DayOfWeek, 6);
}

TEST(DateTime, UnixTimesInUtc) {
  ZoneGuard zone("UTC0");
  EXPECT_DOUBLE_EQ(UnixToLocalDateTime(0), 25569.0);
  EXPECT_EQ(Text(DecodeDateTime(UnixToLocalDateTime(1704110400, 250000000))), "2024-01-01 12:00:00.250");
  // Nanoseconds out of range carry into the seconds.
  EXPECT_EQ(Text(DecodeDateTime(UnixToLocalDateTime(10, -1000000))), "1970-01-01 00:00:09.999");
  EXPECT_EQ(LocalDateTimeToUnix(Encode(2024, 1, 1, 12)), 1704110400);
  EXPECT_EQ(LocalDateTimeToUnix(Encode(1960, 1, 1)), -315619200);
  const TDateTime value = Encode(2024, 7, 1, 8, 9, 10, 11);
  EXPECT_DOUBLE_EQ(UniversalToLocal(value), value);
  EXPECT_DOUBLE_EQ(LocalToUniversal(value), value);
}

// A file time becomes a whole millisecond by dropping the rest, never by
// rounding up: a name must not carry a second, or a day, the file never had.
TEST(DateTime, UnixTimesKeepTheirMillisecondDroppingTheRest) {
  ZoneGuard zone("UTC0");
  struct Case {
    std::int64_t seconds, nanoseconds;
    const char* local;
    std::int64_t unixSeconds;
  };
  const Case cases[] = {
      {1704067199, 999600000, "2023-12-31 23:59:59.999", 1704067199},  // not the next year
      {1704067199, 999999999, "2023-12-31 23:59:59.999", 1704067199},
      {1704067199, 500000, "2023-12-31 23:59:59.000", 1704067199},
      {1704067199, 1999999, "2023-12-31 23:59:59.001", 1704067199},
      {-1, 999600000, "1969-12-31 23:59:59.999", -1},  // before 1970 too
      {-1, 500000, "1969-12-31 23:59:59.000", -1},
      {-86401, 999999999, "1969-12-30 23:59:59.999", -86401},
      {0, -400000, "1969-12-31 23:59:59.999", -1},  // a negative remainder goes down as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " s " + std::to_string(c.nanoseconds) + " ns");
    const TDateTime local = UnixToLocalDateTime(c.seconds, c.nanoseconds);
    EXPECT_EQ(Text(DecodeDateTime(local)), c.local);
    EXPECT_EQ(LocalDateTimeToUnix(local), c.unixSeconds);
  }
}

TEST(DateTime, ConversionsUseTheOffsetInForceAtThatDate) {
  ZoneGuard zone(kCentralEurope);
  struct Case {
    TDateTime utc;
    const char* local;
  };
  const Case cases[] = {
      {Encode(2024, 1, 15, 12, 0, 0, 125), "2024-01-15 13:00:00.125"},
      {Encode(2024, 7, 15, 12, 0, 0, 125), "2024-07-15 14:00:00.125"},
      {Encode(2024, 3, 31, 0, 59, 59), "2024-03-31 01:59:59.000"},   // last second of winter time
      {Encode(2024, 3, 31, 1, 0, 0), "2024-03-31 03:00:00.000"},     // first of summer time
      {Encode(2024, 10, 27, 0, 30, 0), "2024-10-27 02:30:00.000"},   // before the change
      {Encode(2024, 12, 31, 23, 30, 0), "2025-01-01 00:30:00.000"},  // across the year
  };
  for (const Case& c : cases) {
    const TDateTime local = UniversalToLocal(c.utc);
    EXPECT_EQ(Text(DecodeDateTime(local)), c.local);
    EXPECT_EQ(Text(DecodeDateTime(LocalToUniversal(local))), Text(DecodeDateTime(c.utc)));
  }
  EXPECT_EQ(LocalDateTimeToUnix(Encode(2024, 7, 1, 14)), 1719835200);  // 12:00 UTC
  EXPECT_EQ(LocalDateTimeToUnix(Encode(2024, 1, 1, 13)), 1704110400);  // 12:00 UTC
  EXPECT_EQ(Text(DecodeDateTime(UnixToLocalDateTime(1719835200))), "2024-07-01 14:00:00.000");
  EXPECT_EQ(Text(DecodeDateTime(UnixToLocalDateTime(1704110400))), "2024-01-01 13:00:00.000");
}

TEST(DateTime, CalendarAndTimeStepsStayInTheCalendar) {
  // unit: 'y' years, 'm' months, else the milliseconds of one time step.
  struct Case {
    TDateTime start;
    char unit;
    std::int64_t count;
    const char* expected;  // nullptr: the step leaves the years 1 to 9999
  };
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      // A day the target month lacks becomes its last day; the time stays.
      {Encode(2024, 1, 31, 10), 'm', 1, "2024-02-29 10:00:00.000"},
      {Encode(2023, 1, 31, 10), 'm', 1, "2023-02-28 10:00:00.000"},
      {Encode(2024, 2, 29, 12, 30), 'y', 1, "2025-02-28 12:30:00.000"},
      {Encode(2024, 3, 31), 'm', -1, "2024-02-29 00:00:00.000"},
      {Encode(2024, 5, 31, 1, 2, 3, 4), 'm', -25, "2022-04-30 01:02:03.004"},
      {Encode(2024, 3, 9, 14, 5, 7), 'y', 7975, "9999-03-09 14:05:07.000"},
      {Encode(2024, 3, 9, 14, 5, 7), 'y', -2023, "0001-03-09 14:05:07.000"},
      {Encode(2024, 3, 9), 'y', 7976, nullptr},
      {Encode(2024, 3, 9), 'y', -2024, nullptr},
      {Encode(2024, 3, 9), 'm', 95833, nullptr},
      {Encode(2024, 3, 9), 'm', kMax, nullptr},
      {Encode(2024, 3, 9), 'y', kMax / 2, nullptr},  // overflows as months
      // Time steps count whole milliseconds: sums never show as ":59.999".
      {Encode(2024, 3, 10), 's', 59, "2024-03-10 00:00:59.000"},
      {Encode(2024, 3, 10, 23, 59, 59, 999), 's', 1, "2024-03-11 00:00:00.999"},
      {Encode(2024, 3, 10), 'n', 13 * 60 + 7, "2024-03-10 13:07:00.000"},
      {-1.25, 'h', 12, "1899-12-29 18:00:00.000"},  // the time line, not the fraction
      {Encode(1899, 12, 30, 1), 'h', -2, "1899-12-29 23:00:00.000"},
      {Encode(2024, 2, 28, 12), 'd', 2, "2024-03-01 12:00:00.000"},
      {Encode(9999, 12, 31, 23, 59, 59, 999), 'z', 0, "9999-12-31 23:59:59.999"},
      {Encode(9999, 12, 31, 23, 59, 59, 999), 'z', 1, nullptr},
      {Encode(1, 1, 1), 'z', -1, nullptr},
      {Encode(2024, 3, 10), 'd', 3000000, nullptr},
      {Encode(2024, 3, 10), 'd', kMax, nullptr},  // overflows as milliseconds
      {Encode(2024, 3, 10), 'z', kMax, nullptr},  // overflows the time line
      {1e300, 'z', 0, nullptr},                   // a date already outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(DecodeDateTime(c.start)) + " " + c.unit + " " + std::to_string(c.count));
    auto step = [&c] {
      switch (c.unit) {
        case 'y': return AddYears(c.start, c.count);
        case 'm': return AddMonths(c.start, c.count);
        case 'd': return AddTime(c.start, c.count, kMsPerDay);
        case 'h': return AddTime(c.start, c.count, kMsPerHour);
        case 'n': return AddTime(c.start, c.count, kMsPerMinute);
        case 's': return AddTime(c.start, c.count, kMsPerSecond);
        default: return AddTime(c.start, c.count, 1);
      }
    };
    if (c.expected == nullptr) {
      EXPECT_THROW(step(), EDateRangeError);
    } else {
      const TDateTime result = step();
      EXPECT_EQ(Text(DecodeDateTime(result)), c.expected);
      // A whole millisecond: the value encodes back to itself.
      const TDateTimeFields f = DecodeDateTime(result);
      EXPECT_EQ(Encode(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second, f.Millisecond), result);
    }
  }
}

// The system's own conversion (mktime asked to decide on daylight saving)
// answers a repeated local time with the hour its previous call used. Here
// the answer depends only on the date: a time the clocks pass twice gives
// the earlier moment, a skipped one moves on by the gap.
TEST(DateTime, LocalTimesAroundClockChangesConvertTheSameEveryTime) {
  struct Case {
    const char* zone;
    TDateTime local;
    std::int64_t unixSeconds;
  };
  constexpr const char* kEasternUs = "EST5EDT,M3.2.0,M11.1.0";
  const Case cases[] = {
      // Clocks go back at 03:00 summer time on 2024-10-27: 02:00-02:59 twice.
      {kCentralEurope, Encode(2024, 10, 27, 1, 59, 59), 1729987199},  // 23:59:59 UTC
      {kCentralEurope, Encode(2024, 10, 27, 2, 0, 0), 1729987200},    // 00:00 UTC, not 01:00
      {kCentralEurope, Encode(2024, 10, 27, 2, 30, 0), 1729989000},   // 00:30 UTC, not 01:30
      {kCentralEurope, Encode(2024, 10, 27, 2, 59, 59), 1729990799},
      {kCentralEurope, Encode(2024, 10, 27, 3, 0, 0), 1729994400},  // 02:00 UTC
      // Clocks go forward at 02:00 on 2024-03-31: 02:00-02:59 never happens.
      {kCentralEurope, Encode(2024, 3, 31, 1, 59, 59), 1711846799},
      {kCentralEurope, Encode(2024, 3, 31, 2, 0, 0), 1711846800},   // as 03:00 summer time
      {kCentralEurope, Encode(2024, 3, 31, 2, 30, 0), 1711848600},  // as 03:30 summer time
      {kCentralEurope, Encode(2024, 3, 31, 3, 0, 0), 1711846800},
      // West of Greenwich the same holds with negative offsets.
      {kEasternUs, Encode(2024, 11, 3, 1, 30, 0), 1730611800},  // 05:30 UTC, daylight time
      {kEasternUs, Encode(2024, 3, 10, 2, 30, 0), 1710055800},  // as 03:30 daylight time
  };
  for (const Case& c : cases) {
    ZoneGuard zone(c.zone);
    SCOPED_TRACE(std::string(c.zone) + " " + Text(DecodeDateTime(c.local)));
    // Whatever was converted just before: nothing, a summer or a winter time.
    for (const TDateTime before : {0.0, Encode(2024, 7, 1, 12), Encode(2024, 1, 1, 12), c.local}) {
      if (before != 0) (void)LocalDateTimeToUnix(before);
      EXPECT_EQ(LocalDateTimeToUnix(c.local), c.unixSeconds);
    }
  }
  // So a time read in the second pass of the repeated hour is written back
  // one hour earlier: its local date cannot tell the two passes apart.
  ZoneGuard zone(kCentralEurope);
  const TDateTime secondPass = UnixToLocalDateTime(1729992600);  // 01:30 UTC
  EXPECT_EQ(Text(DecodeDateTime(secondPass)), "2024-10-27 02:30:00.000");
  EXPECT_EQ(LocalDateTimeToUnix(secondPass), 1729992600 - 3600);
}

TEST(DateTime, NowIsTheCurrentLocalTime) {
  ZoneGuard zone(kCentralEurope);
  // The precise clock: time() reads a coarse one that may lag it by a tick.
  const auto unixSeconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::int64_t before = unixSeconds();
  const TDateTime now = Now();
  const std::int64_t after = unixSeconds();
  const std::int64_t unixNow = LocalDateTimeToUnix(now);
  EXPECT_GE(unixNow, before);
  EXPECT_LE(unixNow, after);
  // Whole milliseconds: re-encoding the decoded fields gives the same value.
  const TDateTimeFields f = DecodeDateTime(now);
  TDateTime again = 0;
  ASSERT_TRUE(TryEncodeDateTime(f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second, f.Millisecond, again));
  EXPECT_DOUBLE_EQ(again, now);
}

TEST(DateTime, OutOfRangeValuesDoNotFault) {
  const double odd[] = {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()};
  for (double v : odd) {
    const TDateTimeFields f = DecodeDateTime(v);
    EXPECT_GE(f.Month, 1);
    EXPECT_LE(f.Month, 12);
    (void)UniversalToLocal(v);
    (void)LocalToUniversal(v);
  }
  (void)UnixToLocalDateTime(INT64_MAX, INT64_MAX);
  (void)UnixToLocalDateTime(INT64_MIN, INT64_MIN);
}

}  // namespace
}  // namespace brix
