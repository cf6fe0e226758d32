// The batch item: name parts, file facts, counts, status texts and digests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include "common/Config.h"
#include "common/DateTime.h"
#include "common/FileReading.h"
#include "common/FolderListing.h"
#include "common/Process.h"
#include "items/ExifTool.h"
#include "items/ItemColumns.h"
#include "items/RenInfo.h"
#include "items/ReverseGeocoding.h"
#include "items/RunContext.h"
#include "metadata/ExifToolMeta.h"
#include "metadata/TiffMeta.h"
#include "metadata/readers/AllReaders.h"
#include "support/AllocProbe.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/MetadataFixtures.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

// What the item's column of that type shows.
std::string Shown(TColumnType type, TRenInfo& item) {
  TRunContext run;
  return ColumnValue(run, *TColumn::CreateWithType(type), item);
}

TEST(RenInfo, NameParts) {
  struct Case {
    std::string path;
    bool isFile;
    std::string name, ext, lowerExt, folder;
    std::string mediaType = "other";  // by the extension's registration
  };
  const Case cases[] = {
      {"/a/photo.JPG", true, "photo", ".JPG", ".jpg", "/a/", "image"},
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
    EXPECT_EQ(item.Size(), -1);
    EXPECT_TRUE(item.Checked);
    EXPECT_EQ(item.MediaType(), c.mediaType) << c.path;
    EXPECT_EQ(item.IsMedia(), c.mediaType != "other") << c.path;
  }
}

TEST(RenInfo, FileFactsAndCounts) {
  TRunContext run;
  testing::TempTree tree;
  tree.WriteFile("dir/a.txt", "0123456789");
  tree.WriteFile("dir/b.txt", "x");
  tree.WriteFile("dir/.hidden", "x");
  tree.MakeDir("dir/sub");
  tree.WriteFile("dir/sub/inner.txt", "x");

  TRenInfo file(tree.Path("dir/a.txt"), true);
  file.ReadFileInfo(run);
  EXPECT_EQ(file.Size(), 10);
  EXPECT_EQ(Shown(TColumnType::Size, file), "10 b");
  EXPECT_GT(file.ModifiedDate(), 40000.0);  // some time this century
  EXPECT_EQ(file.NewModifiedDate(), file.ModifiedDate());
  EXPECT_EQ(file.NewCreatedDate(), file.CreatedDate());
  EXPECT_EQ(file.NewAccessedDate(), file.AccessedDate());
  EXPECT_EQ(file.FolderCounts(run).Files, 2);
  EXPECT_EQ(file.FolderCounts(run).Folders, 1);

  // Counts are taken once per folder: a file added later is not seen.
  tree.WriteFile("dir/c.txt", "x");
  TRenInfo second(tree.Path("dir/b.txt"), true);
  second.ReadFileInfo(run);
  EXPECT_EQ(second.FolderCounts(run).Files, 2);

  // A folder item counts its own contents; it has no size.
  TRenInfo folder(tree.Path("dir/sub"), false);
  folder.ReadFileInfo(run);
  EXPECT_EQ(folder.Size(), -1);
  EXPECT_EQ(Shown(TColumnType::Size, folder), "");
  EXPECT_EQ(folder.FolderCounts(run).Files, 1);
  EXPECT_EQ(folder.FolderCounts(run).Folders, 0);
  EXPECT_EQ(folder.MetaFileView(), tree.Path("dir/sub/inner.txt"));
  EXPECT_EQ(folder.FileTypeDescription(), "Folder");

  // A missing path is still an item: size 0, null dates.
  TRenInfo missing(tree.Path("nowhere/x.txt"), true);
  missing.ReadFileInfo(run);
  EXPECT_EQ(missing.Size(), 0);
  EXPECT_EQ(missing.ModifiedDate(), 0);
  EXPECT_EQ(Shown(TColumnType::CreatedDate, missing), "1899-12-30 00:00:00");
  EXPECT_EQ(missing.FolderCounts(run).Files, 0);
}

