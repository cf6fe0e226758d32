// The date and time tag handlers over a fixed batch start and fixed item
// dates: date+offset formats, the offset grammar, part styles with their
// English names, Unix timestamps (with daylight saving), metadata dates,
// durations, the empty values for missing dates and folders, and the errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/FormatSettings.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "support/TestEnv.h"
#include "tags/DateFormat.h"
#include "tags/DateTags.h"

namespace brix {
namespace {

using testing::ZoneGuard;

TDateTime Encode(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value)) << y << "-" << mo << "-" << d;
  return value;
}

// Shows a value down to the millisecond with default settings, so the offset tests do not depend
// on the program-wide locale. The minutes are written nn, and mm stands before the hour, so it
// stays the month.
std::string Text(TDateTime value) {
  return FormatUserDateTime("yyyy-mm-dd hh:nn:ss.zzz", value, TFormatSettings{});
}

// A run that started on Saturday 2024-03-09 at 14:05:07.
class DateTagsTest : public ::testing::Test {
 protected:
  // The four dates differ in year, hour, minute and second, so a handler that reads the wrong
  // source gives a visibly wrong part. The fixture is built anew for each test, so a test may
  // change run and item_ freely.
  void SetUp() override {
    run.StartTime = Encode(2024, 3, 9, 14, 5, 7);
    item_.SetNewCreatedDate(Encode(2023, 11, 5, 8, 9, 10));
    item_.SetNewModifiedDate(Encode(2022, 1, 2, 3, 4, 5));
    item_.MutableMeta().MutableMedia().MediaDate = Encode(2021, 12, 31, 23, 59, 58);
  }
  TRunContext run;
  TRenInfo item_;
};

struct TagCase {
  TTagHandler Handler;
  TTagParams Params;
  const char* Expected;
};

// Runs the rows in order against the same run and item. All failures report the same source line,
// so the message adds the row index and the parameters. The brackets keep empty ones visible: {"",
// "+1d"} prints as [][+1d].
void ExpectCases(TRunContext& run, const std::vector<TagCase>& cases, TRenInfo& item) {
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string params;
    for (const std::string& p : cases[i].Params) params += "[" + p + "]";
    EXPECT_EQ(cases[i].Handler(run, cases[i].Params, 0, item), cases[i].Expected)
        << "case " << i << " " << params;
  }
}

// The first parameter is always the format and the second the offset, so a lone "+1d" is a format:
// + and 1 are copied and d gives 9, hence "+19". A blank format means the tag's default. Offsets
// in a third parameter are ignored. The format is lower-cased before use, even inside quotes,
// which is why 'Quoted' comes out as "quoted".
TEST_F(DateTagsTest, BatchStartDateAndTimeWithFormatsAndOffsets) {
  ExpectCases(run,
              {
                  {TagDate, {}, "2024-03-09"},
                  {TagTime, {}, "14-05-07"},
                  {TagDate, {"YYYYMMDD"}, "20240309"},
                  {TagDate, {"  "}, "2024-03-09"},
                  // The colon split the format: "nn" is a second parameter, no offset.
                  {TagDate, {"dd.mm.yyyy hh", "nn"}, "09.03.2024 14"},
                  {TagDate, {"dd.mm.yyyy hh:nn"}, "09.03.2024 14:05"},
                  {TagDate, {"", "+1d"}, "2024-03-10"},
                  {TagDate, {" ", "-1m"}, "2024-02-09"},
                  {TagDate, {"+1d"}, "+19"},
                  {TagDate, {"yyyy", "+1y+2m"}, "2025"},
                  {TagDate, {"yyyy", "+1y2m"}, "2025"},
                  {TagDate, {"yyyy-mm", "-1y+6m"}, "2023-09"},
                  // Without a default unit a trailing number moves nothing.
                  {TagDate, {"", "+3"}, "2024-03-09"},
                  {TagDate, {"", "x+1d"}, "2024-03-09"},
                  {TagDate, {"", "nn", "+1d"}, "2024-03-09"},
                  {TagDate, {"yyyy-mm-dd hh", "+1d2h"}, "2024-03-10 14"},
                  {TagTime, {"", "+1d+2h"}, "16-05-07"},
                  {TagTime, {"'Quoted' HH"}, "quoted 14"},
              },
              item_);
}

