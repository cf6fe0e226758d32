// The seam to the operating system: installing and resetting another
// implementation, the owners of open files and folders, the clock, time
// zone, locale texts and process facts that the program reads through it,
// the catching of SIGINT, SIGTERM and SIGHUP, and the facts of entries read
// relative to a folder handle.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include "common/DateTime.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/FormatSettings.h"
#include "common/Process.h"
#include "common/SystemCalls.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using testing::FakeSystemCalls;
using testing::SysCall;
using testing::SystemCallsGuard;
using testing::TempTree;

TDateTime Encode(int y, int mo, int d, int h, int mi, int s, int ms) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
  return value;
}

TEST(SystemCalls, InstalledCallsServeUntilReset) {
  TempTree tree;
  FakeSystemCalls outer, inner;
  ASSERT_EQ(&SystemCalls(), &LinuxSystemCalls());
  SetSystemCallsForTesting(&outer);
  EXPECT_EQ(&SystemCalls(), &outer);
  {
    SystemCallsGuard guard(inner);
    EXPECT_TRUE(DirectoryExists(tree.Root()));
    EXPECT_EQ(inner.Calls(SysCall::Stat), 1);
  }
  EXPECT_EQ(&SystemCalls(), &outer);
  SetSystemCallsForTesting(nullptr);
  EXPECT_EQ(&SystemCalls(), &LinuxSystemCalls());
  { SystemCallsGuard guard(outer); }
  EXPECT_EQ(&SystemCalls(), &LinuxSystemCalls());
  EXPECT_EQ(outer.Calls(SysCall::Stat), 0);
}

TEST(SystemCalls, OwnersCloseExactlyOnce) {
  TempTree tree;
  tree.WriteFile("a.txt", "A");
  tree.WriteFile("b.txt", "B");
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  TSystemCalls& sys = SystemCalls();
  {
    TUniqueFd a, b;
    ASSERT_EQ(sys.Open(tree.Path("a.txt"), kOpenReadOnly, 0, a), 0);
    ASSERT_EQ(sys.Open(tree.Path("b.txt"), kOpenReadOnly, 0, b), 0);
    TUniqueFd moved(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    moved = std::move(b);  // closes what moved held
    EXPECT_EQ(fake.Calls(SysCall::Close), 1);
    EXPECT_EQ(fake.OpenHandles(), 1u);
    char byte = 0;
    std::size_t done = 0;
    EXPECT_EQ(sys.Read(moved.Get(), &byte, 1, done), 0);
    EXPECT_EQ(byte, 'B');
    // A handed-over descriptor is the caller's to close.
    const int released = moved.Release();
    EXPECT_EQ(fake.OpenHandles(), 1u);
    EXPECT_EQ(sys.Close(released), 0);
  }
  EXPECT_EQ(fake.Calls(SysCall::Close), 2);
  {
    TUniqueDir dir;
    ASSERT_EQ(sys.OpenDir(tree.Root(), dir), 0);
    TUniqueDir other(std::move(dir));
    EXPECT_FALSE(dir.IsOpen());
    EXPECT_EQ(fake.OpenHandles(), 1u);
  }
  EXPECT_EQ(fake.OpenHandles(), 0u);
  // A failed close still releases the descriptor, and Close reports it.
  fake.Fail(SysCall::Close, EIO);
  TUniqueFd c;
  ASSERT_EQ(sys.Open(tree.Path("a.txt"), kOpenReadOnly, 0, c), 0);
  EXPECT_EQ(c.Close(), EIO);
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.Close(), 0);
  EXPECT_EQ(fake.OpenHandles(), 0u);
}

