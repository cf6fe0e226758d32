// The platform's disk-changing calls on real temporary folders: exclusive
// copies (bytes, times, permission bits, no partial target, no blocking on a
// FIFO), exclusive creation, setting file times from local times with the
// offset in force at each date, and the file system that holds a path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/PlatformUtils.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using testing::TempTree;

// Central European time: UTC+1 in winter, UTC+2 in summer.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets one environment variable for the guard's lifetime and puts the old state back when it goes.
// Both ends call tzset, so that a change of TZ reaches the C library's local-time conversions at
// once.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive the change. The flag keeps a variable that was unset apart from one that was
    // set but empty.
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value, 1);
    tzset();
  }
  ~EnvGuard() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
    tzset();
  }

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Gives the path exact access and modification times, access first as utimensat wants them. A
// failed ASSERT here ends this helper only; the calling test runs on.
void SetTimes(const std::string& path, std::int64_t aSec, long aNsec, std::int64_t mSec, long mNsec) {
  const struct timespec times[2] = {{static_cast<time_t>(aSec), aNsec}, {static_cast<time_t>(mSec), mNsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure the
// caller still gets a TFileInfo, so its own checks go on.
TFileInfo Info(const std::string& path) {
  TFileInfo info;
  EXPECT_TRUE(TPlatformUtils::GetFileInfo(path, info)) << path;
  return info;
}

TDateTime Encode(int y, int mo, int d, int h, int mi, int s, int ms) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
  return value;
}

// A temporary tree on /dev/shm when that is another file system than the
// main tree's; null otherwise.
std::unique_ptr<TempTree> TreeOnOtherFileSystem(const TempTree& main) {
  if (access("/dev/shm", W_OK) != 0) return nullptr;
  // The guard must exist before the tree, which picks its place while TMPDIR is changed. It ends
  // on return, so trees made later go to the usual folder again.
  EnvGuard tmpdir("TMPDIR", "/dev/shm");
  auto tree = std::make_unique<TempTree>();
  if (TPlatformUtils::SameFileSystem(tree->Root(), main.Root())) return nullptr;
  return tree;
}

TEST(PlatformCopy, CopiesBytesTimesAndPermissionBits) {
  TempTree tree;
  // Large enough to take several rounds of the copy loop.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // i * 7 alone repeats every 256 bytes; i / 4096 shifts the pattern by one in each 4 KiB block,
  // so byte 0 is 0 and byte 4096 is 1. Neighbouring blocks that were swapped or repeated by the
  // copy would therefore show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  const std::string sources[] = {"big.bin", "empty.txt"};
  tree.WriteFile("big.bin", big);
  tree.WriteFile("empty.txt", "");
  for (const std::string& name : sources) {
    const std::string source = tree.Path(name);
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    // The two times differ in seconds and in nanoseconds, so swapped or rounded values would fail
    // the checks below.
    SetTimes(source, 1500000000, 123456789, 1400000000, 987654321);
    ASSERT_EQ(TPlatformUtils::CopyFileExclusive(source, tree.Path("copy-" + name)), 0) << name;
    // Read the times first: reading the bytes may touch the access time.
    const TFileInfo copy = Info(tree.Path("copy-" + name));
    EXPECT_EQ(copy.ModifiedSec, 1400000000);
    EXPECT_EQ(copy.ModifiedNsec, 987654321);
    EXPECT_EQ(copy.AccessedSec, 1500000000);
    EXPECT_EQ(copy.AccessedNsec, 123456789);
    struct stat st;
    ASSERT_EQ(stat(tree.Path("copy-" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u & ~static_cast<unsigned>(umask(umask(0))));
    EXPECT_EQ(tree.ReadFile("copy-" + name), tree.ReadFile(name));
  }
}

TEST(PlatformCopy, RefusesAndLeavesNoTarget) {
  TempTree tree;
  tree.WriteFile("src.txt", "new");
  tree.WriteFile("taken.txt", "old");
  tree.MakeDir("folder");
  ASSERT_EQ(mkfifo(tree.Path("pipe.jpg").c_str(), 0600), 0);
  struct Case {
    std::string source, target;
    int error;
  };
  // Names are relative to the tree. Copying a file onto itself counts as a taken target, and the
  // last row shows that missing parent folders are not created.
  const Case cases[] = {
      {"src.txt", "taken.txt", EEXIST},
      {"src.txt", "src.txt", EEXIST},
      {"folder", "folder-copy", EISDIR},
      // Opened without blocking: no writer ever comes.
      {"pipe.jpg", "pipe-copy.jpg", EINVAL},
      {"missing.txt", "missing-copy.txt", ENOENT},
      {"src.txt", "no/such/folder.txt", ENOENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TPlatformUtils::CopyFileExclusive(tree.Path(c.source), tree.Path(c.target)), c.error)
        << c.source;
  }
  // One listing after all the cases proves that none of them left a target behind, whichever step
  // refused it.
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"folder/", "pipe.jpg", "src.txt", "taken.txt"}));
  EXPECT_EQ(tree.ReadFile("taken.txt"), "old");
  EXPECT_EQ(tree.ReadFile("src.txt"), "new");
}

TEST(PlatformCopy, FailureHalfwayRemovesThePartialTarget) {
  TempTree tree;
  tree.WriteFile("big.bin", std::string(256 * 1024, 'x'));
  // A file-size limit makes the write fail after the first 64 KiB.
  std::unique_ptr<TempTree> other = TreeOnOtherFileSystem(tree);
  // Both operations run under the limit and only their results are kept. The checks wait until the
  // limit is lifted, since it holds for the whole process and would also hit other files that the
  // test program writes.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again afterwards.
  small.rlim_cur = 64 * 1024;
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
  // the write fails with EFBIG instead.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int copyError = TPlatformUtils::CopyFileExclusive(tree.Path("big.bin"), tree.Path("copy.bin"));
  int moveError = 0;
  if (other)
    moveError = TPlatformUtils::MoveFileAcrossFileSystems(tree.Path("big.bin"), other->Path("big.bin"));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(copyError, EFBIG);
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"big.bin"}));
  // The source is still whole after the failed copy and, where a second file system exists, after
  // the failed move: a move must not drop its source before the target is complete.
  EXPECT_EQ(tree.ReadFile("big.bin").size(), 256u * 1024u);
  if (other) {
    EXPECT_EQ(moveError, EFBIG);
    EXPECT_TRUE(other->List().empty());
  }
}