// Here the first parameter may be a style or an offset, and a number without a unit counts in the
// tag's own unit. {"0", "+1d", "-3"} applies both offsets: 14:05 the next day, then three hours
// back, giving 11. For names, up to three x give the short form and four the long one, with the
// case taken from the letters. An unknown style gives an empty text. So does an explicitly empty
// first parameter for month and day, while hour and year take it as the default style.
TEST_F(DateTagsTest, BatchStartPartsWithStylesAndOffsets) {
  ExpectCases(run,
              {
                  {TagHour, {}, "14"},
                  {TagHour, {"+12"}, "02"},
                  {TagHour, {"0"}, "14"},
                  {TagHour, {"", "+1h"}, "15"},
                  {TagHour, {"0", "+1d", "-3"}, "11"},
                  {TagMin, {}, "05"},
                  {TagMin, {"0"}, "5"},
                  {TagMin, {"+60"}, "05"},
                  {TagSec, {}, "07"},
                  {TagSec, {"0"}, "7"},
                  {TagSec, {"+53"}, "00"},
                  {TagYear, {}, "2024"},
                  {TagYear, {"yy"}, "24"},
                  {TagYear, {"+1y"}, "2025"},
                  {TagYear, {"", "+1y"}, "2025"},
                  {TagYear, {"-1"}, "2023"},
                  {TagYear, {"yy", "+10m"}, "25"},
                  {TagMonth, {}, "03"},
                  {TagMonth, {"0"}, "3"},
                  {TagMonth, {"x"}, "Mar"},
                  {TagMonth, {"xxx"}, "mar"},
                  {TagMonth, {"XXXX"}, "MARCH"},
                  {TagMonth, {"xxxx"}, "march"},
                  {TagMonth, {"Xxxx"}, "March"},
                  {TagMonth, {"xXXX"}, "March"},
                  {TagMonth, {"mm"}, ""},
                  {TagMonth, {"000"}, ""},
                  {TagMonth, {"", "+1m"}, ""},
                  {TagMonth, {"+1"}, "04"},
                  {TagMonth, {"+10"}, "01"},
                  {TagDay, {}, "09"},
                  {TagDay, {"0"}, "9"},
                  {TagDay, {"Xxxx"}, "Saturday"},
                  {TagDay, {"XXX"}, "SAT"},
                  {TagDay, {"xx", "+1d"}, "sun"},
                  {TagDay, {"+1d"}, "10"},
                  {TagDay, {"+1"}, "10"},
                  {TagDay, {"", "+1d"}, ""},
              },
              item_);
}

// The fixture's hour, 14, has two digits and cannot show whether the zero is dropped, so this uses
// 9. The batch tags read run.StartTime, so an item without dates will do.
TEST_F(DateTagsTest, SingleDigitHourInTheMorning) {
  run.StartTime = Encode(2024, 3, 9, 9, 0);
  TRenInfo item;
  EXPECT_EQ(TagHour(run, {"0"}, 0, item), "9");
  EXPECT_EQ(TagHour(run, {}, 0, item), "09");
}

// The x styles of the part tags use a fixed English table, whereas TagDate passes its format to
// the formatter, which reads the program-wide settings.
TEST_F(DateTagsTest, EnglishNamesWhateverTheLocaleWhileFormatsUseIt) {
  TFormatSettings german;
  german.LongMonthNames[2] = "M\xC3\xA4rz";
  german.LongDayNames[6] = "Samstag";
  SetFormatSettingsForTesting(german);
  EXPECT_EQ(TagMonth(run, {"Xxxx"}, 0, item_), "March");
  EXPECT_EQ(TagDay(run, {"Xxxx"}, 0, item_), "Saturday");
  EXPECT_EQ(TagDate(run, {"dddd mmmm"}, 0, item_), "Samstag M\xC3\xA4rz");
}

