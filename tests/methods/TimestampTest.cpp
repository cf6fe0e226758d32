// The timestamp method: one table of cases per change kind, each run from the
// JSON and the key/value form on items with known dates, checking the three
// new dates, the status and the message; wall-clock steps across clock
// changes in a fixed zone; the metadata date text; the targets parser and
// the stored forms.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_Timestamp.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using json = nlohmann::json;

constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The dates every item has unless a case gives its own: each field differs,
// so a date taken from the wrong place shows.
constexpr const char* kCreated = "2020-01-02 03:04:05.006";
constexpr const char* kAccessed = "2021-02-03 04:05:06.007";
constexpr const char* kModified = "2022-03-04 05:06:07.008";
// The start of the batch that the run publishes.
constexpr const char* kBatchStart = "2024-06-01 08:00:00.000";

TDateTime Date(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms), 7) << text;
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value)) << text;
  return value;
}

std::string Text(TDateTime value) {
  const TDateTimeFields f = DecodeDateTime(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.Year, f.Month, f.Day, f.Hour,
                f.Minute, f.Second, f.Millisecond);
  return buffer;
}

using TDates = std::array<std::string, 3>;  // created, accessed, modified

// One item: its full old path and dates before the method, and the new dates
// (created, accessed, modified), status and message after it.
struct TStampItem {
  std::string Path;
  TDates New = {kCreated, kAccessed, kModified};
  std::int32_t Status = 100;
  std::string Message{};
  TDates Old = {kCreated, kAccessed, kModified};
  bool Folder = false;
  std::int32_t StatusBefore = 100;
  std::string MediaDate{};  // none when empty
  bool Checked = true;
};

struct TStampCase {
  std::string Settings;
  std::vector<TStampItem> Items;
};

void ExpectItems(TBatchMethod& method, const std::vector<TStampItem>& cases, const std::string& label) {
  TRunContext run;
  run.StartTime = Date(kBatchStart);
  std::vector<std::unique_ptr<TRenInfo>> items;
  TRenInfoList list;
  for (const TStampItem& c : cases) {
    auto item = std::make_unique<TRenInfo>(c.Path, !c.Folder);
    item->NewName = std::string(item->Name()) + std::string(item->Extension());
    item->SetCreatedDate(Date(c.Old[0]));
    item->SetAccessedDate(Date(c.Old[1]));
    item->SetModifiedDate(Date(c.Old[2]));
    item->ErrorCode = static_cast<TStatus>(c.StatusBefore);
    item->Checked = c.Checked;
    if (!c.MediaDate.empty()) item->MutableMeta().MutableMedia().MediaDate = Date(c.MediaDate);
    list.push_back(item.get());
    items.push_back(std::move(item));
  }
  run.ItemCount = static_cast<std::int64_t>(list.size());
  method.ApplyIfActive(run, list);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TRenInfo& item = *items[i];
    const TStampItem& c = cases[i];
    const std::string where = label + ", item \"" + c.Path + "\"";
    EXPECT_EQ(Text(item.NewCreatedDate()), c.New[0]) << where;
    EXPECT_EQ(Text(item.NewAccessedDate()), c.New[1]) << where;
    EXPECT_EQ(Text(item.NewModifiedDate()), c.New[2]) << where;
    EXPECT_EQ(StatusNumber(item.ErrorCode), c.Status) << where;
    EXPECT_EQ(item.ErrorMessage, c.Message) << where;
    // The method never renames.
    EXPECT_EQ(item.NewName, std::string(item.Name()) + std::string(item.Extension())) << where;
  }
}

// Every case from the JSON form and from the same settings as key/value
// text (which has no "metadatafield": the cases that name one expect what
// both forms give).
void ExpectStampCases(const std::vector<TStampCase>& cases) {
  for (const TStampCase& c : cases) {
    const json settings = json::parse(c.Settings);
    TBatchMethodTimestamp fromJson;
    fromJson.LoadFromJSON(settings);
    ExpectItems(fromJson, c.Items, "from JSON " + c.Settings);
    const std::string text = testing::KeyValueText("timestamp", settings);
    TBatchMethodTimestamp fromText;
    fromText.LoadFromText(text);
    ExpectItems(fromText, c.Items, "from key/value text " + text);
  }
}

using Timestamp = testing::MethodTest;