// What stands at an item's path, links followed, and whether it is one of
// its batch; an entry that is not is never opened (metadata, digests).
TEST(RenInfo, EntriesThatAreNoItemsOfTheirBatchAreNeverOpened) {
  testing::TempTree tree;
  tree.WriteFile("file.jpg", "not really a photo");
  tree.MakeDir("dir.jpg");
  tree.WriteFile("dir.jpg/inside.txt", "x");
  ASSERT_EQ(mkfifo(tree.Path("pipe.jpg").c_str(), 0600), 0);
  ASSERT_EQ(symlink(tree.Path("pipe.jpg").c_str(), tree.Path("to-pipe.jpg").c_str()), 0);
  ASSERT_EQ(symlink(tree.Path("file.jpg").c_str(), tree.Path("to-file.jpg").c_str()), 0);
  ASSERT_EQ(symlink(tree.Path("dir.jpg").c_str(), tree.Path("to-dir.jpg").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/x", tree.Path("dangling.jpg").c_str()), 0);
  struct Case {
    const char* name;
    bool isFile;
    TItemEntry entry;
    const char* reason;
  };
  const Case cases[] = {
      {"file.jpg", true, TItemEntry::File, ""},
      {"to-file.jpg", true, TItemEntry::File, ""},
      {"dangling.jpg", true, TItemEntry::DanglingLink, ""},
      {"missing.jpg", true, TItemEntry::Missing, ""},
      {"pipe.jpg", true, TItemEntry::Other, "Not a regular file"},
      {"to-pipe.jpg", true, TItemEntry::Other, "Not a regular file"},
      {"dir.jpg", true, TItemEntry::Folder, "Not a regular file"},
      {"to-dir.jpg", true, TItemEntry::Folder, "Not a regular file"},
      {"dir.jpg", false, TItemEntry::Folder, ""},
      {"to-dir.jpg", false, TItemEntry::Folder, ""},
      {"file.jpg", false, TItemEntry::File, "Not a folder"},
      {"pipe.jpg", false, TItemEntry::Other, "Not a folder"},
      {"dangling.jpg", false, TItemEntry::DanglingLink, "Not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.isFile ? " as a file" : " as a folder"));
    TRunContext run;
    testing::FakeSystemCalls fake;
    testing::SystemCallsGuard guard(fake);
    TRenInfo item(tree.Path(c.name), c.isFile);
    item.ReadFileInfo(run);
    EXPECT_EQ(item.DiskEntry(), c.entry);
    EXPECT_EQ(item.WrongKindReason(), c.reason);
    const int opened = fake.Calls(testing::SysCall::Open);
    EXPECT_EQ(item.Md5().empty(), *c.reason != '\0' || !c.isFile || c.entry != TItemEntry::File);
    item.Sha1();
    if (*c.reason != '\0') {
      EXPECT_EQ(fake.Calls(testing::SysCall::Open), 0);
    }
    if (c.entry == TItemEntry::File && c.isFile) {
      EXPECT_GT(fake.Calls(testing::SysCall::Open), opened);
    }
  }
}

// A time 0.4 ms before midnight of New Year stays in the old year, also for
// times before 1970.
TEST(RenInfo, FileTimesDropWhatIsBelowAMillisecond) {
  TRunContext run;
  testing::ZoneGuard zone("UTC0");
  testing::TempTree tree;
  struct Case {
    std::int64_t seconds;
    const char* modified;
  };
  const Case cases[] = {{1704067199, "2023-12-31 23:59:59.999"}, {-1, "1969-12-31 23:59:59.999"}};
  for (const Case& c : cases) {
    tree.WriteFile("a.txt", "x");
    const struct timespec times[2] = {{static_cast<time_t>(c.seconds), 999600000},
                                      {static_cast<time_t>(c.seconds), 999600000}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("a.txt").c_str(), times, 0), 0);
    TRenInfo file(tree.Path("a.txt"), true);
    file.ReadFileInfo(run);
    const TDateTimeFields f = DecodeDateTime(file.ModifiedDate());
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.Year, f.Month, f.Day, f.Hour,
                  f.Minute, f.Second, f.Millisecond);
    EXPECT_STREQ(text, c.modified);
    EXPECT_EQ(LocalDateTimeToUnix(file.ModifiedDate()), c.seconds);
    EXPECT_EQ(LocalDateTimeToUnix(file.AccessedDate()), c.seconds);
  }
}

namespace {

void SetFileTimes(const std::string& path, std::int64_t accessedSec, std::int64_t modifiedSec) {
  const struct timespec times[2] = {{static_cast<time_t>(accessedSec), 123456789},
                                    {static_cast<time_t>(modifiedSec), 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

int StatCalls(const testing::FakeSystemCalls& fake) {
  using testing::SysCall;
  return fake.Calls(SysCall::Statx) + fake.Calls(SysCall::StatxAt) + fake.Calls(SysCall::Stat) +
         fake.Calls(SysCall::Lstat) + fake.Calls(SysCall::StatAt) + fake.Calls(SysCall::Fstat);
}

// The item holds what an item that read its facts at once holds.
void ExpectSameFacts(const TRenInfo& item, const TRenInfo& read) {
  EXPECT_EQ(item.Size(), read.Size());
  EXPECT_EQ(item.CreatedDate(), read.CreatedDate());
  EXPECT_EQ(item.ModifiedDate(), read.ModifiedDate());
  EXPECT_EQ(item.AccessedDate(), read.AccessedDate());
  EXPECT_EQ(item.DiskEntry(), read.DiskEntry());
  EXPECT_EQ(item.WrongKindReason(), read.WrongKindReason());
}

}  // namespace

// A file that a listing found reads its facts once, when something first
// asks for one of them, and then holds exactly what reading them at once
// gives.
TEST(RenInfo, AListedFileReadsItsFactsWhenFirstAsked) {
  testing::TempTree tree;
  tree.WriteFile("a.txt", "0123456789");
  TRunContext run;
  const std::pair<const char*, std::function<void(TRenInfo&)>> asks[] = {
      {"size", [](TRenInfo& i) { i.Size(); }},
      {"created date", [](TRenInfo& i) { i.CreatedDate(); }},
      {"modified date", [](TRenInfo& i) { i.NewModifiedDate(); }},
      {"accessed date", [](TRenInfo& i) { i.AccessedDate(); }},
      {"size column", [](TRenInfo& i) { Shown(TColumnType::Size, i); }},
      {"digest", [](TRenInfo& i) { i.Md5(); }},
      {"a new date", [](TRenInfo& i) { i.SetNewAccessedDate(1); }},
      {"facts", [](TRenInfo& i) { i.EnsureFacts(); }},
  };
  for (const auto& [what, ask] : asks) {
    SCOPED_TRACE(what);
    // Reading the content moves the accessed time of a file not read since
    // it was written: the facts are read before.
    SetFileTimes(tree.Path("a.txt"), 1000000000, 1100000000);
    TRenInfo read(tree.Path("a.txt"), true);
    read.ReadFileInfo(run);
    ASSERT_EQ(read.Size(), 10);
    testing::FakeSystemCalls fake;
    testing::SystemCallsGuard guard(fake);
    TRenInfo item(tree.Path("a.txt"), true);
    item.ReadListedFileInfo(run, TItemEntry::File);
    EXPECT_EQ(StatCalls(fake), 0);
    EXPECT_EQ(item.DiskEntry(), TItemEntry::File);
    EXPECT_EQ(item.WrongKindReason(), "");
    EXPECT_FALSE(item.NewModifiedDateChanged());  // no new date: nothing to compare
    EXPECT_EQ(StatCalls(fake), 0);
    ask(item);
    EXPECT_EQ(fake.Calls(testing::SysCall::Statx), 1);
    ExpectSameFacts(item, read);
    EXPECT_EQ(fake.Calls(testing::SysCall::Statx), 1);
  }
}

// An entry that vanished or became something else after its listing is
// seen when the facts are read, and is then held as reading it at once at
// that moment gives: a missing item with size 0 and null dates, or an entry
// that is no file of its batch.
TEST(RenInfo, AListedFileChangedSinceItsListingIsReadAsItIsNow) {
  testing::TempTree tree;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
    TItemEntry entry;
  };
  const Case cases[] = {
      {"removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }, TItemEntry::Missing},
      {"a folder now",
       [](const std::string& path) {
         ASSERT_EQ(unlink(path.c_str()), 0);
         ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
       },
       TItemEntry::Folder},
      {"a FIFO now",
       [](const std::string& path) {
         ASSERT_EQ(unlink(path.c_str()), 0);
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
       },
       TItemEntry::Other},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tree.Path("f" + std::to_string(++n) + ".txt");
    tree.WriteFile("f" + std::to_string(n) + ".txt", "0123456789");
    TRunContext run;
    TRenInfo item(path, true);
    item.ReadListedFileInfo(run, TItemEntry::File);
    c.change(path);
    EXPECT_EQ(item.DiskEntry(), TItemEntry::File);  // not read yet
    TRenInfo read(path, true);
    read.ReadFileInfo(run);
    ASSERT_EQ(read.DiskEntry(), c.entry);
    EXPECT_EQ(item.Md5(), "");
    ExpectSameFacts(item, read);
    if (c.entry == TItemEntry::Missing) {
      EXPECT_EQ(item.Size(), 0);
      EXPECT_EQ(item.ModifiedDate(), 0);
    }
  }
}

// Setting a new date reads the old facts first: once the file has moved,
// the new date is still compared with the one the file had.
TEST(RenInfo, ANewDateReadsTheOldFactsBeforeTheFileMoves) {
  testing::TempTree tree;
  tree.WriteFile("a.txt", "0123456789");
  SetFileTimes(tree.Path("a.txt"), 1000000000, 1100000000);
  TRunContext run;
  TRenInfo read(tree.Path("a.txt"), true);
  read.ReadFileInfo(run);
  TRenInfo item(tree.Path("a.txt"), true);
  item.ReadListedFileInfo(run, TItemEntry::File);
  item.SetNewModifiedDate(read.ModifiedDate());
  item.SetNewAccessedDate(read.AccessedDate() + 1);
  ASSERT_EQ(rename(tree.Path("a.txt").c_str(), tree.Path("b.txt").c_str()), 0);
  EXPECT_FALSE(item.NewModifiedDateChanged());
  EXPECT_TRUE(item.NewAccessedDateChanged());
  ExpectSameFacts(item, read);
}

// Every byte of an item counts a hundred thousand times: the dates take no
// room of their own until one is read or set, and a run that never reads
// one makes none.
TEST(RenInfo, DatesTakeRoomOnlyOnceRead) {
  if constexpr (sizeof(void*) == 8 && sizeof(std::string) == 32) {
    EXPECT_LE(sizeof(TRenInfo), 200u);
    // Its metadata side, made for every photo whose metadata is read.
    EXPECT_LE(sizeof(TItemMetadata), 72u);
  }
  testing::TempTree tree;
  tree.WriteFile("a.txt", "x");
  TRunContext run;
  TRenInfo item(tree.Path("a.txt"), true);
  item.ReadFileInfo(run);
  testing::AllocationProbe probe;
  item.ResetNewDates();
  EXPECT_FALSE(item.NewModifiedDateChanged());
  EXPECT_EQ(item.Size(), 1);
  EXPECT_EQ(probe.Largest(), 0u);
  EXPECT_GT(item.ModifiedDate(), 40000.0);
  EXPECT_GT(probe.Largest(), 0u);
  // A blank item's dates are null, and set ones are kept.
  TRenInfo blank;
  EXPECT_EQ(blank.CreatedDate(), 0);
  blank.SetCreatedDate(45000.25);
  blank.SetNewCreatedDate(45001);
  blank.ResetNewDates();
  EXPECT_EQ(blank.CreatedDate(), 45000.25);
  EXPECT_EQ(blank.NewCreatedDate(), 45000.25);
  EXPECT_EQ(blank.ModifiedDate(), 0);
}

TEST(RenInfo, FirstFileOfAFolderIsTheNaturalMinimum) {
  testing::TempTree tree;
  tree.WriteFile("f/file10.jpg");
  tree.WriteFile("f/file9.jpg");
  tree.WriteFile("f/.a.jpg");
  tree.MakeDir("f/aaa");
  EXPECT_EQ(TRenInfo(tree.Path("f"), false).MetaFileView(), tree.Path("f/file9.jpg"));
  tree.MakeDir("empty/sub");
  EXPECT_EQ(TRenInfo(tree.Path("empty"), false).MetaFileView(), "");
}

TEST(RenInfo, StatusCodesAndTexts) {
  for (int code = 90; code <= 140; ++code) {
    bool ok = code == 100 || code == 115 || code == 122 || code == 125 || (code >= 127 && code <= 130);
    EXPECT_EQ(IsOkStatus(static_cast<TStatus>(code)), ok) << code;
  }
  TRenInfo item;
  EXPECT_EQ(item.GetErrorText(), "");
  item.ErrorMessage = "Error";
  item.SetErrorCode(TStatus::FileOperationFailed);
  EXPECT_EQ(item.GetErrorText(), ": Error");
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
    item.SetErrorCode(static_cast<TStatus>(code));
    EXPECT_EQ(item.GetErrorText(), text) << code;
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
  item.ResetNewPath();
  EXPECT_EQ(item.NewPath(), "/a/");
  EXPECT_EQ(item.GetNewFullName(), "/a/c.txt");
  item.SetNewPath("/out");
  EXPECT_EQ(item.GetNewFullName(), "/out/c.txt");
  TRenInfo follower("/a/b.xmp", true);
  follower.SetNewPath(item.NewPath());
  EXPECT_EQ(follower.NewPath(), "/out");
  item.SetNewPath("/a/");
  EXPECT_EQ(item.NewPath(), "/a/");
  EXPECT_EQ(follower.NewPath(), "/out");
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
  TRunContext run;
  testing::TempTree tree;
  tree.WriteFile("a.txt", "x");
  testing::FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);
  TRenInfo file(tree.Path("a.txt"), true);
  file.ReadFileInfo(run);
  EXPECT_EQ(fake.Calls(testing::SysCall::UtcOffsetAt), 0);
  EXPECT_FALSE(file.NewModifiedDateChanged());
  EXPECT_EQ(fake.Calls(testing::SysCall::UtcOffsetAt), 0);
  const TDateTime modified = file.ModifiedDate();
  EXPECT_EQ(file.ModifiedDate(), modified);
  EXPECT_EQ(file.NewModifiedDate(), modified);
  EXPECT_EQ(fake.Calls(testing::SysCall::UtcOffsetAt), 1);
  file.SetNewModifiedDate(modified + 1);
  EXPECT_TRUE(file.NewModifiedDateChanged());
  EXPECT_EQ(fake.Calls(testing::SysCall::UtcOffsetAt), 1);
}

// Side values come with a copy, and a copy has its own.
TEST(RenInfo, CopiesKeepTheirOwnSideValues) {
  TRenInfo item("/a/b.jpg", true);
  EXPECT_EQ(item.MetaSoFar().Media().Width, 0);  // read without being written
  EXPECT_EQ(item.ScriptLog(), "");
  item.MutableMeta().MutableMedia().Width = 640;
  item.SetScriptLog("log");
  item.SetNewPath("/out/");
  TRenInfo copy = item;
  copy.MutableMeta().MutableMedia().Width = 320;
  copy.SetScriptLog("");
  copy.SetNewPath("/a/");
  EXPECT_EQ(item.MetaSoFar().Media().Width, 640);
  EXPECT_EQ(item.ScriptLog(), "log");
  EXPECT_EQ(item.NewPath(), "/out/");
  EXPECT_EQ(copy.MetaSoFar().Media().Width, 320);
  EXPECT_EQ(copy.Filename(), "/a/b.jpg");
  EXPECT_EQ(copy.Name(), "b");
}

TEST(RenInfo, PathParts) {
  TRenInfo item("/a/b/c.txt", true);
  const std::pair<int, std::string> cases[] = {
      {-1, ""}, {-2, "a"}, {0, "b"}, {1, "b"}, {2, "a"}, {3, ""}, {4, "b"}, {-4, "b"}, {-2147483647 - 1, "b"},
  };
  for (const auto& [n, part] : cases) EXPECT_EQ(item.GetPathPart(n), part) << n;
  EXPECT_EQ(TRenInfo("c.txt", true).GetPathPart(0), "");
}

TEST(RenInfo, Digests) {
  TRunContext run;
  testing::TempTree tree;
  tree.WriteFile("abc.txt", "abc");
  tree.WriteFile("empty.txt", "");
  TRenInfo file(tree.Path("abc.txt"), true);
  file.ReadFileInfo(run);
  EXPECT_EQ(file.Md5(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(file.Sha1(), "A9993E364706816ABA3E25717850C26C9CD0D89D");

  TRenInfo empty(tree.Path("empty.txt"), true);
  empty.ReadFileInfo(run);
  EXPECT_EQ(empty.Md5(), "");
  EXPECT_EQ(empty.Sha1(), "");

  // A file that cannot be read has no digest (not that of empty content).
  TRenInfo gone(tree.Path("abc.txt"), true);
  gone.ReadFileInfo(run);
  ASSERT_EQ(unlink(tree.Path("abc.txt").c_str()), 0);
  EXPECT_EQ(gone.Md5(), "");
  EXPECT_EQ(gone.Sha1(), "");

  // A FIFO named like a file never blocks and has no digest.
  ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0600), 0);
  TRenInfo pipe(tree.Path("pipe.txt"), true);
  pipe.SetSize(1);
  EXPECT_EQ(pipe.Md5(), "");
}

// A digest of a large file stops at the next block once a signal came, and
// keeps nothing: asked again, it starts anew.
TEST(RenInfo, ADigestStopsAtTheNextBlockOnceInterrupted) {
  TRunContext run;
  testing::TempTree tree;
  tree.WriteSparseFile("big.bin", std::int64_t{3} << 30, 0, "x");
  for (const bool md5 : {true, false}) {
    SCOPED_TRACE(md5 ? "md5" : "sha1");
    TRenInfo item(tree.Path("big.bin"), true);
    item.ReadFileInfo(run);
    for (int attempt = 0; attempt < 2; ++attempt) {
      testing::FakeSystemCalls fake;
      fake.RaiseSignalOnCall(testing::SysCall::Read, 3, SIGINT);
      {
        testing::SystemCallsGuard guard(fake);
        const TInterruptCatcher interrupts;
        EXPECT_THROW_MSG(md5 ? item.Md5() : item.Sha1(), EInterrupted, kInterruptedBeforeAnyChange);
      }
      EXPECT_EQ(fake.Calls(testing::SysCall::Read), 3);
      EXPECT_EQ(fake.OpenHandles(), 0u);
    }
  }
}

TEST(RenInfo, GpsTextsAndCallbacks) {
  TRenInfo item;
  TGpsValues& gps = item.MutableMeta().MutableGps();
  gps.GpsLatitudeDegrees = 52;
  gps.GpsLatitudeMinutes = 30;
  gps.GpsLatitudeSeconds = 36;
  gps.GpsLatitudeDirection = "N";
  gps.GpsLongitudeDegrees = 13;
  gps.GpsLongitudeMinutes = 15;
  gps.GpsLongitudeDirection = "W";
  EXPECT_EQ(item.MetaSoFar().LatitudeStr(), "52.5100");
  EXPECT_EQ(item.MetaSoFar().LongitudeStr(), "-13.2500");

  int calls = 0;
  TRunContext run;
  run.Items = {&item};
  run.Settings.GpsServiceUrl = "https://geo.test";
  run.Geocoding.Getter = [&calls](const std::string&) {
    ++calls;
    return THttpResponse{true, 200, "[{}]"};
  };
  EnsureGpsLocation(run, item);
  EXPECT_EQ(calls, 0);  // no GPS position
  gps.GpsExists = true;
  EnsureGpsLocation(run, item);
  EnsureGpsLocation(run, item);
  EXPECT_EQ(calls, 1);

  run.ExifTool.Loader = [](TRunContext&, TRenInfo& i) {
    i.MutableMeta().MutableExifToolValues().AddValue("make", "Acme");
    i.MutableMeta().SetExifToolLoaded(true);
  };
  EXPECT_EQ(ExifToolValue(run, item, "Make"), "Acme");
  EXPECT_EQ(ExifToolValue(run, item, "model"), "");
}

// ---- The metadata step ----

// A reader that counts its loads and runs what the test gives it.
class TScriptedReader final : public TMetaData {
 public:
  void LoadFromFile(const TFileToRead& file) override {
    ++loads;
    loadedFrom = file.Path();
    listedSize = file.ListedSize();
    if (onLoad) onLoad(*this);
  }
  std::function<void(TScriptedReader&)> onLoad;
  int loads = 0;
  std::string loadedFrom;
  std::int64_t listedSize = -1;
};

// Reads the real file: stores what it finds, then reads past the end.
class TCutReader final : public TMetaData {
 public:
  void LoadFromStream(TStream& stream) override {
    SetValue("Head", stream.ReadBytes(4));
    SetIntValue("Count", 7);
    stream.ReadU64LE();
    SetValue("Never", "stored");
  }
};

class RenInfoMetadata : public ::testing::Test {
 protected:
  testing::TempTree tree;
};

// The reader and the kinds come from the extension; a file is opened only
// when its reader reads it.
TEST_F(RenInfoMetadata, ReaderAndKindsByExtension) {
  TRunContext run;
  struct Case {
    std::string name;
    const std::type_info* reader;  // after ReadFileInfo; nullptr: none
    TMetaKinds kinds;
    std::string mediaType;
    bool opened;
  };
  const Case cases[] = {
      {"photo.JPG", &typeid(TJpegMeta), kMetaKindImage, "image", true},
      {"clip.mp4", &typeid(TQtffMeta), kMetaKindVideo | kMetaKindAudio, "video", true},
      {"song.mp3", &typeid(TMp3Meta), kMetaKindAudio, "audio", true},
      {"letter.docx", &typeid(TOOXmlMeta), kMetaKindDocument, "document", true},
      {"font.ttf", &typeid(TOtfMeta), kMetaKindOther, "other", true},
      {"scan.tif", &typeid(TTiffMeta), kMetaKindImage, "image", true},
      {"raw.rw2", &typeid(TRW2Meta), kMetaKindImage, "image", true},
      {"report.pdf", &typeid(TExifToolMeta), kMetaKindDocument, "document", false},
      {"notes.txt", nullptr, kMetaKindDocument, "document", false},
      {"archive.zip", nullptr, kMetaKindUnregistered, "other", false},
      {"image.jpg.txt", nullptr, kMetaKindDocument, "document", false},
      {"README", nullptr, kMetaKindUnregistered, "other", false},
  };
  for (const Case& c : cases) {
    tree.WriteFile(c.name, "some bytes");
    testing::FakeSystemCalls fake;
    testing::SystemCallsGuard guard(fake);
    TRenInfo item(tree.Path(c.name), true);
    EXPECT_EQ(item.Kinds(), c.kinds) << c.name;
    EXPECT_EQ(item.MediaType(), c.mediaType) << c.name;
    EXPECT_EQ(item.IsImage, (c.kinds & kMetaKindImage) != 0) << c.name;
    EXPECT_EQ(item.IsVideo, (c.kinds & kMetaKindVideo) != 0) << c.name;
    EXPECT_EQ(item.IsAudio, (c.kinds & kMetaKindAudio) != 0) << c.name;
    EXPECT_EQ(item.IsDocument, (c.kinds & kMetaKindDocument) != 0) << c.name;
    EXPECT_EQ(item.MetaSoFar().Reader(), nullptr) << c.name;  // made when the metadata is read
    item.ReadFileInfo(run);
    const TMetaData* reader = item.Meta(run).Reader();
    ASSERT_EQ(reader != nullptr, c.reader != nullptr) << c.name;
    if (reader) {
      EXPECT_TRUE(typeid(*reader) == *c.reader) << c.name;
      EXPECT_EQ(reader->Kinds, c.kinds) << c.name;
    }
    EXPECT_EQ(fake.Calls(testing::SysCall::Open) > 0, c.opened) << c.name;
    EXPECT_EQ(fake.OpenHandles(), 0U) << c.name;
  }
}

// A file's reader opens it without asking again for the size and type its
// listing gave; a folder's first file, which the folder's own facts do not
// describe, is looked at as it is opened.
TEST_F(RenInfoMetadata, ListedFileOpensWithoutAskingAgain) {
  const std::string photo = ReadFile(testing::MetadataFixturePath("bench_date.jpg"));
  tree.WriteFile("photo.jpg", photo);
  tree.WriteFile("album/01.jpg", photo);
  struct Case {
    std::string path;
    bool isFile;
    int fstats;
  } cases[] = {{"photo.jpg", true, 0}, {"album", false, 1}};
  for (const Case& c : cases) {
    TRunContext run;
    testing::FakeSystemCalls fake;
    testing::SystemCallsGuard guard(fake);
    TRenInfo item(tree.Path(c.path), c.isFile);
    item.ReadFileInfo(run);
    EXPECT_EQ(item.Meta(run).Value("DateTimeOriginal"), "2000:01:01 00:00:00") << c.path;
    EXPECT_EQ(fake.Calls(testing::SysCall::Fstat), c.fstats) << c.path;
  }
}

// A folder takes its reader and kinds from its first file; without a reader
// there, the kinds of its own extension.
TEST_F(RenInfoMetadata, FolderTakesItsFirstFilesReader) {
  TRunContext run;
  tree.WriteFile("album.dir/02.jpg", "x");
  tree.WriteFile("album.dir/01.mp3", "x");
  tree.WriteFile("docs.txt/a.bin", "x");
  tree.MakeDir("empty.jpg");
  tree.WriteFile("plain/b.zip", "x");
  struct Case {
    std::string folder;
    const std::type_info* reader;
    TMetaKinds kinds;
  };
  const Case cases[] = {
      {"album.dir", &typeid(TMp3Meta), kMetaKindAudio},
      {"docs.txt", nullptr, kMetaKindDocument},
      {"empty.jpg", nullptr, kMetaKindImage},
      {"plain", nullptr, kMetaKindUnregistered},
  };
  for (const Case& c : cases) {
    TRenInfo folder(tree.Path(c.folder), false);
    EXPECT_EQ(folder.Kinds(), c.kinds) << c.folder;
    folder.ReadFileInfo(run);
    const TMetaData* reader = folder.Meta(run).Reader();
    ASSERT_EQ(reader != nullptr, c.reader != nullptr) << c.folder;
    if (reader) {
      EXPECT_TRUE(typeid(*reader) == *c.reader) << c.folder;
    }
  }
}

// Empty and missing files are not opened; the settings that turn metadata
// off for a kind skip the loading.
TEST_F(RenInfoMetadata, WhenTheReaderLoads) {
  tree.WriteFile("full.jpg", "x");
  tree.WriteFile("empty.jpg", "");
  tree.WriteFile("song.mp3", "x");
  tree.WriteFile("clip.mp4", "x");
  tree.WriteFile("letter.txt", "x");
  tree.WriteFile("data.bin", "x");
  struct Case {
    std::string name;
    bool TRenameSettings::*dontAnalyze;  // nullptr: every kind analysed
    bool loads;
  };
  const Case cases[] = {
      {"full.jpg", nullptr, true},
      {"empty.jpg", nullptr, false},
      {"missing.jpg", nullptr, false},
      {"full.jpg", &TRenameSettings::DontAnalyzeImage, false},
      {"full.jpg", &TRenameSettings::DontAnalyzeMusic, true},
      {"song.mp3", &TRenameSettings::DontAnalyzeMusic, false},
      {"song.mp3", &TRenameSettings::DontAnalyzeVideo, true},
      {"clip.mp4", &TRenameSettings::DontAnalyzeVideo, false},
      {"clip.mp4", &TRenameSettings::DontAnalyzeMusic, false},  // video and audio
      {"clip.mp4", &TRenameSettings::DontAnalyzeImage, true},
      {"letter.txt", &TRenameSettings::DontAnalyzeDocument, false},
      {"letter.txt", &TRenameSettings::DontAnalyzeImage, true},
      {"data.bin", &TRenameSettings::DontAnalyzeImage, true},  // "other" is always read
  };
  for (const Case& c : cases) {
    TRunContext run;
    if (c.dontAnalyze) run.Settings.*c.dontAnalyze = true;
    TRenInfo item(tree.Path(c.name), true);
    auto reader = std::make_shared<TScriptedReader>();
    item.SetMetadata(reader);
    item.ReadFileInfo(run);
    EXPECT_EQ(reader->loads, 0) << c.name;  // read when first asked for
    EXPECT_EQ(item.Meta(run).Reader(), reader.get()) << c.name;
    EXPECT_EQ(reader->loads, c.loads ? 1 : 0) << c.name;
    if (c.loads) {
      EXPECT_EQ(reader->loadedFrom, tree.Path(c.name)) << c.name;
      EXPECT_EQ(reader->listedSize, 1) << c.name << ": the size its listing gave";
    }
    item.Meta(run);
    EXPECT_EQ(reader->loads, c.loads ? 1 : 0) << c.name;  // and only once
  }
  // Without a reader of the test's, a skipped item makes none.
  TRunContext skipping;
  skipping.Settings.DontAnalyzeImage = true;
  TRenInfo skipped(tree.Path("full.jpg"), true);
  skipped.ReadFileInfo(skipping);
  EXPECT_EQ(skipped.Meta(skipping).Reader(), nullptr);
  EXPECT_EQ(skipped.Meta(skipping).Value("make"), "");
}

// A reader that fails part-way leaves the item with the values it stored;
// nothing escapes the item.
TEST_F(RenInfoMetadata, AFailingReaderKeepsItsValues) {
  TRunContext run;
  tree.WriteFile("cut.jpg", "ABCDEF");
  enum class Raise { StreamError, StdError, AllocationFailure, NoStdException };
  for (Raise raise : {Raise::StreamError, Raise::StdError, Raise::AllocationFailure, Raise::NoStdException}) {
    TRenInfo item(tree.Path("cut.jpg"), true);
    auto reader = std::make_shared<TScriptedReader>();
    reader->onLoad = [raise](TScriptedReader& r) {
      r.SetValue("Make", "Canon");
      switch (raise) {
        case Raise::StreamError: throw EStreamReadError(kStreamReadErrorText);
        case Raise::StdError: throw std::runtime_error("broken");
        case Raise::AllocationFailure: throw std::bad_alloc();
        case Raise::NoStdException: throw 42;
      }
    };
    item.SetMetadata(reader);
    EXPECT_NO_THROW(item.ReadFileInfo(run));
    EXPECT_EQ(item.Meta(run).Value("MAKE"), "Canon") << static_cast<int>(raise);
    EXPECT_EQ(item.Size(), 6);
  }
  // The same through a real file read that runs past the end.
  TRenInfo item(tree.Path("cut.jpg"), true);
  item.SetMetadata(std::make_shared<TCutReader>());
  EXPECT_NO_THROW(item.ReadFileInfo(run));
  EXPECT_EQ(item.Meta(run).Value("head"), "ABCD");
  EXPECT_EQ(item.Meta(run).IntValue("count"), 7);
  EXPECT_EQ(item.Meta(run).Value("never"), "");
}

// An interrupt raised inside a reader (a signal while ExifTool runs, say) is
// no failure of the file: it passes the metadata step, and the run ends.
TEST_F(RenInfoMetadata, AnInterruptInsideAReaderPassesOn) {
  TRunContext run;
  tree.WriteFile("cut.jpg", "ABCDEF");
  TRenInfo item(tree.Path("cut.jpg"), true);
  auto reader = std::make_shared<TScriptedReader>();
  reader->onLoad = [](TScriptedReader& r) {
    r.SetValue("Make", "Canon");
    throw EInterrupted(kInterruptedBeforeAnyChange);
  };
  item.SetMetadata(reader);
  item.ReadFileInfo(run);
  EXPECT_THROW_MSG(item.Meta(run), EInterrupted, kInterruptedBeforeAnyChange);
  EXPECT_EQ(reader->loads, 1);
}

TEST_F(RenInfoMetadata, MetaValuesThroughTheReaderTree) {
  TRenInfo none("/a/b.zip", true);
  EXPECT_EQ(none.MetaSoFar().Value("make"), "");
  EXPECT_EQ(none.MetaSoFar().IntValue("width"), 0);

  TRenInfo item("/a/b.jpg", true);
  auto reader = std::make_shared<TScriptedReader>();
  reader->SetValue("Width", "640");
  auto& exif = reader->Children.AddReader<TCutReader>(4);
  auto& xmp = reader->Children.AddReader<TScriptedReader>(2);
  exif.SetValue("Make", "from exif");
  exif.SetValue("Count", "0x10");
  xmp.SetValue("Make", "from xmp");
  item.SetMetadata(reader);
  EXPECT_EQ(item.MetaSoFar().Value("width"), "640");
  EXPECT_EQ(item.MetaSoFar().Value("MAKE"), "from xmp");
  EXPECT_EQ(item.MetaSoFar().IntValue("count"), 16);
  EXPECT_EQ(item.MetaSoFar().IntValue("make"), 0);
  // A copy of the item reads the same reader.
  const TRenInfo copy = item;
  EXPECT_EQ(copy.MetaSoFar().Value("make"), "from xmp");
}

}  // namespace
}  // namespace brix