// These functions count from 1, with Monday as day 1 and Sunday as day 7, unlike the name arrays
// in TFormatSettings, which count from 0 and start the week with Sunday. An index outside the
// range gives an empty string.
TEST(DateTagNames, EnglishNamesByIsoIndex) {
  EXPECT_EQ(GetLongDayName(1), "Monday");
  EXPECT_EQ(GetShortDayName(7), "Sun");
  EXPECT_EQ(GetLongMonthName(9), "September");
  EXPECT_EQ(GetShortMonthName(5), "May");
  for (int bad : {0, 8, -1}) {
    EXPECT_EQ(GetLongDayName(bad), "");
    EXPECT_EQ(GetShortDayName(bad), "");
  }
  for (int bad : {0, 13}) {
    EXPECT_EQ(GetLongMonthName(bad), "");
    EXPECT_EQ(GetShortMonthName(bad), "");
  }
}

// A group is a sign, digits and a unit letter, and it needs a sign to move anything. In "+1-1d"
// the digits on both sides of the second sign join to 11 and the minus wins, so 9 March goes back
// 11 days to 27 February. In "+h3" the h arrives while the number is still 0, so the group stays
// open with unit h, and the 3 then counts hours in spite of the default d.
TEST(DateOffset, GroupsSignsAndUnits) {
  const TDateTime start = Encode(2024, 3, 9, 14, 5, 7);
  // A DefaultUnit of 0 means there is none, so a trailing number without a letter is dropped.
  // Otherwise that unit applies when the text ends.
  struct Case {
    const char* Text;
    char DefaultUnit;
    const char* Expected;
  } cases[] = {
      {"+1d", 0, "2024-03-10 14:05:07.000"},
      {"+1d+2h", 0, "2024-03-10 16:05:07.000"},
      {"+1d2h", 0, "2024-03-10 14:05:07.000"},  // the second group has no sign
      {"-1y+6m", 0, "2023-09-09 14:05:07.000"},
      {"+3", 0, "2024-03-09 14:05:07.000"},
      {"+3", 'h', "2024-03-09 17:05:07.000"},
      {"3h", 0, "2024-03-09 14:05:07.000"},
      {"+90n", 0, "2024-03-09 15:35:07.000"},
      {"-30s", 0, "2024-03-09 14:04:37.000"},
      {"+1D", 0, "2024-03-09 14:05:07.000"},  // upper-case letters are skipped
      {"+1D", 'h', "2024-03-09 15:05:07.000"},
      {"+ 1 d", 0, "2024-03-10 14:05:07.000"},
      // A group with number 0 is kept, so the sign and unit carry on.
      {"+0d1", 0, "2024-03-10 14:05:07.000"},
      {"+h3", 'd', "2024-03-09 17:05:07.000"},
      // The last sign wins within a group.
      {"+1-1d", 0, "2024-02-27 14:05:07.000"},
      {"+1y-1y+1m", 0, "2024-04-09 14:05:07.000"},
      {"-15m", 0, "2022-12-09 14:05:07.000"},
      {"+10h", 0, "2024-03-10 00:05:07.000"},
      {"", 'd', "2024-03-09 14:05:07.000"},
      {"99999999999999999999999d", 0, "2024-03-09 14:05:07.000"},  // no sign: nothing moves
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Text(ApplyDateOffset(start, test.Text, test.DefaultUnit)), test.Expected) << test.Text;
  }
}

// Months and years are calendar steps, not fixed numbers of days. If the target month lacks the
// day, its last day is taken: 25 months before 31 May 2024 is April 2022, which ends on the 30th.
// The time of day is kept, down to the millisecond.
TEST(DateOffset, CalendarStepsClampToTheMonthsLastDay) {
  EXPECT_EQ(Text(ApplyDateOffset(Encode(2024, 1, 31, 10), "+1m", 0)), "2024-02-29 10:00:00.000");
  EXPECT_EQ(Text(ApplyDateOffset(Encode(2023, 1, 31, 10), "+1m", 0)), "2023-02-28 10:00:00.000");
  EXPECT_EQ(Text(ApplyDateOffset(Encode(2024, 2, 29), "+1y", 0)), "2025-02-28 00:00:00.000");
  EXPECT_EQ(Text(ApplyDateOffset(Encode(2024, 3, 31), "-1m", 0)), "2024-02-29 00:00:00.000");
  EXPECT_EQ(Text(ApplyDateOffset(Encode(2024, 5, 31, 1, 2, 3, 4), "-25m", 0)), "2022-04-30 01:02:03.004");
}