TEST_F(Timestamp, DatesFromTheItemTheMediaDateAndTheBatchStart) {
  const std::vector<TStampCase> cases = {
      {R"({"applyto": "created,accessed,modified", "change": "modified"})",
       {{"/photos/a.jpg", {kModified, kModified, kModified}}}},
      {R"({"applyto": "Modified", "change": "CREATED"})",
       {{"/photos/a.jpg", {kCreated, kAccessed, kCreated}}}},
      {R"({"applyto": "created", "change": "accessed"})",
       {{"/photos/a.jpg", {kAccessed, kAccessed, kModified}},
        {.Path = "/photos/trip", .New = {kAccessed, kAccessed, kModified}, .Folder = true}}},
      // The same start time for every item.
      {R"({"applyto": "created, modified", "change": "now"})",
       {{"/photos/a.jpg", {kBatchStart, kAccessed, kBatchStart}},
        {"/photos/b.jpg", {kBatchStart, kAccessed, kBatchStart}}}},
      // Without a media date the date stays as it is.
      {R"({"applyto": "modified", "change": "image"})",
       {{.Path = "/photos/a.jpg",
         .New = {kCreated, kAccessed, "2019-05-06 07:08:09.000"},
         .MediaDate = "2019-05-06 07:08:09.000"},
        {"/photos/b.jpg", {kCreated, kAccessed, kModified}}}},
      // No metadata value (and no field at all in the key/value form).
      {R"({"applyto": "modified", "change": "metadata", "metadatafield": "datetimeoriginal"})",
       {{"/photos/a.jpg", {kCreated, kAccessed, kModified}}}},
      {R"({"applyto": "modified", "change": "metadata"})",
       {{"/photos/a.jpg", {kCreated, kAccessed, kModified}}}},
      // No targets: nothing changes.
      {R"({"applyto": "", "change": "now"})", {{"/photos/a.jpg", {kCreated, kAccessed, kModified}}}},
      // An earlier failure stays, and its dates are still computed; an
      // unchecked item gets none.
      {R"({"applyto": "modified", "change": "now"})",
       {{.Path = "/photos/a.jpg",
         .New = {kCreated, kAccessed, kBatchStart},
         .Status = 116,
         .StatusBefore = 116},
        {.Path = "/photos/b.jpg", .New = {kCreated, kAccessed, kModified}, .Checked = false}}},
  };
  ExpectStampCases(cases);
}

TEST_F(Timestamp, AbsoluteDates) {
  const std::vector<TStampCase> cases = {
      {R"({"applyto": "modified", "change": "absolute", "year": 2024, "month": 2, "day": 29, "hour": 23,
           "minute": 59, "second": 58})",
       {{"/photos/a.jpg", {kCreated, kAccessed, "2024-02-29 23:59:58.000"}}}},
      // An empty change is absolute; numbers not given are 0.
      {R"({"applyto": "created,accessed", "change": "", "year": 9999, "month": 12, "day": 31})",
       {{"/photos/a.jpg", {"9999-12-31 00:00:00.000", "9999-12-31 00:00:00.000", kModified}}}},
      {R"({"applyto": "modified", "change": "Absolute", "year": 1, "month": 1, "day": 1})",
       {{"/photos/a.jpg", {kCreated, kAccessed, "0001-01-01 00:00:00.000"}}}},
      // No valid date: every item still at 100 gets 114 without a message
      // and no date changes; items with another status keep it.
      {R"({"applyto": "modified", "year": 2024, "month": 13, "day": 1})",
       {{"/photos/a.jpg", {kCreated, kAccessed, kModified}, 114},
        {.Path = "/photos/b.jpg", .Status = 116, .StatusBefore = 116},
        {.Path = "/photos/c.jpg", .Status = 122, .StatusBefore = 122},
        {.Path = "/photos/d.jpg", .Status = 114, .Checked = false}}},
      {R"({"applyto": "modified", "year": 2024, "month": 2, "day": 30})",
       {{.Path = "/photos/a.jpg", .Status = 114}}},
      {R"({"applyto": "modified", "year": 2024, "month": 1, "day": 0})",
       {{.Path = "/photos/a.jpg", .Status = 114}}},
      {R"({"applyto": "modified", "year": 2024, "month": 1, "day": 1, "hour": 24})",
       {{.Path = "/photos/a.jpg", .Status = 114}}},
      {R"({"applyto": "modified", "year": 2024, "month": 1, "day": 1, "second": -1})",
       {{.Path = "/photos/a.jpg", .Status = 114}}},
      {R"({"applyto": "modified", "year": 0, "month": 1, "day": 1})",
       {{.Path = "/photos/a.jpg", .Status = 114}}},
      // Even with no targets at all.
      {R"({"applyto": "", "year": 2024, "month": 13, "day": 1})", {{.Path = "/photos/a.jpg", .Status = 114}}},
      // A number past 16 bits is no date, not the date it wraps to
      // (67560 = 2024 + 65536, 65537 = 1 + 65536).
      {R"({"applyto": "modified", "year": 67560, "month": 3, "day": 1})",
       {{.Path = "/photos/a.jpg", .Status = 114}}},
      {R"({"applyto": "modified", "year": 2024, "month": 65537, "day": 1})",
       {{.Path = "/photos/a.jpg", .Status = 114}}},
      {R"({"applyto": "modified", "year": 2024, "month": 3, "day": 1, "minute": 65536})",
       {{.Path = "/photos/a.jpg", .Status = 114}}},
  };
  ExpectStampCases(cases);
}

