// The batch item: name parts, file facts, counts, status texts and digests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/DateTime.h"
#include "common/FolderListing.h"
#include "engine/RenInfo.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

// Builds batch items from a path, or empty, and compares what their accessors give back. The name
// parts come from the path string alone, so the paths in the first test need not exist. Size,
// dates and folder counts need a ReadFileInfo call first, on real files in a temporary tree.
// Folder counts are remembered across items, so the test that reads them clears them at both ends.
// New name, folder and dates are held beside the old values, and callbacks supply the location and
// ExifTool values on demand.
TEST(RenInfo, NameParts) {
  struct Case {
    std::string path;
    bool isFile;
    std::string name, ext, lowerExt, folder;
  };
  // The extension runs from the last dot after the last slash, so "/a.b/file" has none and
  // ".hidden" is all extension with an empty name. A folder keeps its whole name as well: "my.dir"
  // still reports ".dir". Lower-casing touches ASCII letters only: the two bytes of the accented
  // letter stay as they are, and bytes that are not valid UTF-8 pass through unchanged.
  const Case cases[] = {
      {"/a/photo.JPG", true, "photo", ".JPG", ".jpg", "/a/"},
      {"/a/my.dir", false, "my.dir", ".dir", ".dir", "/a/"},
      {"/a/.hidden", true, "", ".hidden", ".hidden", "/a/"},
      {"/a/README", true, "README", "", "", "/a/"},
      {"/a.b/file", true, "file", "", "", "/a.b/"},
      {"/a/archive.tar.gz", true, "archive.tar", ".gz", ".gz", "/a/"},
      {"/a/folder/", false, "", "", "", "/a/folder/"},
      {"", true, "", "", "", ""},
      {"/a/\xFF\xFE.T\xC3\x89XT", true, "\xFF\xFE", ".T\xC3\x89XT", ".t\xC3\x89xt", "/a/"},
  };
  for (const Case& c : cases) {
    TRenInfo item(c.path, c.isFile);
    EXPECT_EQ(item.Filename(), c.path);
    EXPECT_EQ(item.Name(), c.name) << c.path;
    EXPECT_EQ(item.Extension(), c.ext) << c.path;
    EXPECT_EQ(item.LowerCaseExt(), c.lowerExt) << c.path;
    EXPECT_EQ(item.Path(), c.folder) << c.path;
    // -1 means the size has not been read; a missing file gets 0 once ReadFileInfo has run.
    EXPECT_EQ(item.Size, -1);
    EXPECT_TRUE(item.Checked);
    // No reader is registered: every item is of kind "other".
    EXPECT_EQ(item.MediaType(), "other");
    EXPECT_FALSE(item.IsMedia());
  }
}