// In a negative TDateTime the whole part counts days backwards, but the fraction still counts
// forwards from midnight. Plain addition therefore goes wrong: -1.25 + 0.5 = -0.75 reads as 18:00
// on 30 December, a day late. The correct result is -1.75.
TEST(DateOffset, TimeStepsWorkOnTheTimeLineBefore1899) {
  // -1.25 is 1899-12-29 06:00: twelve hours later is 18:00 the same day.
  EXPECT_EQ(Text(ApplyDateOffset(-1.25, "+12h", 0)), "1899-12-29 18:00:00.000");
  // This crosses day 0 downwards. Plain subtraction would give about -0.04, which reads as 01:00
  // on 30 December, the starting time again.
  EXPECT_EQ(Text(ApplyDateOffset(Encode(1899, 12, 30, 1), "-2h", 0)), "1899-12-29 23:00:00.000");
  EXPECT_EQ(Text(ApplyDateOffset(Encode(1800, 6, 1, 12), "+36h", 0)), "1800-06-03 00:00:00.000");
}

// The calendar runs from year 1 to year 9999, and the first two texts land just outside it, on
// 10000 and 0. The longest numbers do not fit in 64 bits and must still throw instead of wrapping
// round to a plausible date.
TEST(DateOffset, ResultsOutsideTheCalendarThrow) {
  const TDateTime start = Encode(2024, 3, 9, 14, 5, 7);
  for (const char* text :
       {"+7976y", "-2024y", "+95833m", "+3000000d", "-800000d", "+99999999999999999999999d",
        "-99999999999999999999999999999s", "+300000000000s", "+99999999999y", "+999999999999999999999m"}) {
    EXPECT_THROW(ApplyDateOffset(start, text, 0), EDateRangeError) << text;
  }
  // The last years on either side still work, and so does a count of seconds far beyond 32 bits.
  EXPECT_EQ(Text(ApplyDateOffset(start, "+7975y", 0)), "9999-03-09 14:05:07.000");
  EXPECT_EQ(Text(ApplyDateOffset(start, "-2023y", 0)), "0001-03-09 14:05:07.000");
  EXPECT_EQ(Text(ApplyDateOffset(start, "+200000000000s", 0)), "8361-12-08 09:38:27.000");
}

// The handlers let both exceptions through instead of turning them into an empty text. The bare
// numbers show that the default unit is subject to the same range check.
TEST_F(DateTagsTest, TagErrorsThrow) {
  EXPECT_THROW(TagDate(run, {"dd a"}, 0, item_), EDateFormatError);
  EXPECT_THROW(TagTime(run, {"day"}, 0, item_), EDateFormatError);
  EXPECT_THROW(TagYear(run, {"+8000y"}, 0, item_), EDateRangeError);
  EXPECT_THROW(TagDate(run, {"", "-3000y"}, 0, item_), EDateRangeError);
  EXPECT_THROW(TagHour(run, {"+999999999999"}, 0, item_), EDateRangeError);
  EXPECT_THROW(TagUnixtimestamp(run, {"+99999999999999999999"}, 0, item_), EDateRangeError);
}