TEST(PlatformCreateFile, CreatesOnlyNewFiles) {
  TempTree tree;
  tree.WriteFile("taken.json", "old");
  // The explicit length of 5 keeps the text beyond the zero byte; built from the bare literal, the
  // string would end after "a". The line end must come back as the same two bytes.
  EXPECT_EQ(TPlatformUtils::CreateFileExclusive(tree.Path("new.json"), std::string("a\0b\r\n", 5)), 0);
  EXPECT_EQ(tree.ReadFile("new.json"), std::string("a\0b\r\n", 5));
  EXPECT_EQ(TPlatformUtils::CreateFileExclusive(tree.Path("taken.json"), "new"), EEXIST);
  EXPECT_EQ(tree.ReadFile("taken.json"), "old");
  EXPECT_EQ(TPlatformUtils::CreateFileExclusive(tree.Path("missing/x.json"), "new"), ENOENT);
}

// Renaming an entry to its own path succeeds although the target exists, for files and folders
// alike, but a missing entry still gives ENOENT.
TEST(PlatformRename, OwnPathNeedsAnExistingEntry) {
  TempTree tree;
  tree.WriteFile("a.txt", "A");
  tree.MakeDir("d");
  EXPECT_EQ(TPlatformUtils::RenameNoReplace(tree.Path("a.txt"), tree.Path("a.txt")), 0);
  EXPECT_EQ(TPlatformUtils::RenameNoReplace(tree.Path("d"), tree.Path("d")), 0);
  EXPECT_EQ(TPlatformUtils::RenameNoReplace(tree.Path("gone.txt"), tree.Path("gone.txt")), ENOENT);
  // A plain rename would replace an empty folder.
  tree.MakeDir("empty");
  EXPECT_EQ(TPlatformUtils::RenameNoReplace(tree.Path("d"), tree.Path("empty")), EEXIST);
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"a.txt", "d/", "empty/"}));
}

TEST(PlatformFileTimes, LocalTimesUseTheOffsetOfTheirDate) {
  EnvGuard zone("TZ", kCentralEurope);
  TempTree tree;
  tree.WriteFile("f.txt", "x");
  struct Case {
    TDateTime local;
    std::int64_t unixSeconds;
  };
  // The first row is 12:34:56 local, thus 10:34:56 UTC in summer; the second is 11:34:56 UTC in
  // winter. The third, 01:59:59, is 00:59:59 UTC, one second before the clock jumps to 03:00.
  const Case cases[] = {
      {Encode(2023, 7, 15, 12, 34, 56, 789), 1689417296},  // summer: UTC+2
      {Encode(2023, 1, 15, 12, 34, 56, 789), 1673782496},  // winter: UTC+1
      {Encode(2023, 3, 26, 1, 59, 59, 1), 1679792399},     // the last second before the change
  };
  for (const Case& c : cases) {
    // One whole day earlier on the local clock. In each row both days have the same offset, so the
    // Unix times differ by exactly 86400 seconds.
    const TDateTime accessed = c.local - 1.0;
    TPlatformUtils::SetFileTimes(tree.Path("f.txt"), kNullDate, accessed, c.local);
    const TFileInfo info = Info(tree.Path("f.txt"));
    EXPECT_EQ(info.ModifiedSec, c.unixSeconds);
    // Milliseconds become nanoseconds: 789 gives 789000000.
    EXPECT_EQ(info.ModifiedNsec, DecodeDateTime(c.local).Millisecond * 1000000);
    EXPECT_EQ(info.AccessedSec, c.unixSeconds - 86400);
    // Reading the times back gives the very same values.
    EXPECT_EQ(UnixToLocalDateTime(info.ModifiedSec, info.ModifiedNsec), c.local);
    EXPECT_EQ(UnixToLocalDateTime(info.AccessedSec, info.AccessedNsec), accessed);
  }
}

