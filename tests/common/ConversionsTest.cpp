// Number, size, duration and date text routines: size thresholds and the
// user's decimal separator, Roman and letter counters, durations, and date
// texts (with "utc" texts converted at the offset of their own date).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "common/Conversions.h"
#include "common/FormatSettings.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using testing::ZoneGuard;

// Runs each test with settings it chooses and restores the environment's.
class ConversionsWithSettings : public ::testing::Test {
 protected:
  // Builds a fresh TFormatSettings for each call, so fields other than the two separators keep
  // that type's defaults. A later call in the same test replaces the settings of the earlier one.
  static void UseSeparators(char decimal, char time) {
    TFormatSettings s;
    s.DecimalSeparator = decimal;
    s.TimeSeparator = time;
    SetFormatSettingsForTesting(s);
  }
};

// The sign is not a digit: -150 counts 3. INT64_MIN has no positive counterpart in 64 bits, yet
// must still give 19. Bases 0 and 1 cannot be divided down to zero, so they answer 1 instead of
// faulting or looping forever.
TEST(Conversions, DigitCount) {
  struct Case {
    std::int64_t n;
    int base;
    int expected;
  };
  const Case cases[] = {
      {0, 10, 1},    {9, 10, 1},          {10, 10, 2},         {1000, 10, 4}, {255, 16, 2}, {256, 16, 3},
      {-150, 10, 3}, {INT64_MAX, 10, 19}, {INT64_MIN, 10, 19}, {5, 1, 1},     {5, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DigitCount(c.n, c.base), c.expected) << c.n << " base " << c.base;
  }
}

// Only a non-empty run of the digits 0 to 9 passes. Signs, points, exponents and blanks are
// refused even where a number parser would accept them.
TEST(Conversions, IsNumeric) {
  for (const char* text : {"0", "007", "1234567890"}) EXPECT_TRUE(IsNumeric(text)) << text;
  for (const char* text : {"", "-1", "+1", "1.5", "1 2", " 1", "1e3", "x"}) {
    EXPECT_FALSE(IsNumeric(text)) << text;
  }
}

TEST(Conversions, SizeToUnitDivisors) {
  EXPECT_DOUBLE_EQ(SizeToUnit(1536, 0), 1536.0);
  EXPECT_DOUBLE_EQ(SizeToUnit(1536, 1), 1.5);
  EXPECT_DOUBLE_EQ(SizeToUnit(3145728, 2), 3.0);
  // The gigabyte divisor is 2^30 + 1024, not 2^30. The threshold at which FormatFileSize switches
  // to "gb" is the same number, so the two have to change together.
  EXPECT_DOUBLE_EQ(SizeToUnit(1073742848, 3), 1.0);
  EXPECT_DOUBLE_EQ(SizeToUnit(1099511627776 * 2, 4), 2.0);
  EXPECT_DOUBLE_EQ(SizeToUnit(1536, 5), 1536.0);  // unknown kinds count bytes
  EXPECT_DOUBLE_EQ(SizeToUnit(1536, -1), 1536.0);
  EXPECT_DOUBLE_EQ(SizeToUnit(-1, 2), -1.0 / 1048576);
  // One decimal is written even for plain bytes, and no unit name is added. FormatFileSize differs
  // on both points: it gives "7 b" style text for small sizes.
  EXPECT_EQ(FormatSizeInUnit(1536, 1), "1.5");
  EXPECT_EQ(FormatSizeInUnit(7, 0), "7.0");
}

// The unit is chosen from the exact byte count, before rounding. So 1048575 bytes stay in
// kilobytes, and 1023.999 rounds up to "1024.0 kb" rather than becoming "1.0 mb".
TEST(Conversions, FormatFileSizeThresholds) {
  struct Case {
    std::int64_t bytes;
    const char* expected;
  };
  const Case cases[] = {
      {-1, "-1 b"},
      {0, "0 b"},
      {1023, "1023 b"},
      {1024, "1.0 kb"},
      {1536, "1.5 kb"},
      {1048575, "1024.0 kb"},
      {1048576, "1.0 mb"},
      {1073741824, "1024.0 mb"},  // 2^30 is still below the gigabyte
      {1073742847, "1024.0 mb"},
      {1073742848, "1.0 gb"},
      {1099511627775, "1024.0 gb"},
      {1099511627776, "1.0 tb"},
      {5000000000000, "4.5 tb"},
      {INT64_MAX, "8388608.0 tb"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.bytes), c.expected) << c.bytes;
}

// Byte counts below 1024 have no fraction, so the separator shows up only from "kb" upwards.
TEST_F(ConversionsWithSettings, FormatFileSizeUsesTheDecimalSeparator) {
  UseSeparators(',', ':');
  EXPECT_EQ(FormatFileSize(1536), "1,5 kb");
  EXPECT_EQ(FormatFileSize(1073741824), "1024,0 mb");
  EXPECT_EQ(FormatFileSize(1023), "1023 b");
  EXPECT_EQ(FormatSizeInUnit(1536, 1), "1,5");
}