// The expected numbers take the dates as UTC. A bare number counts seconds, and both parameters
// can be offsets: "+1n" with "-1" moves 60 - 1 = 59 seconds, from 1709993107 to 1709993166. Dates
// before 1970 give negative numbers.
TEST_F(DateTagsTest, UnixTimestamps) {
  EXPECT_EQ(TagUnixtimestamp(run, {}, 0, item_), "1709993107");
  EXPECT_EQ(TagUnixtimestamp(run, {"+1"}, 0, item_), "1709993108");
  EXPECT_EQ(TagUnixtimestamp(run, {"+1n", "-1"}, 0, item_), "1709993166");
  EXPECT_EQ(TagUnixtimestampModified(run, {}, 0, item_), "1641092645");
  item_.SetNewCreatedDate(Encode(1960, 1, 1));
  EXPECT_EQ(TagUnixtimestampCreated(run, {}, 0, item_), "-315619200");
  // Milliseconds are dropped.
  run.StartTime = Encode(2024, 3, 9, 14, 5, 7, 999);
  EXPECT_EQ(TagUnixtimestamp(run, {}, 0, item_), "1709993107");
}

TEST_F(DateTagsTest, UnixTimestampsUseTheOffsetInForceAtThatDate) {
  // In this POSIX notation -1 means one hour east of UTC. Summer time runs from the last Sunday in
  // March to the last Sunday in October. Noon is therefore 10:00 UTC in July and 11:00 UTC in
  // January, and using one offset for both would put one result out by 3600 seconds.
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  run.StartTime = Encode(2024, 7, 1, 12);  // summer: UTC+2
  EXPECT_EQ(TagUnixtimestamp(run, {}, 0, item_), "1719828000");
  run.StartTime = Encode(2024, 1, 1, 12);  // winter: UTC+1
  EXPECT_EQ(TagUnixtimestamp(run, {}, 0, item_), "1704106800");
}

// Same parameter rules as the batch tags, on the item's own dates. Offsets move the whole date
// before the part is taken: January 2022 less one month is December 2021, so the month is 12.
TEST_F(DateTagsTest, CreatedAndModifiedDates) {
  ExpectCases(run,
              {
                  {TagDateCreated, {}, "2023-11-05"},
                  {TagTimeCreated, {}, "08-09-10"},
                  {TagDateCreated, {"yyyy", "+2m"}, "2024"},
                  {TagHourCreated, {}, "08"},
                  {TagHourCreated, {"0"}, "8"},
                  {TagMinCreated, {}, "09"},
                  {TagSecCreated, {}, "10"},
                  {TagYearCreated, {"yy"}, "23"},
                  {TagMonthCreated, {"Xxxx"}, "November"},
                  {TagDayCreated, {"xxx"}, "sun"},
                  {TagDateModified, {}, "2022-01-02"},
                  {TagTimeModified, {"hh.nn.ss"}, "03.04.05"},
                  {TagHourModified, {}, "03"},
                  {TagMinModified, {}, "04"},
                  {TagSecModified, {}, "05"},
                  {TagYearModified, {}, "2022"},
                  {TagMonthModified, {"", "-1m"}, ""},
                  {TagMonthModified, {"-1m"}, "12"},
                  {TagDayModified, {"XXXX"}, "SUNDAY"},
              },
              item_);
}

// The handlers read the item's new dates at the time of the call. One hour after 23:00 on 29
// February is 1 March, hence day 01.
TEST_F(DateTagsTest, TagsSeeDatesChangedEarlierInTheRun) {
  item_.SetNewModifiedDate(Encode(2020, 2, 29, 23, 0));
  EXPECT_EQ(TagDateModified(run, {}, 0, item_), "2020-02-29");
  EXPECT_EQ(TagDayModified(run, {"+1h"}, 0, item_), "01");
}

// Only the six modified part tags check IsFile. The modified date and timestamp tags, and the
// created parts, still answer for a folder.
TEST_F(DateTagsTest, FolderHidesTheModifiedPartsOnly) {
  item_.IsFile = false;
  for (TTagHandler handler :
       {TagHourModified, TagMinModified, TagSecModified, TagYearModified, TagMonthModified, TagDayModified}) {
    EXPECT_EQ(handler(run, {}, 0, item_), "");
  }
  EXPECT_EQ(TagYearCreated(run, {}, 0, item_), "2023");
  EXPECT_EQ(TagHourCreated(run, {}, 0, item_), "08");
  EXPECT_EQ(TagDateModified(run, {}, 0, item_), "2022-01-02");
  EXPECT_EQ(TagUnixtimestampModified(run, {}, 0, item_), "1641092645");
}