TEST(RenInfo, FileFactsAndCounts) {
  testing::TempTree tree;
  tree.WriteFile("dir/a.txt", "0123456789");
  tree.WriteFile("dir/b.txt", "x");
  tree.WriteFile("dir/.hidden", "x");
  tree.MakeDir("dir/sub");
  tree.WriteFile("dir/sub/inner.txt", "x");
  // Counts left from an earlier item would be reused for the same folder path, so the test starts
  // from none.
  ClearItemCounts();

  TRenInfo file(tree.Path("dir/a.txt"), true);
  file.ReadFileInfo();
  EXPECT_EQ(file.Size, 10);
  EXPECT_EQ(file.SizeText(), "10 b");
  // Dates are days since 1899-12-30, so 40000 falls in July 2009.
  EXPECT_GT(file.ModifiedDate(), 40000.0);  // some time this century
  // With no new date set, the new dates give the file's own.
  EXPECT_EQ(file.NewModifiedDate(), file.ModifiedDate());
  EXPECT_EQ(file.NewCreatedDate(), file.CreatedDate());
  EXPECT_EQ(file.NewAccessedDate(), file.AccessedDate());
  // Only a.txt and b.txt count: .hidden is skipped, and sub/inner.txt belongs to the folder below.
  EXPECT_EQ(file.FilesInDir, 2);
  EXPECT_EQ(file.DirsInDir, 1);

  // Counts are taken once per folder: a file added later is not seen.
  tree.WriteFile("dir/c.txt", "x");
  TRenInfo second(tree.Path("dir/b.txt"), true);
  second.ReadFileInfo();
  EXPECT_EQ(second.FilesInDir, 2);

  // A folder item counts its own contents; it has no size.
  TRenInfo folder(tree.Path("dir/sub"), false);
  folder.ReadFileInfo();
  EXPECT_EQ(folder.Size, -1);
  EXPECT_EQ(folder.SizeText(), "");
  EXPECT_EQ(folder.FilesInDir, 1);
  EXPECT_EQ(folder.DirsInDir, 0);
  // For a folder item, the file to take metadata from is one inside it.
  EXPECT_EQ(folder.MetaFileName(), tree.Path("dir/sub/inner.txt"));
  EXPECT_EQ(folder.FileTypeDescription(), "Folder");

  // A missing path is still an item: size 0, null dates.
  TRenInfo missing(tree.Path("nowhere/x.txt"), true);
  missing.ReadFileInfo();
  EXPECT_EQ(missing.Size, 0);
  EXPECT_EQ(missing.ModifiedDate(), 0);
  // A null date is day 0, so it prints as the first day of the count, not as an empty text.
  EXPECT_EQ(missing.CreatedDateText(), "1899-12-30 00:00:00");
  EXPECT_EQ(missing.FilesInDir, 0);
  ClearItemCounts();
}

// A time 0.4 ms before midnight of New Year stays in the old year, also for
// times before 1970.
TEST(RenInfo, FileTimesDropWhatIsBelowAMillisecond) {
  // The expected texts are local times, so the zone is pinned to UTC.
  testing::ZoneGuard zone("UTC0");
  testing::TempTree tree;
  struct Case {
    std::int64_t seconds;
    const char* modified;
  };
  // 1704067199 is the last second of 2023 in UTC, and -1 the last second before 1970.
  const Case cases[] = {{1704067199, "2023-12-31 23:59:59.999"}, {-1, "1969-12-31 23:59:59.999"}};
  for (const Case& c : cases) {
    tree.WriteFile("a.txt", "x");
    // 999600000 ns is 999.6 ms: rounding to the nearest would give 1000 ms and carry into the next
    // year. For -1 s the full time is -0.4 ms, where cutting towards zero would give 1970, so the
    // conversion has to round down to -1 ms.
    const struct timespec times[2] = {{static_cast<time_t>(c.seconds), 999600000},
                                      {static_cast<time_t>(c.seconds), 999600000}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("a.txt").c_str(), times, 0), 0);
    TRenInfo file(tree.Path("a.txt"), true);
    file.ReadFileInfo();
    const TDateTimeFields f = DecodeDateTime(file.ModifiedDate());
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.Year, f.Month, f.Day, f.Hour,
                  f.Minute, f.Second, f.Millisecond);
    EXPECT_STREQ(text, c.modified);
    // Converting back must round down too: -0.001 s has to give second -1, not 0.
    EXPECT_EQ(LocalDateTimeToUnix(file.ModifiedDate()), c.seconds);
    EXPECT_EQ(LocalDateTimeToUnix(file.AccessedDate()), c.seconds);
  }
}

TEST(RenInfo, FirstFileOfAFolderIsTheNaturalMinimum) {
  testing::TempTree tree;
  tree.WriteFile("f/file10.jpg");
  tree.WriteFile("f/file9.jpg");
  tree.WriteFile("f/.a.jpg");
  tree.MakeDir("f/aaa");
  // Digits compare as numbers, so file9 comes before file10, though plain character order puts
  // file10 first. The hidden .a.jpg and the folder aaa would sort earlier but are passed over.
  EXPECT_EQ(TRenInfo(tree.Path("f"), false).MetaFileName(), tree.Path("f/file9.jpg"));
  tree.MakeDir("empty/sub");
  // Having only a subfolder leaves nothing to choose, and the result is empty.
  EXPECT_EQ(TRenInfo(tree.Path("empty"), false).MetaFileName(), "");
}