// Facts read relative to a folder handle are those read by the full path:
// links count as what they point to, a dangling link as itself.
TEST(SystemCalls, FactsRelativeToAFolderHandle) {
  TempTree tree;
  tree.WriteFile("d/file.txt", "12345");
  tree.MakeDir("d/sub");
  ASSERT_EQ(symlink("file.txt", tree.Path("d/link").c_str()), 0);
  ASSERT_EQ(symlink("sub", tree.Path("d/folderlink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", tree.Path("d/dangling").c_str()), 0);
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  const TUniqueFd handle = OpenFolderHandle(tree.Path("d"));
  ASSERT_TRUE(handle.IsOpen());
  for (const char* name : {"file.txt", "sub", "link", "folderlink", "dangling"}) {
    TFileInfo byPath, byHandle;
    ASSERT_TRUE(GetFileInfo(tree.Path("d/") + name, byPath)) << name;
    ASSERT_TRUE(GetFileInfoAt(handle, name, byHandle)) << name;
    EXPECT_EQ(byHandle.IsDirectory, byPath.IsDirectory) << name;
    EXPECT_EQ(byHandle.IsRegular, byPath.IsRegular) << name;
    EXPECT_EQ(byHandle.Size, byPath.Size) << name;
    EXPECT_EQ(byHandle.ModifiedSec, byPath.ModifiedSec) << name;
    EXPECT_EQ(byHandle.ModifiedNsec, byPath.ModifiedNsec) << name;
    EXPECT_EQ(byHandle.CreatedSec, byPath.CreatedSec) << name;
    EXPECT_EQ(byHandle.CreatedNsec, byPath.CreatedNsec) << name;
  }
  TFileInfo info;
  EXPECT_FALSE(GetFileInfoAt(handle, "missing", info));
  EXPECT_FALSE(GetFileInfoAt(handle, "", info));
  EXPECT_EQ(fake.Calls(SysCall::StatxAt), 8);  // a dangling link and a missing name are asked twice
  fake.Fail(SysCall::StatxAt, EACCES, tree.Path("d/file.txt"));
  EXPECT_FALSE(GetFileInfoAt(handle, "file.txt", info));
  EXPECT_FALSE(OpenFolderHandle(tree.Path("nowhere")).IsOpen());
  EXPECT_FALSE(OpenFolderHandle(tree.Path("d/file.txt")).IsOpen());
  EXPECT_FALSE(OpenFolderHandle("").IsOpen());
}

TEST(SystemCalls, ClockAndTimeZone) {
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  fake.SetRealTime({1689417296, 789654321});  // 2023-07-15 10:34:56.789654321 UTC
  fake.SetUtcOffset(2 * 3600);
  fake.SetMonotonicMs(42);
  // Now is cut to the millisecond, not rounded.
  EXPECT_EQ(Now(), Encode(2023, 7, 15, 12, 34, 56, 789));
  EXPECT_EQ(LocalDateTimeToUnix(Encode(2023, 7, 15, 12, 34, 56, 0)), 1689417296);
  EXPECT_EQ(LocalToUniversal(Encode(2023, 7, 15, 12, 34, 56, 789)), Encode(2023, 7, 15, 10, 34, 56, 789));
  EXPECT_EQ(MonotonicMs(), 42);
  // Without an offset, local time is UTC.
  fake.Fail(SysCall::UtcOffsetAt, EOVERFLOW);
  EXPECT_EQ(Now(), Encode(2023, 7, 15, 10, 34, 56, 789));
  EXPECT_EQ(LocalDateTimeToUnix(Encode(2023, 7, 15, 10, 34, 56, 0)), 1689417296);
}

TEST(SystemCalls, FormatSettingsFromTheLocaleTexts) {
  TLangInfo german;
  german.Radix = ",";
  german.DateFormat = "%d.%m.%Y";
  german.TimeFormat = "%T";
  german.MonthNames = {"Januar", "Februar", "März", "April",   "Mai",      "Juni",
                       "Juli",   "August",  "",     "Oktober", "November", "Dezember"};
  german.DayNames[0] = "Sonntag";
  german.AbbrDayNames[0] = "So";
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  fake.SetLangInfo(german);
  TFormatSettings s = ReadFormatSettings("");
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ShortDateFormat, "%d.%m.%Y");
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.LongMonthNames[2], "März");
  EXPECT_EQ(s.LongDayNames[0], "Sonntag");
  EXPECT_EQ(s.ShortDayNames[0], "So");
  // Texts the locale lacks keep the C locale's values.
  EXPECT_EQ(s.LongMonthNames[8], "September");
  EXPECT_EQ(s.ShortMonthNames[0], "Jan");
  EXPECT_EQ(s.TimeAMString, "AM");

  // One byte of a multi-byte separator would be a broken character.
  TLangInfo arabic;
  arabic.Radix = "\xD9\xAB";
  fake.SetLangInfo(arabic);
  EXPECT_EQ(ReadFormatSettings("").DecimalSeparator, '.');

  fake.Fail(SysCall::ReadLangInfo, ENOENT);
  EXPECT_EQ(ReadFormatSettings(""), TFormatSettings{});
}