// Both 0 and -2 count as no date. The check comes before the offset, so "+1d" cannot turn a
// missing date into a real one. The batch start follows the same rule.
TEST_F(DateTagsTest, NullDatesGiveEmptyDateTexts) {
  item_.SetNewCreatedDate(0);
  item_.SetNewModifiedDate(-2);
  EXPECT_EQ(TagDateCreated(run, {}, 0, item_), "");
  EXPECT_EQ(TagTimeCreated(run, {"hh", "+1d"}, 0, item_), "");
  EXPECT_EQ(TagDateModified(run, {}, 0, item_), "");
  EXPECT_EQ(TagTimeModified(run, {}, 0, item_), "");
  run.StartTime = 0;
  EXPECT_EQ(TagDate(run, {}, 0, item_), "");
}

// The media date is two seconds before the new year, so "+1s" stays in 2021 and "+2s" reaches
// 2022. This shows that the offset is applied to the full date even when only the year is printed.
TEST_F(DateTagsTest, MediaDateParts) {
  ExpectCases(run,
              {
                  {TagImgYear, {}, "2021"},
                  {TagImgYear, {"", "+2s"}, "2022"},
                  {TagImgMonth, {"x"}, "Dec"},
                  {TagImgDay, {"Xxxx"}, "Friday"},
                  {TagImgHour, {}, "23"},
                  {TagImgMin, {"0"}, "59"},
                  {TagImgSec, {"+3"}, "01"},
                  {TagVideoDate, {}, "2021-12-31"},
                  {TagVideoTime, {}, "23-59-58"},
                  {TagVideoDate, {"yyyy", "+1s"}, "2021"},
                  {TagVideoDate, {"yyyy", "+2s"}, "2022"},
              },
              item_);
}

TEST_F(DateTagsTest, MissingMediaDateGivesEmptyValues) {
  const std::vector<TTagHandler> parts = {TagImgYear, TagImgMonth, TagImgDay,
                                          TagImgHour, TagImgMin,   TagImgSec};
  item_.MutableMeta().MutableMedia().MediaDate = 0;
  for (TTagHandler handler : parts) EXPECT_EQ(handler(run, {"+1d"}, 0, item_), "");
  EXPECT_EQ(TagVideoDate(run, {}, 0, item_), "");
  EXPECT_EQ(TagVideoTime(run, {}, 0, item_), "");
  // Below one day the parts are empty while the date tags still show it.
  item_.MutableMeta().MutableMedia().MediaDate = 0.5;
  for (TTagHandler handler : parts) EXPECT_EQ(handler(run, {}, 0, item_), "");
  EXPECT_EQ(TagVideoTime(run, {}, 0, item_), "12-00-00");
}

// The last argument is the default format, used when the first parameter is absent or empty. Text
// that cannot be read as a date, or that names month 13, gives an empty value and no exception.
TEST_F(DateTagsTest, MetadataDates) {
  const std::string stored = "2021-05-04 10:11:12";
  EXPECT_EQ(FormatTagMetadataDate({}, stored, "yyyy-mm-dd"), "2021-05-04");
  EXPECT_EQ(FormatTagMetadataDate({}, stored, "hh-nn-ss"), "10-11-12");
  EXPECT_EQ(FormatTagMetadataDate({"yyyy"}, stored, "yyyy-mm-dd"), "2021");
  EXPECT_EQ(FormatTagMetadataDate({"", "+1d"}, stored, "yyyy-mm-dd"), "2021-05-05");
  EXPECT_EQ(FormatTagMetadataDate({"yyyy"}, "", "yyyy-mm-dd"), "");
  EXPECT_EQ(FormatTagMetadataDate({"yyyy"}, "not a date, but long enough", "yyyy-mm-dd"), "");
  EXPECT_EQ(FormatTagMetadataDate({}, "2021:13:04 10:11:12", "yyyy-mm-dd"), "");
  // An item without such metadata gives empty values.
  for (TTagHandler handler : {TagImgDateoriginal, TagImgDatecreate, TagImgTimeoriginal, TagImgTimecreate}) {
    EXPECT_EQ(handler(run, {"yyyy"}, 0, item_), "");
  }
}