// Thousands have no upper limit: M is repeated, so 5001 is five M and an I. Below that the
// subtractive pairs apply, as in 1994 = M + CM + XC + IV.
TEST(Conversions, IntToRoman) {
  struct Case {
    std::int64_t n;
    const char* expected;
  };
  const Case cases[] = {
      {0, ""},
      {1, "I"},
      {4, "IV"},
      {9, "IX"},
      {14, "XIV"},
      {40, "XL"},
      {90, "XC"},
      {400, "CD"},
      {1994, "MCMXCIV"},
      {2024, "MMXXIV"},
      {3999, "MMMCMXCIX"},
      {4000, "MMMM"},
      {5001, "MMMMMI"},
      // A negative counter (negative start or step) has no numeral.
      {-1, ""},
      {INT64_MIN, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IntToRoman(c.n), c.expected) << c.n;
}

// Letters count from 1 to 26 with no zero digit, as in spreadsheet columns: "AB" is 1*26 + 2 = 28
// and "AAA" is 676 + 26 + 1 = 703. Each row is checked in both directions and both cases, up to
// the largest 64-bit value.
TEST(Conversions, IntToAlphaAndBack) {
  struct Case {
    std::int64_t n;
    const char* upper;
  };
  const Case cases[] = {
      {1, "A"},
      {26, "Z"},
      {27, "AA"},
      {28, "AB"},
      {52, "AZ"},
      {53, "BA"},
      {702, "ZZ"},
      {703, "AAA"},
      {18278, "ZZZ"},
      {18279, "AAAA"},
      {INT64_MAX, "CRPXNLSKVLJFHG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntToAlpha(c.n, false), c.upper) << c.n;
    std::string lower = c.upper;
    for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
    EXPECT_EQ(IntToAlpha(c.n, true), lower) << c.n;
    EXPECT_EQ(AlphaToInt(c.upper, false), c.n) << c.upper;
    EXPECT_EQ(AlphaToInt(lower, true), c.n) << lower;
  }
  // There is no letter for zero, so counters below 1 give empty text.
  EXPECT_EQ(IntToAlpha(0, false), "");
  EXPECT_EQ(IntToAlpha(-5, true), "");
}

// Skipped characters take up no place: "1A 2A!" reads as "AA", which is 26 + 1 = 27.
TEST(Conversions, AlphaToIntSkipsNonLettersAndValuesByTheFlag) {
  EXPECT_EQ(AlphaToInt("a-b", true), 28);
  EXPECT_EQ(AlphaToInt("1A 2A!", false), 27);
  EXPECT_EQ(AlphaToInt("", false), 0);
  EXPECT_EQ(AlphaToInt("-", true), 0);
  // The flag, not the letter's case, sets the origin: "a" against "A" is 33.
  EXPECT_EQ(AlphaToInt("a", false), 33);
  // This is 65 - 97 + 1 = -31, so a letter in the wrong case can make the result negative.
  EXPECT_EQ(AlphaToInt("A", true), 'A' - 'a' + 1);
  // Far too long for 64 bits: wraps without undefined behaviour.
  (void)AlphaToInt(std::string(100, 'Z'), false);
}

// Each part is what the larger ones leave over: 3723000 is 3600000 + 2*60000 + 3*1000.
// Milliseconds below a full second are dropped, so 3723999 gives the same parts.
TEST(Conversions, SplitMilliseconds) {
  struct Case {
    std::int64_t ms;
    std::int64_t h, m, s;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {999, 0, 0, 0},
      {59999, 0, 0, 59},
      {60000, 0, 1, 0},
      {3723000, 1, 2, 3},
      {3723999, 1, 2, 3},
      {172800000, 48, 0, 0},  // hours are not limited to 24
      {INT32_MAX, 596, 31, 23},
      {-61000, 0, -1, -1},  // division towards zero
      {10LL * 24 * 3600000 * 100, 24000, 0, 0},
  };
  for (const Case& c : cases) {
    const THourMinSec parts = SplitMilliseconds(c.ms);
    EXPECT_EQ(parts.Hours, c.h) << c.ms;
    EXPECT_EQ(parts.Minutes, c.m) << c.ms;
    EXPECT_EQ(parts.Seconds, c.s) << c.ms;
  }
}

// Output starts at the largest unit that is not zero, and only that unit takes a plural "s":
// "2mins, 30sec" but "45secs". Smaller units are then written even when zero, and an all-zero
// duration gives empty text.
TEST(Conversions, FormatDuration) {
  struct Case {
    std::int64_t h, m, s;
    const char* expected;
  };
  const Case cases[] = {
      {1, 5, 3, "1hr, 5min, 3sec"},
      {2, 0, 0, "2hrs, 0min, 0sec"},
      {1, 1, 1, "1hr, 1min, 1sec"},
      {0, 3, 1, "3mins, 1sec"},
      {0, 1, 0, "1min, 0sec"},
      {0, 2, 30, "2mins, 30sec"},
      {0, 0, 45, "45secs"},
      {0, 0, 1, "1sec"},
      {0, 0, 0, ""},
      {48, 0, 5, "48hrs, 0min, 5sec"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDuration(c.h, c.m, c.s), c.expected) << c.h << " " << c.m << " " << c.s;
  }
}

TEST(Conversions, ParseDateTimeText) {
  // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // before the cases run.
  ZoneGuard zone("UTC0");
  struct Case {
    const char* text;
    const char* expected;  // "" for no date
  };
  const Case cases[] = {
      {"2024-01-01 12:00:00", "2024-01-01 12:00:00"},
      {"2024:03:05 07:08:09", "2024-03-05 07:08:09"},  // EXIF form: separators not checked
      {"2024-03-05T07:08:09+02:00", "2024-03-05 07:08:09"},
      {"  2024-03-05 07:08:09\t\n", "2024-03-05 07:08:09"},
      {"utc2024-01-01 12:00:00", "2024-01-01 12:00:00"},  // the zone here is UTC
      {"UTC 2024-01-01 12:00:00", "2024-01-01 12:00:00"},
      {"2024-01-01 12:00:0", ""},  // 18 characters
      {"", ""},
      {"utc2024-01-01 12:00", ""},    // fields lost after the prefix
      {"   2024-01-01 12:00:0", ""},  // too short once trimmed
      {"2023-02-29 12:00:00", ""},
      {"2024-13-01 12:00:00", ""},
      {"2024-01-01 24:00:00", ""},
      {"2024-01-01 12:60:00", ""},
      {"0000-01-01 00:00:00", ""},
      {"2024-0a-01 12:00:00", ""},
      {"2024--1-01 12:00:00", ""},
      {"    :  :     :  :  ", ""},                     // blank EXIF date
      {"2024- 1- 5  9:05:03", "2024-01-05 09:05:03"},  // blank-padded fields
      {"1899-12-30 00:00:00", "1899-12-30 00:00:00"},
  };
  for (const Case& c : cases) {
    const TDateTime value = ParseDateTimeText(c.text);
    // "No date" is 0.0, which is also the value of 1899-12-30 00:00:00. The last row therefore
    // takes the other branch, although its value is 0.0 too.
    if (c.expected[0] == '\0') {
      EXPECT_EQ(value, 0.0) << c.text;
    } else {
      EXPECT_EQ(FormatDateTimeText(value), c.expected) << c.text;
    }
  }
  // The length is passed because construction from a plain C string would stop at the NUL. The
  // literal is split because "\012" would be read as a single octal escape, a newline.
  const std::string withNul(
      "2024-01-01\0"
      "12:00:00",
      19);
  EXPECT_EQ(FormatDateTimeText(ParseDateTimeText(withNul)), "2024-01-01 12:00:00");
}

TEST(Conversions, ParseUtcDateTimeTextUsesTheOffsetOfThatDate) {
  // In this notation the sign is reversed: "CET-1" is one hour ahead of UTC. Summer time adds
  // another hour, so the January and July texts must shift by different amounts whatever the
  // season of the test run.
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(FormatDateTimeText(ParseDateTimeText("utc2024-01-01 12:00:00")), "2024-01-01 13:00:00");
  EXPECT_EQ(FormatDateTimeText(ParseDateTimeText("utc2024-07-01 12:00:00")), "2024-07-01 14:00:00");
  // The added hour carries through day, month and year.
  EXPECT_EQ(FormatDateTimeText(ParseDateTimeText("UTC2024-12-31 23:30:00")), "2025-01-01 00:30:00");
  // Without the prefix the text is already local time.
  EXPECT_EQ(FormatDateTimeText(ParseDateTimeText("2024-07-01 12:00:00")), "2024-07-01 12:00:00");
}

TEST_F(ConversionsWithSettings, FormatDateTimeText) {
  EXPECT_EQ(FormatDateTimeText(kNullDate), "1899-12-30 00:00:00");
  TDateTime value = 0;
  // ASSERT stops the test here, since the texts below mean nothing if encoding failed. The 999
  // milliseconds must be cut off, not rounded up to second 11.
  ASSERT_TRUE(TryEncodeDateTime(987, 6, 7, 8, 9, 10, 999, value));
  EXPECT_EQ(FormatDateTimeText(value), "0987-06-07 08:09:10");
  EXPECT_EQ(FormatDisplayDateTime(value), "0987-06-07 08:09:10");
  // The setting is read at each call, so the same value now prints differently. Only the time part
  // follows it; the dashes of the date stay.
  UseSeparators('.', '.');
  EXPECT_EQ(FormatDateTimeText(value), "0987-06-07 08.09.10");
  EXPECT_EQ(FormatDisplayDateTime(value), "0987-06-07 08.09.10");
}

TEST(Conversions, StringsToArrayKeepsOrder) {
  // The order is deliberately unsorted and includes an empty line, so sorting or dropping blanks
  // would show.
  const std::vector<std::string> lines = {"b", "", "a"};
  EXPECT_EQ(StringsToArray(lines), lines);
  EXPECT_TRUE(StringsToArray({}).empty());
}

}  // namespace
}  // namespace brix
