// The platform's disk-changing calls on real temporary folders: exclusive
// copies (bytes, times, permission bits, no partial target, no blocking on a
// FIFO), exclusive creation, setting file times from local times with the
// offset in force at each date, and the file system that holds a path. A fake
// of the system calls brings in the failures a real disk rarely shows: the
// link-and-unlink rename, failing steps of a copy, files that must be closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/DateTime.h"
#include "common/DiskChanges.h"
#include "common/Exceptions.h"
#include "common/FileQueries.h"
#include "common/FileReading.h"
#include "support/ChildRun.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

namespace brix {
namespace {

using testing::FakeSystemCalls;
using testing::SysCall;
using testing::SystemCallsGuard;
using testing::TempTree;
using testing::UnprivilegedUser;
using Names = std::vector<std::string>;

// Central European time: UTC+1 in winter, UTC+2 in summer.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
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

void SetTimes(const std::string& path, std::int64_t aSec, long aNsec, std::int64_t mSec, long mNsec) {
  const struct timespec times[2] = {{static_cast<time_t>(aSec), aNsec}, {static_cast<time_t>(mSec), mNsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TFileInfo Info(const std::string& path) {
  TFileInfo info;
  EXPECT_TRUE(GetFileInfo(path, info)) << path;
  return info;
}

TDateTime Encode(int y, int mo, int d, int h, int mi, int s, int ms) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
  return value;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

unsigned Umask() { return static_cast<unsigned>(umask(umask(0))); }

// An extended attribute's value; "" when the file has none of that name.
std::string Xattr(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

// Whether the file system of a folder takes user.* attributes.
bool TakesUserXattrs(const std::string& folder) {
  const std::string probe = folder + "/.xattr-probe";
  TempTree::WriteAt(probe, "");
  const bool takes = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  unlink(probe.c_str());
  return takes;
}

// A sparse file's bytes: a head, 4 KiB of data in the middle, and holes
// elsewhere, up to the end.
constexpr std::int64_t kSparseSize = 1024 * 1024;
constexpr std::int64_t kSparseDataAt = 512 * 1024;
const std::string kSparseData(4096, 'd');

std::string SparseBytes() {
  std::string bytes(static_cast<std::size_t>(kSparseSize), '\0');
  bytes.replace(0, 4, "head");
  bytes.replace(static_cast<std::size_t>(kSparseDataAt), kSparseData.size(), kSparseData);
  return bytes;
}

void WriteSparse(const TempTree& tree, const std::string& name) {
  tree.WriteSparseFile(name, kSparseSize, kSparseDataAt, kSparseData);
  const int fd = open(tree.Path(name).c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
  close(fd);
}

// Disk space a file takes: far less than its size when its holes stayed holes.
bool HoldsItsHoles(const std::string& path) {
  const struct stat st = StatOf(path);
  return st.st_size == kSparseSize && st.st_blocks * 512 < kSparseSize / 4;
}

// A temporary tree on /dev/shm when that is another file system than the
// main tree's; null otherwise.
std::unique_ptr<TempTree> TreeOnOtherFileSystem(const TempTree& main) {
  if (access("/dev/shm", W_OK) != 0) return nullptr;
  EnvGuard tmpdir("TMPDIR", "/dev/shm");
  auto tree = std::make_unique<TempTree>();
  if (SameFileSystem(tree->Root(), main.Root())) return nullptr;
  return tree;
}

TEST(PlatformCopy, CopiesBytesTimesAndPermissionBits) {
  TempTree tree;
  // Large enough to take several rounds of the copy loop.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  const std::string sources[] = {"big.bin", "empty.txt"};
  tree.WriteFile("big.bin", big);
  tree.WriteFile("empty.txt", "");
  for (const std::string& name : sources) {
    const std::string source = tree.Path(name);
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    SetTimes(source, 1500000000, 123456789, 1400000000, 987654321);
    ASSERT_EQ(CopyFileExclusive(source, tree.Path("copy-" + name)), 0) << name;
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
    EXPECT_EQ(CopyFileExclusive(tree.Path(c.source), tree.Path(c.target)), c.error) << c.source;
  }
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"folder/", "pipe.jpg", "src.txt", "taken.txt"}));
  EXPECT_EQ(tree.ReadFile("taken.txt"), "old");
  EXPECT_EQ(tree.ReadFile("src.txt"), "new");
}

TEST(PlatformCopy, FailureHalfwayRemovesThePartialTarget) {
  TempTree tree;
  tree.WriteFile("big.bin", std::string(256 * 1024, 'x'));
  // A file-size limit makes the write fail after the first 64 KiB.
  std::unique_ptr<TempTree> other = TreeOnOtherFileSystem(tree);
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 64 * 1024;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int copyError = CopyFileExclusive(tree.Path("big.bin"), tree.Path("copy.bin"));
  int moveError = 0;
  if (other) moveError = MoveFileAcrossFileSystems(tree.Path("big.bin"), other->Path("big.bin"));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(copyError, EFBIG);
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"big.bin"}));
  EXPECT_EQ(tree.ReadFile("big.bin").size(), 256u * 1024u);
  if (other) {
    EXPECT_EQ(moveError, EFBIG);
    EXPECT_TRUE(other->List().empty());
  }
}

// A move to another file system keeps what a rename keeps: the owner and
// group (root may give a file to anyone), the whole mode with its set-id
// bits, extended attributes, the times and the holes of a sparse file. A
// copy keeps the holes and the times, but its copier owns it, with the
// permission bits less the umask. To /dev/shm when it is another file
// system, and always to another folder of the same disk (the move copies
// all the same).
TEST(PlatformMove, KeepsWhatARenameKeepsACopyKeepsHoles) {
  TempTree tree;
  std::vector<std::unique_ptr<TempTree>> targets;
  targets.push_back(std::make_unique<TempTree>());
  if (std::unique_ptr<TempTree> other = TreeOnOtherFileSystem(tree)) targets.push_back(std::move(other));
  const bool root = geteuid() == 0;
  // Another user's, where the test may give files away.
  const uid_t theirs = root ? 1234 : geteuid();
  const gid_t theirGroup = root ? 5678 : getegid();
  struct Case {
    const char* name;
    mode_t mode;
    bool sparse;
  };
  const Case cases[] = {
      {"private.txt", 0600, false},  // only its owner may read it
      {"setuid.bin", 04755, false},
      {"setgid.bin", 02750, false},
      {"sparse.bin", 0640, true},
  };
  for (const std::unique_ptr<TempTree>& target : targets) {
    SCOPED_TRACE(target->Root());
    const bool xattrs = TakesUserXattrs(tree.Root()) && TakesUserXattrs(target->Root());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (const bool move : {true, false}) {
        const std::string source = tree.Path(c.name), moved = target->Path(c.name);
        if (c.sparse) {
          WriteSparse(tree, c.name);
        } else {
          tree.WriteFile(c.name, std::string("bytes of ") + c.name);
        }
        const std::string bytes = tree.ReadFile(c.name);
        ASSERT_EQ(chown(source.c_str(), theirs, theirGroup), 0);
        ASSERT_EQ(chmod(source.c_str(), c.mode), 0);  // after the owner, which clears set-id bits
        if (xattrs) {
          ASSERT_EQ(setxattr(source.c_str(), "user.origin", "camera", 6, 0), 0);
        }
        SetTimes(source, 1500000000, 123456789, 1400000000, 987654321);

        ASSERT_EQ(move ? MoveFileAcrossFileSystems(source, moved) : CopyFileExclusive(source, moved), 0);
        EXPECT_EQ(tree.Exists(c.name), !move);
        const struct stat st = StatOf(moved);
        EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
        EXPECT_EQ(st.st_atim.tv_nsec, 123456789);
        EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
        if (move) {
          EXPECT_EQ(st.st_uid, theirs);
          EXPECT_EQ(st.st_gid, theirGroup);
          EXPECT_EQ(st.st_mode & 07777, c.mode);
          if (xattrs) {
            EXPECT_EQ(Xattr(moved, "user.origin"), "camera");
          }
        } else {
          EXPECT_EQ(st.st_uid, geteuid());
          EXPECT_EQ(st.st_mode & 07777, c.mode & 0777 & ~Umask());
          EXPECT_EQ(Xattr(moved, "user.origin"), "");
        }
        if (c.sparse) {
          EXPECT_TRUE(HoldsItsHoles(moved)) << StatOf(moved).st_blocks;
        }
        EXPECT_EQ(target->ReadFile(c.name), bytes);
        ASSERT_EQ(unlink(moved.c_str()), 0);
        unlink(source.c_str());
      }
    }
  }
}