// The year is a plain number, not a date, so "+1" does not move it. Only "yy" changes the output,
// to the last two digits. A year of 0 is printed as 0, not left empty.
TEST_F(DateTagsTest, Id3Year) {
  item_.MutableMeta().MutableMedia().Id3Year = 1999;
  EXPECT_EQ(TagId3Year(run, {}, 0, item_), "1999");
  EXPECT_EQ(TagId3Year(run, {"yy"}, 0, item_), "99");
  EXPECT_EQ(TagId3Year(run, {"+1"}, 0, item_), "1999");
  EXPECT_EQ(TagId3Year(run, {"yyy"}, 0, item_), "1999");
  item_.MutableMeta().MutableMedia().Id3Year = 0;
  EXPECT_EQ(TagId3Year(run, {}, 0, item_), "0");
  // Not cut to 16 bits.
  item_.MutableMeta().MutableMedia().Id3Year = 70000;
  EXPECT_EQ(TagId3Year(run, {}, 0, item_), "70000");
}

// 3725 seconds are 3600 + 2 * 60 + 5. Once hours are shown, minutes and seconds follow even when
// they are 0, but a total of 0 gives no text. Hours are not wrapped into days: 2147483647 seconds
// are 596523 hours with 847 seconds left, which are 14 minutes and 7 seconds.
TEST(DateTagDuration, TextAndParts) {
  EXPECT_EQ(FormatTagDuration(3725), "1hr, 2min, 5sec");
  EXPECT_EQ(FormatTagDuration(45), "45secs");
  EXPECT_EQ(FormatTagDuration(0), "");
  EXPECT_EQ(FormatTagDurationPart(3725, 'h', {}), "01");
  EXPECT_EQ(FormatTagDurationPart(3725, 'n', {}), "02");
  EXPECT_EQ(FormatTagDurationPart(3725, 's', {}), "05");
  EXPECT_EQ(FormatTagDurationPart(3725, 'h', {"0"}), "1");
  EXPECT_EQ(FormatTagDurationPart(3725, 's', {"x"}), "5");
  // Beyond the 32-bit millisecond range and 16-bit hours.
  EXPECT_EQ(FormatTagDuration(90000000), "25000hrs, 0min, 0sec");
  EXPECT_EQ(FormatTagDurationPart(2147483647, 'h', {}), "596523");
  EXPECT_EQ(FormatTagDurationPart(2147483647, 'n', {}), "14");
  EXPECT_EQ(FormatTagDurationPart(2147483647, 's', {}), "07");
}

// Without metadata the text form is empty, but the part tags still print a zero in the requested
// style.
TEST_F(DateTagsTest, DurationTagsWithoutMetadata) {
  EXPECT_EQ(TagVideoDuration(run, {}, 0, item_), "");
  EXPECT_EQ(TagVideoHour(run, {}, 0, item_), "00");
  EXPECT_EQ(TagVideoMin(run, {"0"}, 0, item_), "0");
  EXPECT_EQ(TagVideoSec(run, {}, 0, item_), "00");
}

// The part tags must round just as the formatter does, or TagSec would show 06 beside a TagTime of
// 14-05-07. Rounding has to hold after an offset too, where the value is a hair below 08.
TEST_F(DateTagsTest, DecodingRoundsSoSecondsNeverDropOne) {
  run.StartTime = Encode(2024, 3, 9, 14, 5, 7) - 1e-10;
  EXPECT_EQ(TagTime(run, {}, 0, item_), "14-05-07");
  EXPECT_EQ(TagSec(run, {}, 0, item_), "07");
  EXPECT_EQ(TagSec(run, {"+1"}, 0, item_), "08");
}

}  // namespace
}  // namespace brix
