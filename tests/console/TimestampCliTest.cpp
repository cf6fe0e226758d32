// Black-box runs of the timestamp method: dates read from names written to
// disk in place, to copies and to folders (the birth time left alone), a
// batch that changes only created dates, the new date in a later method's
// name, and local times around clock changes written with the offset of
// their date.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

struct TTimes {
  std::int64_t AccessedSec = 0, AccessedNsec = 0;
  std::int64_t ModifiedSec = 0, ModifiedNsec = 0;
  bool HasBirth = false;
  std::int64_t BirthSec = 0, BirthNsec = 0;
};

TTimes TimesOf(const TempTree& tree, const std::string& file) {
  struct statx st {};
  EXPECT_EQ(statx(AT_FDCWD, tree.Path(file).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st), 0) << file;
  TTimes t;
  t.AccessedSec = st.stx_atime.tv_sec;
  t.AccessedNsec = st.stx_atime.tv_nsec;
  t.ModifiedSec = st.stx_mtime.tv_sec;
  t.ModifiedNsec = st.stx_mtime.tv_nsec;
  t.HasBirth = (st.stx_mask & STATX_BTIME) != 0;
  t.BirthSec = st.stx_btime.tv_sec;
  t.BirthNsec = st.stx_btime.tv_nsec;
  return t;
}

void SetTimes(const TempTree& tree, const std::string& file, std::int64_t seconds, std::int64_t nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(file).c_str(), times, 0), 0) << file;
}

TEST(TimestampCli, DatesFromTheNameAreWrittenAndTheBirthTimeStays) {
  const std::string json = R"({"methods": [{"methodname": "timestamp", "applyto": "accessed, modified",
      "change": "filenamepattern", "pattern": "IMG <Year>-<Month>-<Day> <Hour>.<Min>.<Sec>"}]})";
  const std::string ini =
      "[methods]\r\nm1=methodname:\"timestamp\";applyto:\"accessed,modified\";change:\"FileNamePattern\";"
      "pattern:\"IMG <Year>-<Month>-<Day> <Hour>.<Min>.<Sec>\";\r\n";
  for (const std::string& content : {json, ini}) {
    TempTree tree;
    tree.WriteFile("m.brix", content);
    tree.WriteFile("p/IMG 2023-07-04 10.20.30.jpg", "photo");
    tree.WriteFile("p/notes.txt", "no date");
    // Whole milliseconds, which the new dates keep.
    SetTimes(tree, "p/IMG 2023-07-04 10.20.30.jpg", 1000000000, 123000000);
    SetTimes(tree, "p/notes.txt", 1000000000, 123000000);
    const TTimes before = TimesOf(tree, "p/IMG 2023-07-04 10.20.30.jpg");
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    // The name without a date fails (118) and is left as it was.
    EXPECT_EQ(r.ExitCode, 3) << content << "\n" << r.Output;
    EXPECT_TRUE(HasLine(r, "Failed: 1")) << r.Output;
    const TTimes photo = TimesOf(tree, "p/IMG 2023-07-04 10.20.30.jpg");
    EXPECT_EQ(photo.ModifiedSec, 1688466030);  // 2023-07-04 10:20:30 UTC
    EXPECT_EQ(photo.ModifiedNsec, 123000000);
    EXPECT_EQ(photo.AccessedSec, 1688466030);
    EXPECT_EQ(photo.AccessedNsec, 123000000);
    if (before.HasBirth) {
      EXPECT_EQ(photo.BirthSec, before.BirthSec);
      EXPECT_EQ(photo.BirthNsec, before.BirthNsec);
    }
    const TTimes notes = TimesOf(tree, "p/notes.txt");
    EXPECT_EQ(notes.ModifiedSec, 1000000000);
    EXPECT_EQ(notes.ModifiedNsec, 123000000);
    EXPECT_EQ(tree.ReadFile("p/IMG 2023-07-04 10.20.30.jpg"), "photo");
  }
}

