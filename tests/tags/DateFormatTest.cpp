// The date-time formatter of the date tags: every format letter over a fixed
// date, the minute-after-hour rule, half-day patterns, quoting, the stray "a",
// the locale's names and separators, and the 255-byte cap on UTF-8 text.
#include <gtest/gtest.h>

#include <string>

#include "common/FormatSettings.h"
#include "support/ExpectThrow.h"
#include "tags/DateFormat.h"

namespace brix {
namespace {

// A rejected date is recorded as a failure, but the function still returns value. kAfternoon calls
// this during static initialisation, before main, so it must not rely on anything a test sets up.
TDateTime Encode(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
  return value;
}

// A Saturday afternoon with milliseconds.
const TDateTime kAfternoon = Encode(2024, 3, 9, 14, 5, 7, 89);

struct FormatCase {
  const char* Format;
  const char* Expected;
};

// The length of a run of letters picks the form; six m still give the long name. Day, month,
// minute and second of kAfternoon are different single digits, so a lost zero or a mixed-up field
// shows.
TEST(DateFormat, EveryLetterInTheCLocale) {
  const TFormatSettings c;
  const FormatCase cases[] = {
      {"yyyy-mm-dd", "2024-03-09"},
      {"YYYY-MM-DD", "2024-03-09"},
      {"y", "24"},
      {"yy", "24"},
      {"yyy", "2024"},
      {"m", "3"},
      {"mm", "03"},
      {"mmm", "Mar"},
      {"mmmm", "March"},
      {"mmmmmm", "March"},
      {"d", "9"},
      {"dd", "09"},
      {"ddd", "Sat"},
      {"dddd", "Saturday"},
      {"ddddd", "03/09/24"},
      {"dddddd", "Saturday 9 March 2024"},
      {"h", "14"},
      {"hh", "14"},
      {"n", "5"},
      {"nn", "05"},
      {"s", "7"},
      {"ss", "07"},
      {"z", "89"},
      {"zz", "089"},
      {"zzz", "089"},
      {"t", "14:05"},
      {"tt", "14:05:07"},
      {"c", "03/09/24 14:05:07"},
      {"yyyy/mm/dd hh:nn:ss", "2024/03/09 14:05:07"},
      // Letters without a meaning and other characters stand for themselves.
      {"+1d", "+19"},
      {"x#_\xC3\xA9 q", "x#_\xC3\xA9 q"},
      {"efg", "efg"},
  };
  for (const FormatCase& test : cases) {
    EXPECT_EQ(FormatUserDateTime(test.Format, kAfternoon, c), test.Expected) << test.Format;
  }
}

// An m run is the minute when an hour came before it with a colon, hyphen, dot, quoted text or
// nothing between; a space or an x breaks the link. The rule only looks back, so "mm hh" starts
// with the month. In "hh:mm:mm" the first mm uses up the link and the second is the month, 03.
TEST(DateFormat, MAfterAnHourIsTheMinute) {
  const TFormatSettings c;
  const FormatCase cases[] = {
      {"hh:mm", "14:05"},       {"hh-mm", "14-05"}, {"hh.mm", "14.05"},   {"hhmm", "1405"},
      {"h:m", "14:5"},          {"hh mm", "14 03"}, {"hh'h'mm", "14h05"}, {"mm hh", "03 14"},
      {"hh:mm:mm", "14:05:03"}, {"hhxmm", "14x03"},
  };
  for (const FormatCase& test : cases) {
    EXPECT_EQ(FormatUserDateTime(test.Format, kAfternoon, c), test.Expected) << test.Format;
  }
}

// Hour 14 becomes 14 - 12 = 2 and hour 0 becomes 12. The slash patterns come out in the case they
// are typed in, while ampm takes its text from the settings.
TEST(DateFormat, HalfDayPatternsSwitchToTheTwelveHourClock) {
  const TFormatSettings c;
  const TDateTime morning = Encode(2024, 3, 9, 9, 30);
  const TDateTime midnight = Encode(2024, 3, 9, 0, 15);
  struct Case {
    TDateTime Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {kAfternoon, "hh am/pm", "02 pm"},
      {kAfternoon, "h AM/PM", "2 PM"},
      {kAfternoon, "h a/p", "2 p"},
      {kAfternoon, "hh ampm", "02 PM"},
      {morning, "hh:nn am/pm", "09:30 am"},
      {morning, "h A/P", "9 A"},
      {morning, "h ampm", "9 AM"},
      {midnight, "h am/pm", "12 am"},
      {midnight, "hh", "00"},
      {morning, "h", "9"},
      {morning, "hh", "09"},
      // The pattern anywhere switches every hour letter.
      {kAfternoon, "hh 'at' am/pm", "02 at pm"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(FormatUserDateTime(test.Format, test.Value, c), test.Expected) << test.Format;
  }
}

// Quotes also shield letters that would be refused: a bare "day" throws. Only the same kind of
// quote closes the text, so the apostrophe in "it's" survives.
TEST(DateFormat, QuotedTextIsCopiedWithoutItsQuotes) {
  const TFormatSettings c;
  EXPECT_EQ(FormatUserDateTime("'day' d", kAfternoon, c), "day 9");
  EXPECT_EQ(FormatUserDateTime("\"at\" hh", kAfternoon, c), "at 14");
  EXPECT_EQ(FormatUserDateTime("\"it's\"", kAfternoon, c), "it's");
  EXPECT_EQ(FormatUserDateTime("yyyy'/a:", kAfternoon, c), "2024/a:");  // unterminated: to the end
}

// Other letters without a meaning are copied, but an a must begin a complete half-day pattern, so
// "am" and "a/" throw too.
TEST(DateFormat, StrayAIsRefused) {
  const TFormatSettings c;
  for (const char* format : {"a", "dd a", "day", "am", "a/", "yyyy_today"}) {
    EXPECT_THROW_MSG(FormatUserDateTime(format, kAfternoon, c), EDateFormatError,
                     "Illegal character in format string")
        << format;
  }
}

TEST(DateFormat, MidnightLeavesTheTimeOutOfC) {
  EXPECT_EQ(FormatUserDateTime("c", Encode(2024, 3, 9), TFormatSettings{}), "03/09/24");
}

// In a format, / and : are placeholders for the locale's separators, which is how "dd/mm/yyyy"
// gives 09.03.2024.
TEST(DateFormat, NamesAndSeparatorsComeFromTheLocale) {
  TFormatSettings german;
  german.DateSeparator = '.';
  german.TimeSeparator = '.';
  german.ShortDateFormat = "%d.%m.%Y";
  german.LongTimeFormat = "%H.%M.%S";
  // Month names are indexed from 0, so 2 is March. Day names start with Sunday at 0, so 6 is
  // Saturday.
  german.LongMonthNames[2] = "M\xC3\xA4rz";
  german.ShortMonthNames[2] = "M\xC3\xA4r";
  german.LongDayNames[6] = "Samstag";
  german.ShortDayNames[6] = "Sa";
  german.TimeAMString = "vorm.";
  german.TimePMString = "nachm.";
  const FormatCase cases[] = {
      {"dddd d mmmm yyyy", "Samstag 9 M\xC3\xA4rz 2024"},
      {"ddd mmm", "Sa M\xC3\xA4r"},
      {"dd/mm/yyyy hh:nn", "09.03.2024 14.05"},
      {"ddddd", "09.03.2024"},
      {"t", "14.05"},
      {"c", "09.03.2024 14.05.07"},
      {"h ampm", "2 nachm."},
  };
  for (const FormatCase& test : cases) {
    EXPECT_EQ(FormatUserDateTime(test.Format, kAfternoon, german), test.Expected) << test.Format;
  }

  // The two-argument form reads the program-wide settings.
  SetFormatSettingsForTesting(german);
  EXPECT_EQ(FormatUserDateTime("mmmm yyyy/mm", kAfternoon), "M\xC3\xA4rz 2024.03");
  // The settings are shared by the whole process, so they are put back before the test ends.
  ResetFormatSettings();
  EXPECT_EQ(FormatUserDateTime("mmmm yyyy/mm", kAfternoon), "March 2024/03");
}

// The short time has no setting of its own here: t is the long time format without its seconds.
// That must also work for %T, where no separate %S can be removed.
TEST(DateFormat, TwelveHourLocaleGivesTwelveHourShortTime) {
  TFormatSettings s;
  s.LongTimeFormat = "%I:%M:%S %p";
  EXPECT_EQ(FormatUserDateTime("t", kAfternoon, s), "02:05 PM");
  EXPECT_EQ(FormatUserDateTime("tt", kAfternoon, s), "02:05:07 PM");
  s.LongTimeFormat = "%T";
  EXPECT_EQ(FormatUserDateTime("t", kAfternoon, s), "14:05");
}

TEST(DateFormat, ResultIsCappedAt255BytesOnACharacterBoundary) {
  const TFormatSettings c;
  EXPECT_EQ(FormatUserDateTime(std::string(300, 'x'), kAfternoon, c), std::string(255, 'x'));
  // 200 two-byte characters: the 128th would end at byte 256, so 127 stay.
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  const std::string capped = FormatUserDateTime(accents, kAfternoon, c);
  EXPECT_EQ(capped.size(), 254u);
  EXPECT_EQ(capped, accents.substr(0, 254));
  // Field output counts too: 60 groups of "2024-" would make 300 bytes.
  std::string fields;
  // Each group is 7 bytes of format but 5 of output. The cap applies to the output, which stops
  // after 255 / 5 = 51 groups.
  for (int i = 0; i < 60; ++i) fields += "yyyy'-'";
  const std::string text = FormatUserDateTime(fields, kAfternoon, c);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 10), "2024-2024-");
}

// 1e-10 of a day is about 9 microseconds, far less than half a millisecond, so rounding restores
// the full second where truncation would give 06.999.
TEST(DateFormat, DecodingRoundsToTheNearestMillisecond) {
  // A hair below 14:05:07 must not show 14:05:06.
  const TDateTime value = Encode(2024, 3, 9, 14, 5, 7) - 1e-10;
  EXPECT_EQ(FormatUserDateTime("hh:nn:ss.zzz", value, TFormatSettings{}), "14:05:07.000");
}

}  // namespace
}  // namespace brix