TEST_F(Timestamp, RelativeSteps) {
  const TDates leapDay = {"2024-02-29 12:30:45.250", "2024-01-31 00:00:00.000", "2024-03-31 23:59:59.999"};
  const std::vector<TStampCase> cases = {
      // A day the target month lacks becomes its last day; the time stays.
      {R"({"applyto": "created", "change": "relative", "year": 1})",
       {{.Path = "/photos/a.jpg",
         .New = {"2025-02-28 12:30:45.250", leapDay[1], leapDay[2]},
         .Old = leapDay}}},
      // Years, then months: 2025-02-28 + 1 month.
      {R"({"applyto": "created", "change": "relative", "year": 1, "month": 1})",
       {{.Path = "/photos/a.jpg",
         .New = {"2025-03-28 12:30:45.250", leapDay[1], leapDay[2]},
         .Old = leapDay}}},
      // Months, then days: 2024-02-29 + 1 day (days first would give 04-01).
      {R"({"applyto": "accessed", "change": "relative", "month": 1, "day": 1})",
       {{.Path = "/photos/a.jpg",
         .New = {leapDay[0], "2024-03-01 00:00:00.000", leapDay[2]},
         .Old = leapDay}}},
      {R"({"applyto": "modified", "change": "relative", "month": -1})",
       {{.Path = "/photos/a.jpg",
         .New = {leapDay[0], leapDay[1], "2024-02-29 23:59:59.999"},
         .Old = leapDay}}},
      // Spans in whole milliseconds.
      {R"({"applyto": "modified", "change": "relative", "second": 1})",
       {{.Path = "/photos/a.jpg",
         .New = {leapDay[0], leapDay[1], "2024-04-01 00:00:00.999"},
         .Old = leapDay}}},
      {R"({"applyto": "created,accessed,modified", "change": "relative", "day": -1, "hour": 25, "minute": -61,
           "second": 3600})",
       {{"/photos/a.jpg",
         {"2020-01-02 04:03:05.006", "2021-02-03 05:04:06.007", "2022-03-04 06:05:07.008"}}}},
      {R"({"applyto": "modified", "change": "relative", "second": 2147483647})",
       {{"/photos/a.jpg", {kCreated, kAccessed, "2090-03-22 08:20:14.008"}}}},
      {R"({"applyto": "modified", "change": "relative", "year": -2021})",
       {{"/photos/a.jpg", {kCreated, kAccessed, "0001-03-04 05:06:07.008"}}}},
      // A step out of the years 1 to 9999 fails that item only: 114, no
      // message, the date kept; the next item is computed as usual.
      {R"({"applyto": "created,modified", "change": "relative", "year": 7979})",
       {{"/photos/a.jpg", {"9999-01-02 03:04:05.006", kAccessed, kModified}, 114},
        {.Path = "/photos/b.jpg",
         .New = {"9999-01-02 03:04:05.006", kAccessed, "9999-03-04 05:06:07.008"},
         .Old = {kCreated, kAccessed, "2020-03-04 05:06:07.008"}}}},
      {R"({"applyto": "modified", "change": "relative", "year": -2022})",
       {{"/photos/a.jpg", {kCreated, kAccessed, kModified}, 114}}},
      // Each step is checked: out of range after the years, back in after
      // the months, still fails.
      {R"({"applyto": "modified", "change": "relative", "year": 7978, "month": -24})",
       {{"/photos/a.jpg", {kCreated, kAccessed, kModified}, 114}}},
      {R"({"applyto": "modified", "change": "relative", "day": 2147483647})",
       {{"/photos/a.jpg", {kCreated, kAccessed, kModified}, 114}}},
      {R"({"applyto": "modified", "change": "relative", "year": -2147483648, "month": -2147483648})",
       {{"/photos/a.jpg", {kCreated, kAccessed, kModified}, 114}}},
      // A failure found here replaces an earlier one.
      {R"({"applyto": "modified", "change": "relative", "year": 9000})",
       {{.Path = "/photos/a.jpg", .Status = 114, .StatusBefore = 116}}},
  };
  ExpectStampCases(cases);
}