TEST(SystemCalls, ProcessFactsThatCannotBeReadAreEmpty) {
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  EXPECT_FALSE(ExecutablePath().empty());
  EXPECT_EQ(ExpandFileName("a/../b"), CurrentDir() + "/b");
  fake.Fail(SysCall::ExecutablePath, ENOENT);
  fake.Fail(SysCall::CurrentDir, ENOENT);  // the current folder was removed
  EXPECT_EQ(ExecutablePath(), "");
  EXPECT_EQ(CurrentDir(), "");
  EXPECT_EQ(ExpandFileName("a/../b"), "/b");
}

volatile std::sig_atomic_t gOwnHandlerCalls = 0;
void OwnHandler(int) { gOwnHandlerCalls = gOwnHandlerCalls + 1; }

TEST(SystemCalls, InterruptsRaiseAFlagWhileCaught) {
  struct Case {
    int signal;
    void (*before)(int);  // the handler the program found
    bool caught;
  };
  const Case cases[] = {
      // SIGHUP: the terminal closed.
      {SIGINT, OwnHandler, true},
      {SIGTERM, OwnHandler, true},
      {SIGHUP, OwnHandler, true},
      // Started in the background, or under nohup: stays ignored.
      {SIGINT, SIG_IGN, false},
      {SIGTERM, SIG_IGN, false},
      {SIGHUP, SIG_IGN, false},
  };
  TSystemCalls& sys = LinuxSystemCalls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    struct sigaction own {
    }, original{};
    own.sa_handler = c.before;
    sigemptyset(&own.sa_mask);
    ASSERT_EQ(sigaction(c.signal, &own, &original), 0);
    gOwnHandlerCalls = 0;

    ASSERT_EQ(sys.CatchInterrupts(), 0);
    EXPECT_FALSE(sys.InterruptRequested());
    std::raise(c.signal);
    EXPECT_EQ(sys.InterruptRequested(), c.caught);
    EXPECT_EQ(gOwnHandlerCalls, 0);
    // Catching again lowers the flag, and so does releasing.
    ASSERT_EQ(sys.CatchInterrupts(), 0);
    EXPECT_FALSE(sys.InterruptRequested());
    std::raise(c.signal);
    EXPECT_EQ(sys.InterruptRequested(), c.caught);
    sys.ReleaseInterrupts();
    EXPECT_FALSE(sys.InterruptRequested());
    sys.ReleaseInterrupts();  // once released, nothing more happens

    struct sigaction now {};
    ASSERT_EQ(sigaction(c.signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, c.before);
    std::raise(c.signal);
    EXPECT_EQ(gOwnHandlerCalls, c.before == OwnHandler ? 1 : 0);
    EXPECT_FALSE(sys.InterruptRequested());
    ASSERT_EQ(sigaction(c.signal, &original, nullptr), 0);
  }
}

}  // namespace
}  // namespace brix