TEST(RenInfo, StatusCodesAndTexts) {
  // The range runs past the known codes on both sides and over the gaps between them, so a number
  // without a meaning must count as a failure. A new success code has to be added to this
  // condition.
  for (int code = 90; code <= 140; ++code) {
    bool ok = code == 100 || code == 115 || code == 122 || code == 125 || (code >= 127 && code <= 130);
    EXPECT_EQ(IsOkStatus(static_cast<TStatus>(code)), ok) << code;
  }
  TRenInfo item;
  EXPECT_EQ(item.GetErrorText(), "");
  item.ErrorMessage = "Error";
  item.SetErrorCode(TStatus::FileOperationFailed);
  EXPECT_EQ(item.GetErrorText(), ": Error");
  // Moving from one failure to another keeps the message; only the change to Ok below clears it.
  item.SetErrorCode(TStatus::TargetExists);
  EXPECT_EQ(item.ErrorMessage, "Error");
  item.SetErrorCode(TStatus::Ok);
  EXPECT_EQ(item.ErrorMessage, "");
}

TEST(RenInfo, EveryFailureHasAText) {
  const std::pair<int, std::string> texts[] = {
      {100, ""},
      {101, ": File operation failed"},
      {102, ": Invalid character in the new name"},
      {104, ": New name too long"},
      {105, ": Target exists"},
      {108, ": New name empty"},
      {109, ": Name collision"},
      {114, ": Invalid date"},
      {115, ""},
      {116, ": Tag error"},
      {117, ": Regular expression error"},
      {118, ": Date pattern not found"},
      {119, ": Reverse geocoding failed"},
      {120, ": Reverse geocoding answer does not match"},
      {122, ""},
      {123, ": Folder would move to another file system"},
      {124, ": Script error"},
      {125, ""},
      {127, ""},
      {128, ""},
      {129, ""},
      {130, ""},
  };
  for (const auto& [code, text] : texts) {
    TRenInfo item;
    // The code is set before the message, because setting 100 would clear a message already there.
    item.SetErrorCode(static_cast<TStatus>(code));
    EXPECT_EQ(item.GetErrorText(), text) << code;
    // A text is empty exactly for the success codes, which ties this table to IsOkStatus.
    EXPECT_EQ(text.empty(), IsOkStatus(item.ErrorCode)) << code;
    // The item's own message wins, on a success too.
    item.ErrorMessage = "missing closing parenthesis";
    EXPECT_EQ(item.GetErrorText(), ": missing closing parenthesis") << code;
  }
}

TEST(RenInfo, NewNameParts) {
  struct Case {
    std::string newPath, newName, fullName, ext, base;
  };
  // Joining adds a slash only where the folder lacks one, so "/out" and "/out/" give the same kind
  // of path. The new name splits at its last dot: "a.b.txt" gives "a.b" and ".txt".
  const Case cases[] = {
      {"/out", "a.b.txt", "/out/a.b.txt", ".txt", "a.b"},
      {"/out/", "noext", "/out/noext", "", "noext"},
      {"", "x.jpg", "x.jpg", ".jpg", "x"},  // no folder: never a path at the root
      {"/", ".profile", "/.profile", ".profile", ""},
  };
  for (const Case& c : cases) {
    TRenInfo item;
    item.SetNewPath(c.newPath);
    item.NewName = c.newName;
    EXPECT_EQ(item.GetNewFullName(), c.fullName);
    EXPECT_EQ(item.NewExt(), c.ext);
    EXPECT_EQ(item.NewBasename(), c.base);
  }
}