// A user keeps what the system lets them: moving a file of their own whose
// group is one they are not in, they cannot give the copy that group, so it
// loses the set-group-id bit that would lend the group's rights; the rest
// of the mode and its attributes stay, and the move is done.
TEST(PlatformMove, AUserKeepsWhatTheSystemLetsThem) {
  if (!UnprivilegedUser::RunningAsRoot()) GTEST_SKIP() << "needs root to give the file a group of others";
  TempTree tree;
  std::unique_ptr<TempTree> other = TreeOnOtherFileSystem(tree);
  if (!other) other = std::make_unique<TempTree>();
  tree.WriteFile("shared.bin", "shared");
  ASSERT_TRUE(UnprivilegedUser::PrepareTree(tree));
  ASSERT_TRUE(UnprivilegedUser::PrepareTree(*other));
  const std::string source = tree.Path("shared.bin"), moved = other->Path("shared.bin");
  ASSERT_EQ(chown(source.c_str(), UnprivilegedUser::Uid(), 0), 0);  // root's group
  ASSERT_EQ(chmod(source.c_str(), 06750), 0);
  const bool xattrs = TakesUserXattrs(tree.Root()) && TakesUserXattrs(other->Root());
  if (xattrs) {
    ASSERT_EQ(setxattr(source.c_str(), "user.origin", "camera", 6, 0), 0);
  }
  gid_t group = 0;
  {
    UnprivilegedUser user;
    group = getegid();
    EXPECT_EQ(MoveFileAcrossFileSystems(source, moved), 0);
  }
  EXPECT_FALSE(tree.Exists("shared.bin"));
  const struct stat st = StatOf(moved);
  EXPECT_EQ(st.st_uid, UnprivilegedUser::Uid());
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 04750u);
  if (xattrs) {
    EXPECT_EQ(Xattr(moved, "user.origin"), "camera");
  }
  EXPECT_EQ(other->ReadFile("shared.bin"), "shared");
}

TEST(PlatformCreateFile, CreatesOnlyNewFiles) {
  TempTree tree;
  tree.WriteFile("taken.json", "old");
  EXPECT_EQ(CreateFileExclusive(tree.Path("new.json"), std::string("a\0b\r\n", 5)), 0);
  EXPECT_EQ(tree.ReadFile("new.json"), std::string("a\0b\r\n", 5));
  EXPECT_EQ(CreateFileExclusive(tree.Path("taken.json"), "new"), EEXIST);
  EXPECT_EQ(tree.ReadFile("taken.json"), "old");
  EXPECT_EQ(CreateFileExclusive(tree.Path("missing/x.json"), "new"), ENOENT);
}

