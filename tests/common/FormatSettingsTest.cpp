// The user's format settings: the C locale's values, separators found in
// strftime patterns, formatting with the settings' names, and the default
// date-time display text of the batch header.
#include <gtest/gtest.h>

#include "common/FormatSettings.h"

namespace brix {
namespace {

// Checks the path from a locale name to a printed date: reading the settings, finding the
// separator in a pattern, formatting with a pattern, and the display text that joins date and
// time. FormatSeparatorOf and FormatWithPattern get what they need as arguments, so their tests
// stand alone. DateTimeToDisplayText takes no settings and follows the ones installed through
// SetFormatSettingsForTesting, so its default expectations come before the test installs others.
class FormatSettingsTest : public ::testing::Test {};

// A failed encoding is reported but does not stop the test, because a helper that returns a value
// cannot use the ASSERT macros.
TDateTime Encode(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
  return value;
}

TEST_F(FormatSettingsTest, DefaultsAreTheCLocaleValues) {
  const TFormatSettings defaults;
  EXPECT_EQ(ReadFormatSettings("C"), defaults);
  EXPECT_EQ(ReadFormatSettings("POSIX"), defaults);
  // A locale that is not installed falls back to the same values.
  EXPECT_EQ(ReadFormatSettings("xx_NOWHERE.UTF-8"), defaults);
  // Tests run with LC_ALL=C.
  EXPECT_EQ(FormatSettings(), defaults);
  EXPECT_EQ(defaults.DecimalSeparator, '.');
  EXPECT_EQ(defaults.DateSeparator, '/');
  EXPECT_EQ(defaults.TimeSeparator, ':');
  // Both name arrays count from 0, and the week starts on Sunday, so index 8 is the ninth month.
  EXPECT_EQ(defaults.LongMonthNames[8], "September");
  EXPECT_EQ(defaults.ShortDayNames[0], "Sun");
}

TEST_F(FormatSettingsTest, TestSettingsHoldUntilReset) {
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  SetFormatSettingsForTesting(comma);
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  // The second read catches settings that would last for one call only.
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  ResetFormatSettings();
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
}

TEST(FormatSettings, SeparatorOfPattern) {
  struct Case {
    const char* pattern;
    char fallback;
    char expected;
  };
  // A '?' fallback occurs in none of the patterns, so getting it back proves that no separator was
  // found. In "%Y. %m. %d." the text between two fields is ". ", and its punctuation counts, not
  // the space. A letter, a multi-byte character or an escaped percent sign between fields gives
  // the fallback.
  const Case cases[] = {
      {"%m/%d/%y", '?', '/'},
      {"%d.%m.%Y", '?', '.'},
      {"%Y-%m-%d", '?', '-'},
      {"%D", '?', '/'},
      {"%F", '?', '-'},
      {"%T", '?', ':'},
      {"%H.%M.%S", '?', '.'},
      {"%I:%M:%S %p", '?', ':'},
      {"%r", '?', ':'},
      {"%Y. %m. %d.", '?', '.'},
      {"%Od/%Om/%EY", '?', '/'},
      {"%e-%b-%Y", '?', '-'},
      // Punctuation before the first field or after the last is no separator.
      {"(%d)", '?', '?'},
      {"%Hh%M", ':', ':'},
      {"%Y\xe5\xb9\xb4%m", '/', '/'},
      {"%d%%%m", '?', '?'},
      {"", '/', '/'},
      {"%", ':', ':'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSeparatorOf(c.pattern, c.fallback), c.expected) << c.pattern;
  }
}

TEST(FormatSettings, FormatWithPattern) {
  // Names not set here keep their defaults, which is why "%b" still gives "Mar" although the long
  // name is replaced.
  TFormatSettings s;
  s.LongMonthNames[2] = "M\xc3\xa4rz";
  s.ShortDayNames[2] = "Di";
  s.TimePMString = "PM";
  const TDateTime value = Encode(2024, 3, 5, 14, 7, 9);  // a Tuesday
  struct Case {
    const char* pattern;
    const char* expected;
  };
  // The day of the year is 31 + 29 + 5 = 65, as 2024 is a leap year. "%P" is the lower-case form
  // of TimePMString.
  const Case cases[] = {
      {"%m/%d/%y", "03/05/24"},
      {"%d.%m.%Y", "05.03.2024"},
      {"%e. %B %Y", " 5. M\xc3\xa4rz 2024"},
      {"%-d.%-m.%Y", "5.3.2024"},
      {"%a %b %C", "Di Mar 20"},
      {"%T", "14:07:09"},
      {"%r", "02:07:09 PM"},
      {"%l:%M %P", " 2:07 pm"},
      {"%R|%F|%D", "14:07|2024-03-05|03/05/24"},
      {"%j %u %w", "065 2 2"},
      {"%Ey %Od", "24 05"},
      {"100%% %Q", "100% %Q"},  // unknown conversions stay as written
      {"%", "%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatWithPattern(c.pattern, value, s), c.expected) << c.pattern;
  }
}

TEST_F(FormatSettingsTest, DisplayTextLeavesOutMidnight) {
  EXPECT_EQ(DateTimeToDisplayText(Encode(2024, 3, 5, 14, 7, 9)), "03/05/24 14:07:09");
  EXPECT_EQ(DateTimeToDisplayText(Encode(2024, 3, 5)), "03/05/24");
  // One millisecond past midnight already brings the time back, though it prints as zeros: the
  // value decides, not the text.
  EXPECT_EQ(DateTimeToDisplayText(Encode(2024, 3, 5, 0, 0, 0, 1)), "03/05/24 00:00:00");
  TFormatSettings german;
  german.ShortDateFormat = "%d.%m.%Y";
  german.LongTimeFormat = "%T";
  SetFormatSettingsForTesting(german);
  EXPECT_EQ(DateTimeToDisplayText(Encode(2024, 3, 5, 14, 7, 9)), "05.03.2024 14:07:09");
}

}  // namespace
}  // namespace brix