// The new folder and dates are the old ones until something sets them; a
// new value equal to the old one counts as unchanged.
TEST(RenInfo, NewFolderAndDatesFollowTheOldOnesUntilSet) {
  TRenInfo item("/a/b.txt", true);
  EXPECT_EQ(item.NewPath(), "");  // not prepared for a run yet
  item.NewName = "c.txt";
  EXPECT_EQ(item.GetNewFullName(), "c.txt");
  // Makes the item's own folder the new one, as a run needs before names are joined.
  item.ResetNewPath();
  EXPECT_EQ(item.NewPath(), "/a/");
  EXPECT_EQ(item.GetNewFullName(), "/a/c.txt");
  item.SetNewPath("/out");
  EXPECT_EQ(item.GetNewFullName(), "/out/c.txt");
  TRenInfo follower("/a/b.xmp", true);
  // The follower takes the folder as it is now; when the item goes back to /a/ below, the follower
  // must stay at /out.
  follower.SetNewPath(item.NewPath());
  EXPECT_EQ(follower.NewPath(), "/out");
  item.SetNewPath("/a/");
  EXPECT_EQ(item.NewPath(), "/a/");
  EXPECT_EQ(follower.NewPath(), "/out");
  // An empty folder is a value of its own, not a reset: the full name becomes the bare "c.txt",
  // not "/a/c.txt".
  item.SetNewPath("");
  EXPECT_EQ(item.GetNewFullName(), "c.txt");

  item.SetModifiedDate(45000.5);
  EXPECT_EQ(item.NewModifiedDate(), 45000.5);
  EXPECT_FALSE(item.NewModifiedDateChanged());
  item.SetNewModifiedDate(45001);
  EXPECT_EQ(item.NewModifiedDate(), 45001);
  EXPECT_TRUE(item.NewModifiedDateChanged());
  EXPECT_FALSE(item.NewCreatedDateChanged());
  EXPECT_FALSE(item.NewAccessedDateChanged());
  // Change is judged by comparing values, so setting the old date again undoes the change.
  item.SetNewModifiedDate(45000.5);
  EXPECT_FALSE(item.NewModifiedDateChanged());
  item.SetNewCreatedDate(1);
  item.ResetNewDates();
  EXPECT_EQ(item.NewCreatedDate(), item.CreatedDate());
  EXPECT_FALSE(item.NewCreatedDateChanged());
}

// Reading an item's facts converts no time to local time; each date is
// converted once, when first read.
TEST(RenInfo, DatesAreMadeLocalWhenFirstRead) {
  testing::TempTree tree;
  tree.WriteFile("a.txt", "x");
  testing::FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);
  TRenInfo file(tree.Path("a.txt"), true);
  file.ReadFileInfo();
  EXPECT_EQ(fake.Calls(testing::SysCall::UtcOffsetAt), 0);
  // With no new date set, the answer needs no local time, so the count of offset look-ups stays at
  // 0.
  EXPECT_FALSE(file.NewModifiedDateChanged());
  EXPECT_EQ(fake.Calls(testing::SysCall::UtcOffsetAt), 0);
  const TDateTime modified = file.ModifiedDate();
  EXPECT_EQ(file.ModifiedDate(), modified);
  EXPECT_EQ(file.NewModifiedDate(), modified);
  // Three reads cost one look-up: the new date, still unset, shares the converted old one.
  EXPECT_EQ(fake.Calls(testing::SysCall::UtcOffsetAt), 1);
  file.SetNewModifiedDate(modified + 1);
  EXPECT_TRUE(file.NewModifiedDateChanged());
  EXPECT_EQ(fake.Calls(testing::SysCall::UtcOffsetAt), 1);
}

// Side values come with a copy, and a copy has its own.
TEST(RenInfo, CopiesKeepTheirOwnSideValues) {
  TRenInfo item("/a/b.jpg", true);
  EXPECT_EQ(item.Media().Width, 0);  // read without being written
  EXPECT_EQ(item.ScriptLog(), "");
  item.MutableMedia().Width = 640;
  item.SetScriptLog("log");
  item.SetNewPath("/out/");
  TRenInfo copy = item;
  copy.MutableMedia().Width = 320;
  copy.SetScriptLog("");
  copy.SetNewPath("/a/");
  EXPECT_EQ(item.Media().Width, 640);
  EXPECT_EQ(item.ScriptLog(), "log");
  EXPECT_EQ(item.NewPath(), "/out/");
  EXPECT_EQ(copy.Media().Width, 320);
  EXPECT_EQ(copy.Filename(), "/a/b.jpg");
  EXPECT_EQ(copy.Name(), "b");
}