// Linux cannot set a creation time: the run ends OK and the disk keeps
// every time to the nanosecond.
TEST(TimestampCli, ChangingOnlyCreatedDatesLeavesTheDiskAsItWas) {
  TempTree tree;
  tree.WriteFile("m.brix", R"({"methods": [{"methodname": "timestamp", "applyto": "created",
      "change": "absolute", "year": 2001, "month": 2, "day": 3}]})");
  tree.WriteFile("p/a.txt", "a");
  SetTimes(tree, "p/a.txt", 1000000000, 987654321);
  const TTimes before = TimesOf(tree, "p/a.txt");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_TRUE(HasLine(r, "OK: 1")) << r.Output;
  const TTimes after = TimesOf(tree, "p/a.txt");
  EXPECT_EQ(after.ModifiedSec, 1000000000);
  EXPECT_EQ(after.ModifiedNsec, 987654321);
  EXPECT_EQ(after.AccessedSec, 1000000000);
  EXPECT_EQ(after.AccessedNsec, 987654321);
  EXPECT_EQ(after.BirthSec, before.BirthSec);
  EXPECT_EQ(after.BirthNsec, before.BirthNsec);
}

TEST(TimestampCli, CopiesGetTheNewDatesAndTheOriginalsKeepTheirs) {
  TempTree tree;
  tree.WriteFile("m.brix",
                 "[methods]\nm1=methodname:\"timestamp\";applyto:\"modified,accessed\";"
                 "change:\"filenamepattern\";\n");
  tree.WriteFile("p/trip 2023-07-04.txt", "trip");
  SetTimes(tree, "p/trip 2023-07-04.txt", 1000000000, 0);  // 2001-09-09 01:46:40 UTC
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-m", "copy", "-d", "out"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  ASSERT_TRUE(tree.Exists("out/trip 2023-07-04.txt")) << r.Output;
  // The date from the name, the time of day of the date it replaces. (The
  // times are read before the content: reading may move the access time.)
  const TTimes copy = TimesOf(tree, "out/trip 2023-07-04.txt");
  EXPECT_EQ(copy.ModifiedSec, 1688435200);  // 2023-07-04 01:46:40 UTC
  EXPECT_EQ(copy.AccessedSec, 1688435200);
  EXPECT_EQ(tree.ReadFile("out/trip 2023-07-04.txt"), "trip");
  EXPECT_EQ(TimesOf(tree, "p/trip 2023-07-04.txt").ModifiedSec, 1000000000);
}

TEST(TimestampCli, FoldersGetTheDatesOfTheirNames) {
  TempTree tree;
  tree.WriteFile("m.brix", R"({"methods": [{"methodname": "timestamp", "applyto": "modified",
      "change": "filenamepattern", "pattern": "<Year>-<Month>-<Day>"}]})");
  tree.WriteFile("p/2023-07-04 trip/a.jpg", "a");
  SetTimes(tree, "p/2023-07-04 trip", 1000000000, 0);
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-t", "folders"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(TimesOf(tree, "p/2023-07-04 trip").ModifiedSec, 1688435200);  // 2023-07-04 01:46:40 UTC
}

TEST(TimestampCli, ALaterMethodNamesTheFileByItsNewDate) {
  TempTree tree;
  tree.WriteFile("m.brix", R"({"methods": [
      {"methodname": "timestamp", "applyto": "modified", "change": "absolute", "year": 2001, "month": 2,
       "day": 3},
      {"methodname": "newname", "mask": "<date modified>_<name>", "applyto": "name"}]})");
  tree.WriteFile("p/a.txt", "a");
  SetTimes(tree, "p/a.txt", 1000000000, 0);

  // Test mode shows the date only through the name and writes nothing.
  CliResult r = RunBrixc(tree, {"-v", "-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_TRUE(
      HasLine(r, "Result: , \"" + tree.Path("p/a.txt") + "\" -> \"" + tree.Path("p/2001-02-03_a.txt") + "\""))
      << r.Output;
  EXPECT_TRUE(tree.Exists("p/a.txt"));
  EXPECT_EQ(TimesOf(tree, "p/a.txt").ModifiedSec, 1000000000);

  r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  ASSERT_EQ(tree.ReadFile("p/2001-02-03_a.txt"), "a");
  EXPECT_EQ(TimesOf(tree, "p/2001-02-03_a.txt").ModifiedSec, 981158400);  // 2001-02-03 00:00 UTC
}