TEST_F(Timestamp, DatesReadFromTheFileName) {
  const std::vector<TStampCase> cases = {
      // The default pattern; the fields it lacks, and the milliseconds, stay.
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": ""})",
       {{"/photos/holiday 2023-7-4 beach.jpg", {kCreated, kAccessed, "2023-07-04 05:06:07.008"}}}},
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": "<Year><Month><Day>"})",
       {{"/photos/IMG_20240315_1200.jpg", {kCreated, kAccessed, "2024-03-15 05:06:07.008"}}}},
      {R"({"applyto": "created,modified", "change": "filenamepattern",
           "pattern": "<Hour>h<Min>m<Sec>s"})",
       {{"/photos/clip 7h05m9s.mp4", {"2020-01-02 07:05:09.006", kAccessed, "2022-03-04 07:05:09.008"}}}},
      // Letters match in any case; the last of two year tags counts.
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": "IMG_<Year>-<YEAR>"})",
       {{"/photos/img_1999-2001.jpg", {kCreated, kAccessed, "2001-03-04 05:06:07.008"}}}},
      // Text outside the tags matches itself only.
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": "<Year>.<Month>"})",
       {{"/photos/2024.05.jpg", {kCreated, kAccessed, "2024-05-04 05:06:07.008"}},
        {"/photos/2024x05.jpg", {kCreated, kAccessed, kModified}, 118}}},
      // "<Minute>" is no date tag: it matches the word.
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": "<Year> <Minute>"})",
       {{"/photos/2024 minute.jpg", {kCreated, kAccessed, "2024-03-04 05:06:07.008"}},
        {"/photos/2024 05.jpg", {kCreated, kAccessed, kModified}, 118}}},
      // Fields that form no date: 114 with the fields read.
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": "<Day>-<Month>-<Year>"})",
       {{"/photos/31-02-2024.jpg",
         {kCreated, kAccessed, kModified},
         114,
         "Invalid date: 2024-02-31 05:06:07"},
        {"/photos/00-1-0.jpg", {kCreated, kAccessed, kModified}, 114, "Invalid date: 0000-01-00 05:06:07"}}},
      // The extension is not read; a folder's whole name is.
      {R"({"applyto": "modified", "change": "filenamepattern"})",
       {{"/photos/shot.2024-05-06", {kCreated, kAccessed, kModified}, 118},
        {.Path = "/photos/trip.2024-05-06",
         .New = {kCreated, kAccessed, "2024-05-06 05:06:07.008"},
         .Folder = true}}},
      // Unbalanced tags: 116 on every item still at 100, no date read.
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": "<Year-<Month>"})",
       {{"/photos/2024-05.jpg", {kCreated, kAccessed, kModified}, 116},
        {.Path = "/photos/2025-05.jpg", .Status = 124, .StatusBefore = 124}}},
      // After a failure for the created date, the parse no longer matches:
      // the modified date (which would be 2022-02-04) keeps its value.
      {R"({"applyto": "created,modified", "change": "filenamepattern", "pattern": "<Month>"})",
       {{.Path = "/photos/2.jpg",
         .New = {"2020-01-30 03:04:05.006", kAccessed, kModified},
         .Status = 114,
         .Message = "Invalid date: 2020-02-30 03:04:05",
         .Old = {"2020-01-30 03:04:05.006", kAccessed, kModified}}}},
      // So does an item that failed before.
      {R"({"applyto": "modified", "change": "filenamepattern"})",
       {{.Path = "/photos/2024-05-06.jpg", .Status = 116, .StatusBefore = 116}}},
      // A tag nested in another stays a tag, expanded per item: the name
      // taken into the expression may make it invalid (117, no message).
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": "<<Name>>"})",
       {{"/photos/2024-05-06.jpg", {kCreated, kAccessed, kModified}},
        {"/photos/(2024.jpg", {kCreated, kAccessed, kModified}, 117}}},
      {R"({"applyto": "modified", "change": "filenamepattern", "pattern": "<Year>_<<ext>>"})",
       {{"/photos/2019_jpg.jpg", {kCreated, kAccessed, "2019-03-04 05:06:07.008"}},
        {"/photos/2019_png.jpg", {kCreated, kAccessed, kModified}, 118}}},
  };
  ExpectStampCases(cases);
}