TEST(RenInfo, PathParts) {
  TRenInfo item("/a/b/c.txt", true);
  // Positive numbers count up from the item's folder (1 is b, 2 is a, 3 the empty part before the
  // first slash), negative ones down from the root (-1 is that empty part, -2 is a). Zero and
  // numbers out of range give the nearest folder, b. The last case is the smallest int, which has
  // no positive counterpart, so negating it would overflow.
  const std::pair<int, std::string> cases[] = {
      {-1, ""}, {-2, "a"}, {0, "b"}, {1, "b"}, {2, "a"}, {3, ""}, {4, "b"}, {-4, "b"}, {-2147483647 - 1, "b"},
  };
  for (const auto& [n, part] : cases) EXPECT_EQ(item.GetPathPart(n), part) << n;
  EXPECT_EQ(TRenInfo("c.txt", true).GetPathPart(0), "");
}

TEST(RenInfo, Digests) {
  testing::TempTree tree;
  tree.WriteFile("abc.txt", "abc");
  tree.WriteFile("empty.txt", "");
  TRenInfo file(tree.Path("abc.txt"), true);
  file.ReadFileInfo();
  // MD5 comes in lower-case hex and SHA-1 in upper case.
  EXPECT_EQ(file.Md5(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(file.Sha1(), "A9993E364706816ABA3E25717850C26C9CD0D89D");

  TRenInfo empty(tree.Path("empty.txt"), true);
  empty.ReadFileInfo();
  EXPECT_EQ(empty.Md5(), "");
  EXPECT_EQ(empty.Sha1(), "");

  // A file that cannot be read has no digest (not that of empty content).
  TRenInfo gone(tree.Path("abc.txt"), true);
  // The facts are read while the file exists, so the item still holds size 3 when the digest finds
  // the file gone.
  gone.ReadFileInfo();
  ASSERT_EQ(unlink(tree.Path("abc.txt").c_str()), 0);
  EXPECT_EQ(gone.Md5(), "");
  EXPECT_EQ(gone.Sha1(), "");

  // A FIFO named like a file never blocks and has no digest.
  ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0600), 0);
  TRenInfo pipe(tree.Path("pipe.txt"), true);
  // Set by hand so that a size of 0 cannot be what leaves the digest empty. Opening a FIFO for
  // reading normally waits for a writer, which would hang the test.
  pipe.Size = 1;
  EXPECT_EQ(pipe.Md5(), "");
}

TEST(RenInfo, GpsTextsAndCallbacks) {
  TRenInfo item;
  TGpsValues& gps = item.MutableGps();
  gps.GpsLatitudeDegrees = 52;
  gps.GpsLatitudeMinutes = 30;
  gps.GpsLatitudeSeconds = 36;
  gps.GpsLatitudeDirection = "N";
  gps.GpsLongitudeDegrees = 13;
  gps.GpsLongitudeMinutes = 15;
  gps.GpsLongitudeDirection = "W";
  // 52 + 30/60 + 36/3600 = 52.51. For the longitude, 13 + 15/60 = 13.25, negative for west; its
  // seconds were not set and count as 0.
  EXPECT_EQ(item.LatitudeStr(), "52.5100");
  EXPECT_EQ(item.LongitudeStr(), "-13.2500");

  int calls = 0;
  item.SetOnFetchLocation([&calls](TRenInfo& i) {
    ++calls;
    i.MutableGps().GpsLocationFetched = true;
  });
  item.EnsureGpsLocation();
  EXPECT_EQ(calls, 0);  // no GPS position
  gps.GpsExists = true;
  item.EnsureGpsLocation();
  // The callback marked the location as fetched, so this second request does not call it again.
  item.EnsureGpsLocation();
  EXPECT_EQ(calls, 1);

  item.SetOnLoadExifTool([](TRenInfo& i) {
    i.MutableExifToolValues()["make"] = "Acme";
    i.SetExifToolLoaded(true);
  });
  // The first look-up runs the loader, and "Make" finds the value stored under "make"; a key that
  // is not there gives an empty text.
  EXPECT_EQ(item.ExifToolValue("Make"), "Acme");
  EXPECT_EQ(item.ExifToolValue("model"), "");
}

}  // namespace
}  // namespace brix