TEST(PlatformCreateFile, KeptOpenForMoreBytesAndFilledOnlyWhenStillEmpty) {
  TempTree tree;
  TUniqueFd fd;
  EXPECT_EQ(CreateFileExclusive(tree.Path("journal"), "head\n", fd), 0);
  ASSERT_TRUE(fd.IsOpen());
  EXPECT_EQ(WriteBytes(fd.Get(), "line\n"), 0);
  EXPECT_EQ(fd.Close(), 0);
  EXPECT_EQ(tree.ReadFile("journal"), "head\nline\n");
  EXPECT_EQ(CreateFileExclusive(tree.Path("journal"), "", fd), EEXIST);
  EXPECT_FALSE(fd.IsOpen());

  tree.WriteFile("empty");
  tree.WriteFile("full", "someone else's");
  tree.MakeDir("folder");
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  const std::pair<const char*, int> cases[] = {
      {"empty", 0}, {"full", EEXIST}, {"folder", EEXIST}, {"fifo", EEXIST}, {"missing", ENOENT},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(FillEmptyFile(tree.Path(name), "{}"), expected) << name;
  EXPECT_EQ(tree.ReadFile("empty"), "{}");
  EXPECT_EQ(tree.ReadFile("full"), "someone else's");
  EXPECT_EQ(RemoveFile(tree.Path("empty")), 0);
  EXPECT_EQ(RemoveFile(tree.Path("empty")), ENOENT);
}

TEST(PlatformRename, OwnPathNeedsAnExistingEntry) {
  TempTree tree;
  tree.WriteFile("a.txt", "A");
  tree.MakeDir("d");
  EXPECT_EQ(RenameNoReplace(tree.Path("a.txt"), tree.Path("a.txt")), 0);
  EXPECT_EQ(RenameNoReplace(tree.Path("d"), tree.Path("d")), 0);
  EXPECT_EQ(RenameNoReplace(tree.Path("gone.txt"), tree.Path("gone.txt")), ENOENT);
  // A plain rename would replace an empty folder.
  tree.MakeDir("empty");
  EXPECT_EQ(RenameNoReplace(tree.Path("d"), tree.Path("empty")), EEXIST);
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"a.txt", "d/", "empty/"}));
}