TEST_F(Timestamp, DatesReadFromTheFolderName) {
  const std::vector<TStampCase> cases = {
      {R"({"applyto": "modified", "change": "dirnamepattern"})",
       {{"/photos/2023-07-04 trip/IMG_2001-01-01.jpg", {kCreated, kAccessed, "2023-07-04 05:06:07.008"}},
        {.Path = "/photos/2019-12-31/sub",
         .New = {kCreated, kAccessed, "2019-12-31 05:06:07.008"},
         .Folder = true},
        {"/2024-1-2/a.jpg", {kCreated, kAccessed, "2024-01-02 05:06:07.008"}},
        {"/photos/1999-01-01 x.jpg", {kCreated, kAccessed, kModified}, 118}}},
      {R"({"applyto": "accessed", "change": "DirNamePattern", "pattern": "<Day>.<Month>.<Year> <Hour>h"})",
       {{"/photos/31.12.1999 23h/a.jpg", {kCreated, "1999-12-31 23:05:06.007", kModified}},
        {"/photos/31.11.1999 23h/a.jpg",
         {kCreated, kAccessed, kModified},
         114,
         "Invalid date: 1999-11-31 23:05:06"}}},
  };
  ExpectStampCases(cases);
}

// Days and hours are wall-clock steps on local dates; the runner converts
// the result with the offset in force at that date, and a time that the
// clocks skip or pass twice converts the same way every time.
TEST_F(Timestamp, StepsAcrossClockChangesInAFixedZone) {
  TRunContext run;
  struct Case {
    const char* from;
    int day, hour;
    const char* to;
    std::int64_t written;  // the Unix time set on disk
  };
  const Case cases[] = {
      // Clocks go forward on 2024-03-31 at 02:00 (CET to CEST).
      {"2024-03-30 12:00:00.000", 1, 0, "2024-03-31 12:00:00.000", 1711879200},  // 10:00 UTC: 23 real hours
      {"2024-03-31 01:30:00.000", 0, 1, "2024-03-31 02:30:00.000", 1711848600},  // skipped: as 03:30 CEST
      {"2024-03-30 02:30:00.000", 1, 0, "2024-03-31 02:30:00.000", 1711848600},  // likewise
      {"2024-03-31 01:30:00.000", 0, 2, "2024-03-31 03:30:00.000", 1711848600},  // the same moment
      // Clocks go back on 2024-10-27 at 03:00 (CEST to CET): 02:00-02:59 twice.
      {"2024-10-26 02:30:00.000", 1, 0, "2024-10-27 02:30:00.000", 1729989000},   // the earlier 02:30
      {"2024-10-27 01:30:00.000", 0, 2, "2024-10-27 03:30:00.000", 1729996200},   // 3 real hours
      {"2024-10-27 12:00:00.000", -1, 0, "2024-10-26 12:00:00.000", 1729936800},  // 25 real hours back
  };
  testing::ZoneGuard zone(kCentralEurope);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " + " + std::to_string(c.day) + "d " + std::to_string(c.hour) + "h");
    TBatchMethodTimestamp method;
    method.Targets = TargetBit(TTimestampTarget::Modified);
    method.Change = TTimestampChange::Relative;
    method.Day = c.day;
    method.Hour = c.hour;
    TRenInfo item("/photos/a.jpg", true);
    item.SetModifiedDate(Date(c.from));
    TRenInfoList items{&item};
    method.ApplyIfActive(run, items);
    EXPECT_EQ(StatusNumber(item.ErrorCode), 100);
    EXPECT_EQ(Text(item.NewModifiedDate()), c.to);
    EXPECT_EQ(LocalDateTimeToUnix(item.NewModifiedDate()), c.written);
  }
  // A date read in the second pass of the repeated hour, copied unchanged
  // to another date, is written one hour earlier: its local value cannot
  // tell the two passes apart, and the earlier one is taken.
  TBatchMethodTimestamp method;
  method.Targets = TargetBit(TTimestampTarget::Accessed);
  method.Change = TTimestampChange::Modified;
  TRenInfo item("/photos/a.jpg", true);
  item.SetModifiedDate(UnixToLocalDateTime(1729992600));  // 01:30 UTC, 02:30 CET
  TRenInfoList items{&item};
  method.ApplyIfActive(run, items);
  EXPECT_EQ(Text(item.NewAccessedDate()), "2024-10-27 02:30:00.000");
  EXPECT_EQ(LocalDateTimeToUnix(item.NewAccessedDate()), 1729992600 - 3600);
}