TEST(PlatformFileTimes, OmittedTimesStayExactAndFoldersWork) {
  TempTree tree;
  tree.WriteFile("f.txt", "x");
  tree.MakeDir("folder");
  // The expected 1583020798 is this time read as UTC. The test sets no zone itself, so it needs a
  // local time equal to UTC.
  const TDateTime when = Encode(2020, 2, 29, 23, 59, 58, 250);
  for (const char* name : {"f.txt", "folder"}) {
    const std::string path = tree.Path(name);
    SetTimes(path, 1111111111, 111111111, 1222222222, 222222222);
    // A null pointer leaves that time as it is, to the nanosecond. A value read and written back
    // through milliseconds would lose digits of 222222222.
    TPlatformUtils::SetFileTimes(path, &when, nullptr);
    TFileInfo info = Info(path);
    EXPECT_EQ(info.AccessedSec, 1583020798) << name;
    EXPECT_EQ(info.AccessedNsec, 250000000);
    EXPECT_EQ(info.ModifiedSec, 1222222222);
    EXPECT_EQ(info.ModifiedNsec, 222222222);

    // Both times are set anew, as the first half has already changed the access time that must now
    // stay untouched.
    SetTimes(path, 1111111111, 111111111, 1222222222, 222222222);
    TPlatformUtils::SetFileTimes(path, nullptr, &when);
    info = Info(path);
    EXPECT_EQ(info.AccessedSec, 1111111111) << name;
    EXPECT_EQ(info.AccessedNsec, 111111111);
    EXPECT_EQ(info.ModifiedSec, 1583020798);
    EXPECT_EQ(info.ModifiedNsec, 250000000);
  }
}

TEST(PlatformFileTimes, MissingFileThrows) {
  TempTree tree;
  const TDateTime when = Encode(2020, 1, 1, 0, 0, 0, 0);
  // The empty path must fail in the same way as a missing file.
  for (const std::string& path : {tree.Path("missing.txt"), std::string()}) {
    try {
      TPlatformUtils::SetFileTimes(path, when, when, when);
      FAIL() << "no exception for '" << path << "'";
    } catch (const Exception& e) {
      // The handler also catches derived classes, so the class name is compared to pin down the
      // exact type.
      EXPECT_STREQ(e.ClassName(), "Exception");
      EXPECT_STREQ(e.what(), "Could not change timestamp");
    }
  }
}

TEST(PlatformDevice, PathsThatDoNotExistBelongToTheirNearestFolder) {
  TempTree tree;
  tree.WriteFile("a/file.txt", "x");
  struct stat st;
  ASSERT_EQ(stat(tree.Root().c_str(), &st), 0);
  // The tree root's device number is the reference for every path below it, whether the path
  // exists or not.
  const auto dev = static_cast<std::uint64_t>(st.st_dev);
  EXPECT_EQ(TPlatformUtils::DeviceOf(tree.Path("a/file.txt")), dev);
  // Two folders and the file are missing here, so the answer comes from "a", the nearest folder
  // that exists. Trailing slashes, as in the next check, change nothing.
  EXPECT_EQ(TPlatformUtils::DeviceOf(tree.Path("a/missing/deeper/x.txt")), dev);
  EXPECT_EQ(TPlatformUtils::DeviceOf(tree.Path("a/missing//")), dev);
  EXPECT_TRUE(TPlatformUtils::SameFileSystem(tree.Path("a"), tree.Path("b/c")));

  std::unique_ptr<TempTree> other = TreeOnOtherFileSystem(tree);
  // Skipping returns from the test at this point; the checks above have already run and still
  // count.
  if (!other) GTEST_SKIP() << "/dev/shm is not another file system here";
  EXPECT_FALSE(TPlatformUtils::SameFileSystem(tree.Path("a/new.txt"), other->Path("new/x.txt")));
  // A link lies on its own folder's file system; what is created through it
  // lands where it points.
  ASSERT_EQ(symlink(other->Root().c_str(), tree.Path("link").c_str()), 0);
  EXPECT_EQ(TPlatformUtils::DeviceOf(tree.Path("link")), dev);
  // Here the link is a parent folder of the new path and is followed, unlike in the check above,
  // where it is the last part and is judged by itself.
  EXPECT_TRUE(TPlatformUtils::SameFileSystem(tree.Path("link/new.txt"), other->Path("new.txt")));
}

}  // namespace
}  // namespace brix