// A date the disk cannot hold (ext4 keeps the years 1901 to 2446) would be
// kept as the nearest one it can, without an error: the real run reads it
// back and fails the item, renamed or not, with a reason that names the
// date. The test run cannot know what the disk will make of a date and
// reports the items OK.
TEST(TimestampCli, ADateTheDiskCannotHoldFailsTheItem) {
  TempTree tree;
  tree.WriteFile("probe", "");
  SetTimes(tree, "probe", 253402300799, 0);  // 9999-12-31 23:59:59
  if (TimesOf(tree, "probe").ModifiedSec == 253402300799) GTEST_SKIP() << "this disk holds the year 9999";
  tree.WriteFile("m.brix", R"({"methods": [{"methodname": "timestamp", "applyto": "modified",
      "change": "filenamepattern"}]})");
  const char* files[] = {"p/a 1026-01-01.txt", "p/b 2024-07-04.txt", "p/c 9999-12-31.txt"};
  for (const char* file : files) {
    tree.WriteFile(file, "x");
    SetTimes(tree, file, 1000000000, 0);  // 01:46:40, the time of day the new dates keep
  }
  const auto line = [&tree](const std::string& status, const char* file) {
    return "Result: " + status + "\"" + tree.Path(file) + "\" -> \"" + tree.Path(file) + "\"";
  };
  CliResult r = RunBrixc(tree, {"-v", "-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(ResultLines(r),
            (std::vector<std::string>{line(", ", files[0]), line(", ", files[1]), line(", ", files[2])}));
  r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 3) << r.Output;
  EXPECT_EQ(ResultLines(r),
            (std::vector<std::string>{
                line(": Error: The file system cannot hold the date 1026-01-01 01:46:40, ", files[0]),
                line(", ", files[1]),
                line(": Error: The file system cannot hold the date 9999-12-31 01:46:40, ", files[2])}));
  EXPECT_EQ(TimesOf(tree, files[1]).ModifiedSec, 1720057600);  // 2024-07-04 01:46:40 UTC
}

// Local times the clocks skip or pass twice are written the same way on
// every run: a skipped 02:30 as 03:30 summer time, a repeated 02:30 as its
// first pass.
TEST(TimestampCli, TimesAroundClockChangesAreWrittenWithTheOffsetOfTheirDate) {
  TempTree tree;
  tree.WriteFile("m.brix", R"({"methods": [{"methodname": "timestamp", "applyto": "modified",
      "change": "filenamepattern", "pattern": "<Year>-<Month>-<Day> <Hour>-<Min>-<Sec>"}]})");
  const std::pair<const char*, std::int64_t> files[] = {
      {"p/a 2024-03-31 02-30-00.txt", 1711848600},  // 01:30 UTC
      {"p/b 2024-10-27 02-30-00.txt", 1729989000},  // 00:30 UTC, not 01:30
      {"p/c 2024-07-01 12-00-00.txt", 1719828000},  // 10:00 UTC
      {"p/d 2024-12-01 12-00-00.txt", 1733050800},  // 11:00 UTC
  };
  for (const auto& [file, written] : files) {
    tree.WriteFile(file, "x");
    SetTimes(tree, file, 1000000000, 0);
  }
  CliOptions options;
  options.TimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"}, options);
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  for (const auto& [file, written] : files) EXPECT_EQ(TimesOf(tree, file).ModifiedSec, written) << file;
}

}  // namespace
}  // namespace brix::testing