// The source kinds read the dates the item had on disk, not the new value
// that an earlier method set; relative steps start from the new value.
TEST_F(Timestamp, LaterMethodsSeeTheNewDates) {
  TRunContext run;
  TRenInfo item("/photos/a.jpg", true);
  item.SetCreatedDate(Date(kCreated));
  item.SetModifiedDate(Date(kModified));
  TRenInfoList items{&item};
  TBatchMethodTimestamp first;
  first.LoadFromJSON(json::parse(R"({"applyto": "created", "change": "modified"})"));
  TBatchMethodTimestamp second;
  second.LoadFromJSON(json::parse(R"({"applyto": "modified", "change": "created"})"));
  TBatchMethodTimestamp third;
  third.LoadFromJSON(json::parse(R"({"applyto": "created", "change": "relative", "day": 1})"));
  first.ApplyIfActive(run, items);
  second.ApplyIfActive(run, items);
  third.ApplyIfActive(run, items);
  EXPECT_EQ(Text(item.NewModifiedDate()), kCreated);
  EXPECT_EQ(Text(item.NewCreatedDate()), "2022-03-05 05:06:07.008");
  EXPECT_TRUE(item.NewCreatedDateChanged());
  EXPECT_FALSE(item.NewAccessedDateChanged());
}

TEST(TimestampText, MetadataValuesReadAsDates) {
  testing::ZoneGuard zone(kCentralEurope);
  const TDateTime d = Date(kModified);
  struct Case {
    const char* text;
    const char* date;
  };
  const Case cases[] = {
      {"2024-03-15 12:00:00", "2024-03-15 12:00:00.000"},
      {"2024:03:15 12:00:00", "2024-03-15 12:00:00.000"},  // EXIF writes colons
      {"2024:03:15 12:00:00+02:00", "2024-03-15 12:00:00.000"},
      // UTC with the offset in force at that date: winter, then summer.
      {"utc2024-01-15 12:00:00", "2024-01-15 13:00:00.000"},
      {"UTC 2024-07-15 12:00:00", "2024-07-15 14:00:00.000"},
      // Nothing usable: d.
      {"", kModified},
      {"2024:03:15 12:00", kModified},
      {"2024:13:15 12:00:00", kModified},
      {"2024:02:30 12:00:00", kModified},
      {"0000:00:00 00:00:00", kModified},
      {"abcd:ef:gh ij:kl:mn", kModified},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(TBatchMethodTimestamp::MetadataDate(c.text, d)), c.date) << c.text;
}