// The renames of a batch through a folder handle answer as renames by path:
// each case is done both ways on twin trees, with the same answer and the
// same tree after.
TEST(PlatformRename, AFolderRenamerAnswersAsRenamesByPath) {
  // A folder whose path fits the kernel's limit, with a name that does not
  // (every tree's root is as long).
  const std::size_t rootSize = TempTree().Root().size();
  std::string deep = "d";
  while (rootSize + deep.size() + 201 < 3900) deep += "/" + std::string(200, 'f');
  struct Case {
    const char* what;
    std::string source, target;
  };
  const Case cases[] = {
      {"a rename in a folder", "d/a.txt", "d/b.txt"},
      {"a taken name", "d/a.txt", "d/c2.txt"},
      {"a taken folder name", "d/a.txt", "d/sub"},
      {"a folder", "d/sub", "d/sub2"},
      {"a missing source", "d/gone.txt", "d/b.txt"},
      {"a missing folder", "nothere/a.txt", "nothere/b.txt"},
      {"a file as folder", "d/a.txt/x", "d/a.txt/y"},
      {"its own path", "d/a.txt", "d/a.txt"},
      {"another folder", "d/a.txt", "d/sub/a.txt"},
      {"a name too long", "d/a.txt", "d/" + std::string(300, 'x')},
      {"a path too long", deep + "/a.txt", deep + "/" + std::string(255, 't')},
      {"dot-dot", "d/sub/..", "d/sub/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree byPath, byHandle;
    for (const TempTree* tree : {&byPath, &byHandle}) {
      tree->WriteFile("d/a.txt", "A");
      tree->WriteFile("d/c.txt", "C");
      tree->MakeDir("d/sub");
      tree->MakeDir(deep);
      tree->WriteFile(deep + "/a.txt", "A");
    }
    TFolderRenamer renamer;
    // A first rename holds the folder, so the case meets a held handle.
    EXPECT_EQ(renamer.Rename(byHandle.Path("d/c.txt"), byHandle.Path("d/c2.txt")), 0);
    EXPECT_EQ(RenameNoReplace(byPath.Path("d/c.txt"), byPath.Path("d/c2.txt")), 0);
    const int answer = RenameNoReplace(byPath.Path(c.source), byPath.Path(c.target));
    EXPECT_EQ(renamer.Rename(byHandle.Path(c.source), byHandle.Path(c.target)), answer);
    EXPECT_EQ(byHandle.List(), byPath.List());
  }
}

TEST(PlatformRename, AFolderRenamerOpensEachFolderOnceAndFollowsNoMovedFolder) {
  TempTree tree;
  for (const char* name : {"d/a", "d/b", "d/c", "e/a"}) tree.WriteFile(name, "");
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  TFolderRenamer renamer;
  EXPECT_EQ(renamer.Rename(tree.Path("d/a"), tree.Path("d/a2")), 0);
  EXPECT_EQ(renamer.Rename(tree.Path("d/b"), tree.Path("d/b2")), 0);
  EXPECT_EQ(renamer.Rename(tree.Path("e/a"), tree.Path("e/a2")), 0);
  EXPECT_EQ(fake.OpenedPaths(), (Names{tree.Path("d/"), tree.Path("e/")}));
  EXPECT_EQ(fake.Calls(SysCall::RenameNoReplace), 3);
  // A failure is met as on the paths.
  fake.Fail(SysCall::RenameNoReplace, EACCES, tree.Path("e/a2"));
  EXPECT_EQ(renamer.Rename(tree.Path("e/a2"), tree.Path("e/a3")), EACCES);
  fake.ClearFailures();
  // Once the folder moves and the renamer forgets it, its old path names
  // nothing, as for a rename by path.
  ASSERT_EQ(RenameNoReplace(tree.Path("e"), tree.Path("f")), 0);
  renamer.Forget();
  EXPECT_EQ(renamer.Rename(tree.Path("e/a2"), tree.Path("e/a3")), ENOENT);
  EXPECT_EQ(tree.List(), (Names{"d/", "d/a2", "d/b2", "d/c", "f/", "f/a2"}));
}

TEST(PlatformFileTimes, LocalTimesUseTheOffsetOfTheirDate) {
  EnvGuard zone("TZ", kCentralEurope);
  TempTree tree;
  tree.WriteFile("f.txt", "x");
  struct Case {
    TDateTime local;
    std::int64_t unixSeconds;
  };
  const Case cases[] = {
      {Encode(2023, 7, 15, 12, 34, 56, 789), 1689417296},  // summer: UTC+2
      {Encode(2023, 1, 15, 12, 34, 56, 789), 1673782496},  // winter: UTC+1
      {Encode(2023, 3, 26, 1, 59, 59, 1), 1679792399},     // the last second before the change
  };
  for (const Case& c : cases) {
    const TDateTime accessed = c.local - 1.0;
    SetFileTimes(tree.Path("f.txt"), kNullDate, accessed, c.local);
    const TFileInfo info = Info(tree.Path("f.txt"));
    EXPECT_EQ(info.ModifiedSec, c.unixSeconds);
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
  const TDateTime when = Encode(2020, 2, 29, 23, 59, 58, 250);
  for (const char* name : {"f.txt", "folder"}) {
    const std::string path = tree.Path(name);
    SetTimes(path, 1111111111, 111111111, 1222222222, 222222222);
    SetFileTimes(path, &when, nullptr);
    TFileInfo info = Info(path);
    EXPECT_EQ(info.AccessedSec, 1583020798) << name;
    EXPECT_EQ(info.AccessedNsec, 250000000);
    EXPECT_EQ(info.ModifiedSec, 1222222222);
    EXPECT_EQ(info.ModifiedNsec, 222222222);

    SetTimes(path, 1111111111, 111111111, 1222222222, 222222222);
    SetFileTimes(path, nullptr, &when);
    info = Info(path);
    EXPECT_EQ(info.AccessedSec, 1111111111) << name;
    EXPECT_EQ(info.AccessedNsec, 111111111);
    EXPECT_EQ(info.ModifiedSec, 1583020798);
    EXPECT_EQ(info.ModifiedNsec, 250000000);
  }
}

TEST(PlatformFileTimes, MissingFileOrRefusedChangeGivesTheError) {
  TempTree tree;
  tree.WriteFile("locked.txt", "x");
  FakeSystemCalls fake;
  fake.Fail(SysCall::SetTimes, EPERM, tree.Path("locked.txt"));
  SystemCallsGuard guard(fake);
  const TDateTime when = Encode(2020, 1, 1, 0, 0, 0, 0);
  const std::pair<std::string, int> cases[] = {
      {tree.Path("missing.txt"), ENOENT}, {"", ENOENT}, {tree.Path("locked.txt"), EPERM}};
  for (const auto& [path, error] : cases) EXPECT_EQ(SetFileTimes(path, when, when, when), error) << path;
}

TEST(PlatformDevice, PathsThatDoNotExistBelongToTheirNearestFolder) {
  TempTree tree;
  tree.WriteFile("a/file.txt", "x");
  struct stat st;
  ASSERT_EQ(stat(tree.Root().c_str(), &st), 0);
  const auto dev = static_cast<std::uint64_t>(st.st_dev);
  EXPECT_EQ(DeviceOf(tree.Path("a/file.txt")), dev);
  EXPECT_EQ(DeviceOf(tree.Path("a/missing/deeper/x.txt")), dev);
  EXPECT_EQ(DeviceOf(tree.Path("a/missing//")), dev);
  EXPECT_TRUE(SameFileSystem(tree.Path("a"), tree.Path("b/c")));

  std::unique_ptr<TempTree> other = TreeOnOtherFileSystem(tree);
  if (!other) GTEST_SKIP() << "/dev/shm is not another file system here";
  EXPECT_FALSE(SameFileSystem(tree.Path("a/new.txt"), other->Path("new/x.txt")));
  // A link lies on its own folder's file system; what is created through it
  // lands where it points.
  ASSERT_EQ(symlink(other->Root().c_str(), tree.Path("link").c_str()), 0);
  EXPECT_EQ(DeviceOf(tree.Path("link")), dev);
  EXPECT_TRUE(SameFileSystem(tree.Path("link/new.txt"), other->Path("new.txt")));
}

// Tests with the system calls replaced by a fake that passes through to the
// real disk unless told otherwise.
class PlatformWithFake : public ::testing::Test {
 protected:
  FakeSystemCalls fake;
  SystemCallsGuard guard{fake};
  TempTree tree;
};

TEST_F(PlatformWithFake, RenameFallsBackToLinkAndUnlinkForFiles) {
  struct Case {
    int renameError;  // what renameat2 answers
    const char* target;
    int expected;
    Names after;
  };
  const Case cases[] = {
      {EINVAL, "b.txt", 0, {"b.txt", "taken.txt"}},
      {ENOSYS, "b.txt", 0, {"b.txt", "taken.txt"}},
      // The link never replaces an entry.
      {EINVAL, "taken.txt", EEXIST, {"a.txt", "taken.txt"}},
  };
  for (const Case& c : cases) {
    TempTree local;
    local.WriteFile("a.txt", "A");
    local.WriteFile("taken.txt", "T");
    fake.ClearFailures();
    fake.Fail(SysCall::RenameNoReplace, c.renameError);
    const int linksBefore = fake.Calls(SysCall::Link);
    EXPECT_EQ(RenameNoReplace(local.Path("a.txt"), local.Path(c.target)), c.expected)
        << c.renameError << " " << c.target;
    EXPECT_EQ(fake.Calls(SysCall::Link), linksBefore + 1);
    EXPECT_EQ(local.List(), c.after);
    EXPECT_EQ(local.ReadFile(c.after[0]), "A");
    EXPECT_EQ(local.ReadFile("taken.txt"), "T");
  }
}

TEST_F(PlatformWithFake, FallbackKeepsTheSourceWhenItCannotBeUnlinked) {
  tree.WriteFile("a.txt", "A");
  fake.Fail(SysCall::RenameNoReplace, EINVAL);
  for (int error : {EPERM, EACCES}) {
    fake.Fail(SysCall::Unlink, error, tree.Path("a.txt"));
    EXPECT_EQ(RenameNoReplace(tree.Path("a.txt"), tree.Path("b.txt")), error);
    // The new link was made and removed again.
    EXPECT_EQ(tree.List(), (Names{"a.txt"}));
    EXPECT_EQ(tree.ReadFile("a.txt"), "A");
    fake.ClearFailures();
    fake.Fail(SysCall::RenameNoReplace, EINVAL);
  }
  EXPECT_EQ(fake.Calls(SysCall::Link), 2);
}

TEST_F(PlatformWithFake, NoFallbackForFoldersOrOtherErrors) {
  tree.WriteFile("d/x.txt", "X");
  tree.WriteFile("a.txt", "A");
  struct Case {
    const char* source;
    int renameError;
  };
  // A folder cannot be hard-linked, and a plain rename could replace an
  // empty folder; any other error is the answer itself.
  const Case cases[] = {{"d", EINVAL}, {"d", ENOSYS}, {"a.txt", EACCES}, {"a.txt", EXDEV}};
  for (const Case& c : cases) {
    fake.ClearFailures();
    fake.Fail(SysCall::RenameNoReplace, c.renameError);
    EXPECT_EQ(RenameNoReplace(tree.Path(c.source), tree.Path("new")), c.renameError)
        << c.source << " " << c.renameError;
  }
  EXPECT_EQ(fake.Calls(SysCall::Link), 0);
  EXPECT_EQ(tree.List(), (Names{"a.txt", "d/", "d/x.txt"}));
}

// The hidden name a copy takes first where no unnamed file can be made, at
// the fixed clock of PlatformWithFake::FixClock.
constexpr const char* kHiddenName = ".brixc-3b9aca02-0.part";

TEST_F(PlatformWithFake, CopiesThroughAnUnnamedFileOrAHiddenName) {
  fake.SetRealTime({1, 2});
  tree.WriteFile("src.txt", std::string(100000, 's'));
  ASSERT_EQ(chmod(tree.Path("src.txt").c_str(), 0640), 0);
  SetTimes(tree.Path("src.txt"), 1500000000, 5, 1400000000, 7);
  // Where the file system cannot make an unnamed file, whatever the kernel
  // answers for it; a hidden name left by a killed run is passed over.
  const int unsupported[] = {0, EOPNOTSUPP, EISDIR, EINVAL};
  for (const int error : unsupported) {
    SCOPED_TRACE(error);
    fake.ClearFailures();
    if (error != 0) fake.Fail(SysCall::OpenUnnamedFile, error);
    const int hiddenOpens = fake.Calls(SysCall::Open);
    tree.WriteFile(kHiddenName, "left by a killed run");
    ASSERT_EQ(CopyFileExclusive(tree.Path("src.txt"), tree.Path("copy.txt")), 0);
    EXPECT_EQ(fake.Calls(SysCall::Open) - hiddenOpens, error == 0 ? 1 : 3);  // the source, then two names
    EXPECT_EQ(tree.ReadFile("copy.txt"), tree.ReadFile("src.txt"));
    const TFileInfo copy = Info(tree.Path("copy.txt"));
    EXPECT_EQ(copy.ModifiedSec, 1400000000);
    EXPECT_EQ(copy.ModifiedNsec, 7);
    struct stat st;
    ASSERT_EQ(stat(tree.Path("copy.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u & ~static_cast<unsigned>(umask(umask(0))));
    EXPECT_EQ(fake.OpenHandles(), 0u);
    EXPECT_EQ(tree.List(), (Names{kHiddenName, "copy.txt", "src.txt"}));
    ASSERT_EQ(unlink(tree.Path("copy.txt").c_str()), 0);
  }
}

TEST_F(PlatformWithFake, EveryFailingStepOfACopyLeavesNoTargetAndNoOpenFile) {
  fake.SetRealTime({1, 2});
  tree.WriteFile("src.txt", std::string(100000, 's'));
  struct Rule {
    SysCall call;
    int error;
    const char* path;  // relative; "" for every path
  };
  enum Through { Both, Unnamed, Hidden };
  struct Case {
    Through through;
    std::vector<Rule> rules;
    int expected;
  };
  const Case cases[] = {
      {Both, {{SysCall::Fstat, EIO, "src.txt"}}, EIO},
      {Unnamed, {{SysCall::OpenUnnamedFile, EACCES, ""}}, EACCES},
      {Hidden, {{SysCall::Open, EACCES, kHiddenName}}, EACCES},
      {Both, {{SysCall::CopyFileRange, EIO, ""}}, EIO},
      {Both, {{SysCall::CopyFileRange, EXDEV, ""}, {SysCall::Read, EIO, "src.txt"}}, EIO},
      {Both, {{SysCall::CopyFileRange, EXDEV, ""}, {SysCall::Write, ENOSPC, ""}}, ENOSPC},
      {Both, {{SysCall::Futimens, EPERM, ""}}, EPERM},
      {Both, {{SysCall::Seek, EIO, "src.txt"}}, EIO},
      // Where the kernel cannot tell data from holes every byte is copied.
      {Both, {{SysCall::Seek, EINVAL, "src.txt"}}, 0},
      // A close that reports a failed write, also once the copy has its name.
      {Both, {{SysCall::Close, EIO, ""}}, EIO},
      {Unnamed, {{SysCall::LinkOpenFile, ENOSPC, ""}}, ENOSPC},
      {Hidden, {{SysCall::RenameNoReplace, EACCES, ""}}, EACCES},
      // Where copy_file_range is refused the bytes are read and written, and
      // where the no-replace rename is, the hidden file is linked.
      {Both, {{SysCall::CopyFileRange, EXDEV, ""}}, 0},
      {Both, {{SysCall::CopyFileRange, EOPNOTSUPP, ""}}, 0},
      {Hidden, {{SysCall::RenameNoReplace, EINVAL, ""}}, 0},
  };
  for (const Case& c : cases) {
    for (const bool unnamed : {true, false}) {
      if (c.through == (unnamed ? Hidden : Unnamed)) continue;
      SCOPED_TRACE(::testing::Message()
                   << "unnamed " << unnamed << ", call " << static_cast<int>(c.rules[0].call) << ", error "
                   << c.rules.back().error);
      fake.ClearFailures();
      if (!unnamed) fake.Fail(SysCall::OpenUnnamedFile, EOPNOTSUPP);
      for (const Rule& r : c.rules) fake.Fail(r.call, r.error, *r.path == '\0' ? "" : tree.Path(r.path));
      EXPECT_EQ(CopyFileExclusive(tree.Path("src.txt"), tree.Path("copy.txt")), c.expected);
      EXPECT_EQ(fake.OpenHandles(), 0u);
      if (c.expected == 0) {
        EXPECT_EQ(tree.ReadFile("copy.txt"), tree.ReadFile("src.txt"));
        ASSERT_EQ(unlink(tree.Path("copy.txt").c_str()), 0);
      }
      EXPECT_EQ(tree.List(), (Names{"src.txt"}));
    }
  }
}

// A move lets go of what cannot be kept (as a user, the owner and the set-id
// bits that would lend it; the mode, extended attributes and holes where
// the file system refuses them), but for root an owner that cannot be set
// fails it: root may give a file to anyone, so the file would arrive as
// root's. Then the source stays and no target is left, by either way of
// making the copy. Times that cannot be set are let go too (a copy fails).
TEST_F(PlatformWithFake, AMoveLetsGoWhatItCannotKeepButTheOwnerForRoot) {
  if (!UnprivilegedUser::RunningAsRoot()) GTEST_SKIP() << "needs root to give the source to another user";
  fake.SetRealTime({1, 2});
  const bool xattrs = TakesUserXattrs(tree.Root());
  struct Case {
    const char* what;
    std::uint32_t uid;  // the effective user the process reports
    gid_t sourceGroup;
    SysCall call;  // fails with error (none when 0)
    int error;
    int expected;
    // After a move that was done:
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool xattr, sparse;
  };
  const mode_t created = 06755 & 0777 & ~Umask();
  const Case cases[] = {
      {"root keeps everything", 0, 5678, SysCall::Close, 0, 0, 1234, 5678, 06755, true, true},
      {"root cannot set the owner", 0, 5678, SysCall::Fchown, EPERM, EPERM, 0, 0, 0, false, false},
      {"nor on a file system without owners", 0, 5678, SysCall::Fchown, EINVAL, EINVAL, 0, 0, 0, false,
       false},
      {"a user cannot give the file away", 1000, 0, SysCall::Fchown, EPERM, 0, 0, 0, 02755, true, true},
      {"nor to a group of others", 1000, 5678, SysCall::Fchown, EPERM, 0, 0, 0, 0755, true, true},
      {"the mode refused", 0, 5678, SysCall::Fchmod, EPERM, 0, 1234, 5678, created, true, true},
      {"no attributes there", 0, 5678, SysCall::SetXattr, EOPNOTSUPP, 0, 1234, 5678, 06755, false, true},
      {"attributes unreadable", 0, 5678, SysCall::ListXattrs, EIO, 0, 1234, 5678, 06755, false, true},
      {"a value unreadable", 0, 5678, SysCall::GetXattr, EIO, 0, 1234, 5678, 06755, false, true},
      {"no data and holes", 0, 5678, SysCall::Seek, EINVAL, 0, 1234, 5678, 06755, true, false},
      {"a failed seek", 0, 5678, SysCall::Seek, EIO, EIO, 0, 0, 0, false, false},
      {"the times refused", 0, 5678, SysCall::Futimens, EPERM, 0, 1234, 5678, 06755, true, true},
  };
  const std::string bytes = SparseBytes();
  for (const Case& c : cases) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.what << (unnamed ? ", unnamed" : ", hidden name"));
      const std::string source = tree.Path("src.bin"), target = tree.Path("out.bin");
      WriteSparse(tree, "src.bin");
      ASSERT_EQ(chown(source.c_str(), 1234, c.sourceGroup), 0);
      ASSERT_EQ(chmod(source.c_str(), 06755), 0);
      if (xattrs) {
        ASSERT_EQ(setxattr(source.c_str(), "user.origin", "camera", 6, 0), 0);
      }
      fake.ClearFailures();
      fake.SetEffectiveUid(c.uid);
      if (!unnamed) fake.Fail(SysCall::OpenUnnamedFile, EOPNOTSUPP);
      if (c.error != 0) fake.Fail(c.call, c.error);
      EXPECT_EQ(MoveFileAcrossFileSystems(source, target), c.expected);
      EXPECT_EQ(fake.OpenHandles(), 0u);
      if (c.expected != 0) {
        EXPECT_EQ(tree.List(), (Names{"src.bin"}));
        EXPECT_EQ(StatOf(source).st_uid, 1234u);
        EXPECT_EQ(tree.ReadFile("src.bin"), bytes);
        ASSERT_EQ(unlink(source.c_str()), 0);
        continue;
      }
      EXPECT_EQ(tree.List(), (Names{"out.bin"}));
      const struct stat st = StatOf(target);
      EXPECT_EQ(st.st_uid, c.owner);
      EXPECT_EQ(st.st_gid, c.group);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      if (xattrs) {
        EXPECT_EQ(Xattr(target, "user.origin"), c.xattr ? "camera" : "");
      }
      EXPECT_EQ(HoldsItsHoles(target), c.sparse);
      EXPECT_EQ(tree.ReadFile("out.bin"), bytes);
      ASSERT_EQ(unlink(target.c_str()), 0);
    }
  }
}

// A date the file system cannot hold is kept as the nearest one it can,
// without an error: reading the times back tells, and names the time it
// did not hold (the modified one first). A time rounded down by less than a
// file system's precision is held: FAT keeps a modified time to two
// seconds and an accessed one to the day.
TEST_F(PlatformWithFake, ATimeTheFileSystemCannotHoldIsRejected) {
  tree.WriteFile("f.txt", "x");
  using Store = FakeSystemCalls::TimeStore;
  // ext4's range: the years 1901 to 2446.
  const Store ext4 = [](bool, TTimeSpec t) {
    constexpr std::int64_t kFirst = -2147483648LL, kLast = 15032385535LL;
    if (t.Sec <= kFirst) return TTimeSpec{kFirst, 0};
    if (t.Sec >= kLast) return TTimeSpec{kLast, 0};
    return t;
  };
  const Store fat = [](bool accessed, TTimeSpec t) {
    const std::int64_t step = accessed ? 86400 : 2;
    return TTimeSpec{t.Sec - ((t.Sec % step) + step) % step, 0};
  };
  // Moves one of the times by a span.
  const auto shift = [](bool which, std::int64_t sec, std::int64_t nsec) {
    return Store([=](bool accessed, TTimeSpec t) {
      if (accessed != which) return t;
      t.Sec += sec;
      t.Nsec += nsec;
      if (t.Nsec < 0) {
        t.Nsec += 1000000000;
        --t.Sec;
      }
      return t;
    });
  };
  const TDateTime late = Encode(9999, 12, 31, 23, 59, 59, 999);
  const TDateTime early = Encode(1026, 1, 1, 0, 0, 0, 0);
  const TDateTime fine = Encode(2020, 2, 29, 23, 59, 59, 250);
  enum Rejected { None, Accessed, Modified };
  struct Case {
    const char* what;
    Store store;
    const TDateTime* accessed;
    const TDateTime* modified;
    Rejected rejected;
  };
  const Case cases[] = {
      {"too late", ext4, &fine, &late, Modified},
      {"too early", ext4, &early, nullptr, Accessed},
      {"both", ext4, &early, &late, Modified},
      {"within the range", ext4, &fine, &fine, None},
      {"FAT's precision", fat, &fine, &fine, None},
      {"moved forward", shift(false, 0, 1), &fine, &fine, Modified},
      {"two seconds earlier", shift(false, -2, 0), &fine, &fine, Modified},
      {"just under two seconds earlier", shift(false, -1, -999999999), &fine, &fine, None},
      {"a day earlier", shift(true, -86400, 0), &fine, &fine, Accessed},
      {"an accessed time hours earlier", shift(true, -3600 * 23, 0), &fine, &fine, None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.SetTimeStore(c.store);
    const TDateTime* rejected = &early;
    EXPECT_EQ(SetFileTimesChecked(tree.Path("f.txt"), c.accessed, c.modified, rejected),
              c.rejected == None ? 0 : EOVERFLOW);
    EXPECT_EQ(rejected, c.rejected == None ? nullptr : c.rejected == Accessed ? c.accessed : c.modified);
  }
  fake.SetTimeStore(nullptr);
  // A time that cannot be set at all is no rejected date.
  fake.Fail(SysCall::SetTimes, EPERM);
  const TDateTime* rejected = &early;
  EXPECT_EQ(SetFileTimesChecked(tree.Path("f.txt"), &late, &late, rejected), EPERM);
  EXPECT_EQ(rejected, nullptr);
}

// The same on real disks, at both ends of the years: ext4 clamps them,
// tmpfs holds them.
TEST(PlatformFileTimes, DatesBeyondARealFileSystemsRangeAreRejected) {
  TempTree tree;
  std::vector<const TempTree*> trees = {&tree};
  std::unique_ptr<TempTree> other = TreeOnOtherFileSystem(tree);
  if (other) trees.push_back(other.get());
  const TDateTime late = Encode(9999, 12, 31, 23, 59, 59, 0);
  const TDateTime early = Encode(1026, 1, 1, 0, 0, 0, 0);
  int clamping = 0;
  for (const TempTree* t : trees) {
    SCOPED_TRACE(t->Root());
    t->WriteFile("f.txt", "x");
    // Whether this file system holds the last year: set and read back.
    SetTimes(t->Path("f.txt"), 0, 0, 253402300799, 0);  // 9999-12-31 23:59:59 UTC
    const bool holds = StatOf(t->Path("f.txt")).st_mtim.tv_sec == 253402300799;
    if (!holds) ++clamping;
    for (const TDateTime* date : {&late, &early}) {
      const TDateTime* rejected = nullptr;
      EXPECT_EQ(SetFileTimesChecked(t->Path("f.txt"), date, date, rejected), holds ? 0 : EOVERFLOW);
      EXPECT_EQ(rejected, holds ? nullptr : date);
    }
  }
  if (clamping == 0) GTEST_SKIP() << "no file system here clamps dates";
}

// Created by a signal handler while a copy runs.
std::string gLateTarget;

TEST_F(PlatformWithFake, ATargetThatIsThereFailsBeforeAnyByteIsCopied) {
  tree.WriteFile("src.txt", "new");
  tree.WriteFile("taken.txt", "old");
  EXPECT_EQ(CopyFileExclusive(tree.Path("src.txt"), tree.Path("taken.txt")), EEXIST);
  EXPECT_EQ(fake.Calls(SysCall::OpenUnnamedFile), 0);
  // One that appears while the bytes are copied is not replaced either.
  for (const bool unnamed : {true, false}) {
    fake.ClearFailures();
    if (!unnamed) fake.Fail(SysCall::OpenUnnamedFile, EOPNOTSUPP);
    fake.RaiseSignalOnCall(SysCall::Futimens, 1, SIGUSR1);
    gLateTarget = tree.Path("late.txt");
    void (*old)(int) = signal(SIGUSR1, [](int) {
      const int fd = open(gLateTarget.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd >= 0) close(fd);
    });
    EXPECT_EQ(CopyFileExclusive(tree.Path("src.txt"), tree.Path("late.txt")), EEXIST) << unnamed;
    signal(SIGUSR1, old);
    EXPECT_EQ(tree.ReadFile("late.txt"), "");
    EXPECT_EQ(tree.List(), (Names{"late.txt", "src.txt", "taken.txt"}));
    ASSERT_EQ(unlink(tree.Path("late.txt").c_str()), 0);
  }
  EXPECT_EQ(fake.OpenHandles(), 0u);
}

// A copy or a move to another file system killed before or after each of
// its system calls: the target is missing or whole, with its times, and a
// move's source goes only once its target is whole.
TEST(PlatformCopyKilled, TheTargetIsMissingOrWholeWhereverTheProcessDies) {
  TempTree tree;
  std::string bytes(200 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 1000);
  // The calls of each way; the source is opened by both. A move also makes
  // those that keep what a rename keeps, and removes its source.
  const std::vector<SysCall> unnamedCalls = {
      SysCall::Open,  SysCall::OpenUnnamedFile, SysCall::Seek,         SysCall::Read,
      SysCall::Write, SysCall::Futimens,        SysCall::LinkOpenFile, SysCall::Close};
  const std::vector<SysCall> hiddenCalls = {SysCall::Open,           SysCall::Seek,     SysCall::Read,
                                            SysCall::Write,          SysCall::Futimens, SysCall::Close,
                                            SysCall::RenameNoReplace};
  const std::vector<SysCall> moveCalls = {SysCall::Fchmod, SysCall::ListXattrs, SysCall::Unlink};
  int killed = 0, rounds = 0;
  for (const bool move : {false, true}) {
    for (const bool unnamed : {true, false}) {
      std::vector<SysCall> calls = unnamed ? unnamedCalls : hiddenCalls;
      if (move) calls.insert(calls.end(), moveCalls.begin(), moveCalls.end());
      for (const SysCall call : calls) {
        for (const FakeSystemCalls::When when :
             {FakeSystemCalls::When::Before, FakeSystemCalls::When::After}) {
          // The second read or write lands in the middle of the bytes.
          const int nth = call == SysCall::Read || call == SysCall::Write ? 2 : 1;
          SCOPED_TRACE(::testing::Message()
                       << "move " << move << ", unnamed " << unnamed << ", call " << static_cast<int>(call)
                       << ", after " << (when == FakeSystemCalls::When::After) << ", nth " << nth);
          tree.WriteFile("src.bin", bytes);
          tree.MakeDir("out");
          SetTimes(tree.Path("src.bin"), 1500000000, 5, 1400000000, 7);
          ++rounds;
          const testing::ChildEnd end = testing::RunInChild([&] {
            FakeSystemCalls fake;
            // The bytes go through read and write, 64 KiB at a time.
            fake.Fail(SysCall::CopyFileRange, EXDEV);
            if (!unnamed) fake.Fail(SysCall::OpenUnnamedFile, EOPNOTSUPP);
            fake.RaiseSignalOnCall(call, nth, SIGKILL, when);
            SystemCallsGuard guard(fake);
            const std::string source = tree.Path("src.bin"), target = tree.Path("out/copy.bin");
            const int error =
                move ? MoveFileAcrossFileSystems(source, target) : CopyFileExclusive(source, target);
            if (error != 0) throw std::runtime_error("failed");
          });
          ASSERT_NE(end, testing::ChildEnd::Failed);
          if (end == testing::ChildEnd::Killed) ++killed;
          const bool hasSource = tree.Exists("src.bin");
          if (tree.Exists("out/copy.bin")) {
            EXPECT_EQ(tree.ReadFile("out/copy.bin"), bytes);
            EXPECT_EQ(Info(tree.Path("out/copy.bin")).ModifiedSec, 1400000000);
            EXPECT_EQ(Info(tree.Path("out/copy.bin")).ModifiedNsec, 7);
          } else {
            EXPECT_TRUE(hasSource);
            EXPECT_NE(end, testing::ChildEnd::Finished);
          }
          if (hasSource) {
            EXPECT_EQ(tree.ReadFile("src.bin"), bytes);
          }
          if (end == testing::ChildEnd::Finished) {
            EXPECT_EQ(hasSource, !move);
          }
          // Nothing else: at most the hidden file of a copy killed halfway.
          for (const std::string& name : tree.List()) {
            if (name == "src.bin" || name == "out/" || name == "out/copy.bin") continue;
            EXPECT_TRUE(!unnamed && name.starts_with("out/.brixc-") && name.ends_with(".part")) << name;
            ASSERT_EQ(unlink(tree.Path(name).c_str()), 0);
          }
          unlink(tree.Path("out/copy.bin").c_str());
        }
      }
    }
  }
  // Every call of the table is made: every child was killed.
  EXPECT_EQ(killed, rounds);
}

TEST_F(PlatformWithFake, FailedWriteOrCloseRemovesTheCreatedFile) {
  for (SysCall call : {SysCall::Write, SysCall::Close}) {
    fake.ClearFailures();
    fake.Fail(call, EIO, tree.Path("new.json"));
    EXPECT_EQ(CreateFileExclusive(tree.Path("new.json"), "{}"), EIO);
    EXPECT_FALSE(tree.Exists("new.json"));
    EXPECT_EQ(fake.OpenHandles(), 0u);
  }
}

TEST_F(PlatformWithFake, ReadersCloseWhatTheyOpened) {
  tree.WriteFile("a.txt", "A");
  tree.WriteFile("d/x.txt", "X");
  fake.Fail(SysCall::Read, EIO, tree.Path("a.txt"));
  fake.Fail(SysCall::Fstat, EIO, tree.Path("d/x.txt"));
  struct Case {
    std::string path;
    std::string message;
    bool opens;  // for OpenForReading, which reads nothing
  };
  const Case cases[] = {
      {tree.Path("a.txt"), "Unable to read file \"" + tree.Path("a.txt") + "\": Input/output error", true},
      {tree.Path("d/x.txt"), "Unable to open file \"" + tree.Path("d/x.txt") + "\": Input/output error",
       false},
      {tree.Path("d"), "Unable to open file \"" + tree.Path("d") + "\": Is a directory", false},
  };
  for (const Case& c : cases) {
    EXPECT_THROW_MSG(ReadFile(c.path), EFileError, c.message);
    EXPECT_EQ(fake.OpenHandles(), 0u) << c.path;
    {
      const TUniqueFd fd = OpenForReading(c.path);
      EXPECT_EQ(fd.IsOpen(), c.opens) << c.path;
    }
    EXPECT_EQ(fake.OpenHandles(), 0u) << c.path;
  }
  std::vector<TDirEntry> entries;
  EXPECT_TRUE(ReadDirectory(tree.Path("d"), entries));
  EXPECT_EQ(fake.OpenHandles(), 0u);
  fake.Fail(SysCall::OpenDir, EACCES, tree.Path("d"));
  EXPECT_FALSE(ReadDirectory(tree.Path("d"), entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(PlatformWithFake, CreateFoldersStopsAtAFolderThatCannotBeMade) {
  fake.Fail(SysCall::MakeDir, EACCES, tree.Path("a/b"));
  EXPECT_EQ(CreateFolders(tree.Path("a/b/c/")), EACCES);
  EXPECT_EQ(tree.List(), (Names{"a/"}));
  fake.ClearFailures();
  EXPECT_EQ(CreateFolders(tree.Path("a//b/c/")), 0);
  EXPECT_EQ(tree.List(), (Names{"a/", "a/b/", "a/b/c/"}));
  // A file in the way is no folder.
  tree.WriteFile("f", "");
  EXPECT_EQ(CreateFolders(tree.Path("f/g")), ENOTDIR);
}

}  // namespace
}  // namespace brix