TEST(TimestampText, DatePatternsBecomeExpressions) {
  TRunContext run;
  struct Case {
    const char* pattern;
    const char* expression;
    std::array<int, 6> groups;  // year, month, day, hour, min, sec
  };
  const Case cases[] = {
      {"<Year>-<Month>-<Day>", "(\\d{1,4})-(\\d{1,2})-(\\d{1,2})", {0, 1, 2, -1, -1, -1}},
      {"<Sec><Min><Hour>", "(\\d{1,2})(\\d{1,2})(\\d{1,2})", {-1, -1, -1, 2, 1, 0}},
      {"<year>.<Year>", "(\\d{1,4})\\.(\\d{1,4})", {1, -1, -1, -1, -1, -1}},
      {"$(a)*+?[b]^{c}|\\", "\\$\\(a\\)\\*\\+\\?\\[b\\]\\^\\{c\\}\\|\\\\", {-1, -1, -1, -1, -1, -1}},
      {"IMG <Minute> <Second> <x>", "img minute second x", {-1, -1, -1, -1, -1, -1}},
      {"<<Name>>_<Day>", "<name>_(\\d{1,2})", {-1, -1, 0, -1, -1, -1}},
      {"<Year", "<year", {-1, -1, -1, -1, -1, -1}},
      {"<>", "", {-1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    const TDatePattern p = TBatchMethodTimestamp::CompileDatePattern(run, c.pattern);
    EXPECT_EQ(p.Expression, c.expression) << c.pattern;
    EXPECT_EQ(
        (std::array<int, 6>{p.YearGroup, p.MonthGroup, p.DayGroup, p.HourGroup, p.MinGroup, p.SecGroup}),
        c.groups)
        << c.pattern;
  }
}

TEST(TimestampText, TargetSets) {
  constexpr TTimestampTargets C = TargetBit(TTimestampTarget::Created);
  constexpr TTimestampTargets A = TargetBit(TTimestampTarget::Accessed);
  constexpr TTimestampTargets M = TargetBit(TTimestampTarget::Modified);
  struct Case {
    const char* text;
    int targets;              // -1: throws
    const char* message{""};  // the exception's
  };
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {"created", C},
      {"MODIFIED", M},
      {"created,modified", C | M},
      {"created, modified", C | M},
      {"modified created", C | M},
      {" accessed ,\"Created\"", C | A},
      {"modified,modified", M},
      {"created,accessed,modified", C | A | M},
      {"created,,modified", -1, "TimestanmpApplyTo not recognized ()"},
      {"created,", -1, "TimestanmpApplyTo not recognized ()"},
      {",created", -1, "TimestanmpApplyTo not recognized ()"},
      {"\"created,modified\"", -1, "TimestanmpApplyTo not recognized (created,modified)"},
      {"created;modified", -1, "TimestanmpApplyTo not recognized (created;modified)"},
      {"Created,Birth", -1, "TimestanmpApplyTo not recognized (birth)"},
  };
  for (const Case& c : cases) {
    if (c.targets < 0) {
      EXPECT_THROW_MSG(TBatchMethodTimestamp::StrToTargets(c.text), Exception, c.message) << c.text;
    } else {
      EXPECT_EQ(TBatchMethodTimestamp::StrToTargets(c.text), c.targets) << c.text;
    }
  }
  EXPECT_EQ(TBatchMethodTimestamp::TargetsToStr(C | A | M), "created,accessed,modified");
  EXPECT_EQ(TBatchMethodTimestamp::TargetsToStr(M | C), "created,modified");
  EXPECT_EQ(TBatchMethodTimestamp::TargetsToStr(0), "");
  for (int targets = 0; targets < 8; ++targets) {
    const auto set = static_cast<TTimestampTargets>(targets);
    EXPECT_EQ(TBatchMethodTimestamp::StrToTargets(TBatchMethodTimestamp::TargetsToStr(set)), set);
  }
}

TEST(TimestampText, EnumerationTexts) {
  const char* const changes[] = {"created",  "accessed",        "modified",       "image", "absolute",
                                 "relative", "filenamepattern", "dirnamepattern", "now",   "metadata"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(TBatchMethodTimestamp::ChangeToStr(i), changes[i]);
    EXPECT_EQ(TBatchMethodTimestamp::StrToChange(changes[i]), static_cast<TTimestampChange>(i));
  }
  EXPECT_EQ(TBatchMethodTimestamp::StrToChange("NOW"), TTimestampChange::Now);
  EXPECT_EQ(TBatchMethodTimestamp::StrToChange(""), TTimestampChange::Absolute);
  EXPECT_EQ(TBatchMethodTimestamp::TargetToStr(1), "accessed");
  EXPECT_EQ(TBatchMethodTimestamp::StrToTarget("Accessed"), TTimestampTarget::Accessed);
  EXPECT_THROW_MSG(TBatchMethodTimestamp::StrToChange(" Now"), Exception,
                   "TimestanmpChnage not recognized ( now)");
  EXPECT_THROW_MSG(TBatchMethodTimestamp::ChangeToStr(10), Exception, "Unknown TimestanmpChange (10)");
  EXPECT_THROW_MSG(TBatchMethodTimestamp::ChangeToStr(-1), Exception, "Unknown TimestanmpChange (-1)");
  EXPECT_THROW_MSG(TBatchMethodTimestamp::TargetToStr(3), Exception, "Unknown TimestanmpApplyTo (3)");
  EXPECT_THROW_MSG(TBatchMethodTimestamp::StrToTarget("Birth"), Exception,
                   "TimestanmpApplyTo not recognized (birth)");
}

TEST_F(Timestamp, StoredForms) {
  TBatchMethodTimestamp method;
  method.LoadFromText(
      "methodname:\"timestamp\";applyto:\"created, Modified\";change:\"Relative\";year:\"1\";month:\"x\";"
      "day:\"-2\";second:\"59\";pattern:\"\";metadatafield:\"datetimeoriginal\";");
  EXPECT_EQ(method.Targets, TargetBit(TTimestampTarget::Created) | TargetBit(TTimestampTarget::Modified));
  EXPECT_EQ(method.Change, TTimestampChange::Relative);
  EXPECT_EQ(method.Year, 1);
  EXPECT_EQ(method.Month, 0);
  EXPECT_EQ(method.Day, -2);
  EXPECT_EQ(method.Second, 59);
  EXPECT_EQ(method.Pattern, "<Year>-<Month>-<Day>");
  EXPECT_EQ(method.MetadataField, "");  // the key/value form has none
  EXPECT_EQ(method.GetSummary(), "");

  TKeyValueList list;
  method.SaveToStrings(list);
  std::vector<std::pair<std::string, std::string>> expected = {{"applyto", "created,modified"},
                                                               {"change", "relative"},
                                                               {"year", "1"},
                                                               {"month", "0"},
                                                               {"day", "-2"},
                                                               {"hour", "0"},
                                                               {"minute", "0"},
                                                               {"second", "59"},
                                                               {"pattern", "<Year>-<Month>-<Day>"}};
  EXPECT_EQ(list.Pairs(), expected);

  // The numbers are kept only where they count.
  method.Change = TTimestampChange::FileNamePattern;
  method.Pattern = "<Day>.<Month>";
  TKeyValueList patternList;
  method.SaveToStrings(patternList);
  expected = {{"applyto", "created,modified"}, {"change", "filenamepattern"}, {"pattern", "<Day>.<Month>"}};
  EXPECT_EQ(patternList.Pairs(), expected);
  EXPECT_EQ(method.SaveToJSON(), json::parse(R"({"methodname": "timestamp", "active": true,
      "applyto": "created,modified", "change": "filenamepattern", "pattern": "<Day>.<Month>",
      "metadatafield": ""})"));

  const json stored = json::parse(R"({"methodname": "timestamp", "description": "d", "active": false,
      "applyto": "accessed", "change": "absolute", "year": 2024, "month": 2, "day": 29, "hour": 1,
      "minute": 2, "second": 3, "pattern": "<Year>", "metadatafield": "datetimeoriginal"})");
  TBatchMethodTimestamp fromJson;
  fromJson.LoadFromJSON(stored);
  EXPECT_EQ(fromJson.SaveToJSON(), stored);
  EXPECT_EQ(fromJson.MetadataField, "datetimeoriginal");

  // Members of another type count as absent.
  TBatchMethodTimestamp defaults;
  defaults.LoadFromJSON(json::parse(
      R"({"applyto": 3, "change": 1, "year": "2024", "month": true, "pattern": 5, "metadatafield": 1})"));
  EXPECT_EQ(defaults.Targets, 0);
  EXPECT_EQ(defaults.Change, TTimestampChange::Absolute);
  EXPECT_EQ(defaults.Year, 0);
  EXPECT_EQ(defaults.Month, 0);
  EXPECT_EQ(defaults.Pattern, "<Year>-<Month>-<Day>");
  EXPECT_EQ(defaults.MetadataField, "");

  // Unknown texts end the loading.
  TBatchMethodTimestamp bad;
  EXPECT_THROW_MSG(bad.LoadFromJSON(json::parse(R"({"applyto": "created,", "change": "now"})")), Exception,
                   "TimestanmpApplyTo not recognized ()");
  EXPECT_THROW_MSG(bad.LoadFromText("applyto:\"created\";change:\"Tomorrow\";"), Exception,
                   "TimestanmpChnage not recognized (tomorrow)");

  for (const char* name : {"timestamp", "TRenMethod_Timestamp", "Timestamp"}) {
    std::unique_ptr<TBatchMethod> created = TBatchMethodPersist::CreateMethod(name);
    EXPECT_NE(dynamic_cast<TBatchMethodTimestamp*>(created.get()), nullptr) << name;
    EXPECT_EQ(created->GetMethodName(), "timestamp");
    EXPECT_EQ(created->GetDisplayName(), "Timestamp");
  }
}

}  // namespace
}  // namespace brix
