// Rename, move and copy of one item on real temporary folders: missing
// folders are created, existing entries are never replaced or overwritten, a
// rename to the own path is a no-op, and files (not folders) cross to another
// file system: /dev/shm when it is one, and always with a fake whose renameat2
// answers EXDEV.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileQueries.h"
#include "engine/FileOperations.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using testing::FakeSystemCalls;
using testing::SysCall;
using testing::SystemCallsGuard;
using testing::TempTree;
using Names = std::vector<std::string>;

void SetModified(const std::string& path, std::int64_t sec, long nsec) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(sec), nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TFileInfo Info(const std::string& path) {
  TFileInfo info;
  EXPECT_TRUE(GetFileInfo(path, info)) << path;
  return info;
}

std::unique_ptr<TempTree> TreeOnOtherFileSystem(const TempTree& main) {
  if (access("/dev/shm", W_OK) != 0) return nullptr;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", "/dev/shm", 1);
  auto tree = std::make_unique<TempTree>();
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  if (SameFileSystem(tree->Root(), main.Root())) return nullptr;
  return tree;
}

TEST(FileOperations, RenameAndMoveCreateMissingFolders) {
  for (TBatchMode mode : {TBatchMode::Rename, TBatchMode::Move}) {
    TempTree tree;
    tree.WriteFile("a.txt", "A");
    tree.MakeDir("d/inner");
    tree.WriteFile("d/inner/x.txt", "X");
    EXPECT_EQ(ExecuteFileOperation(mode, tree.Path("a.txt"), tree.Path("new/deeper/b.txt")), 0);
    EXPECT_EQ(ExecuteFileOperation(mode, tree.Path("d"), tree.Path("elsewhere/d2")), 0);
    EXPECT_EQ(tree.List(), (Names{"elsewhere/", "elsewhere/d2/", "elsewhere/d2/inner/",
                                  "elsewhere/d2/inner/x.txt", "new/", "new/deeper/", "new/deeper/b.txt"}));
    EXPECT_EQ(tree.ReadFile("new/deeper/b.txt"), "A");
  }
}

TEST(FileOperations, CaseOnlyRenameNeverReplaces) {
  TempTree tree;
  tree.WriteFile("photo.JPG", "upper");
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Rename, tree.Path("photo.JPG"), tree.Path("photo.jpg")), 0);
  EXPECT_EQ(tree.List(), (Names{"photo.jpg"}));

  tree.WriteFile("photo.JPG", "other");
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Rename, tree.Path("photo.JPG"), tree.Path("photo.jpg")), EEXIST);
  EXPECT_EQ(tree.ReadFile("photo.JPG"), "other");
  EXPECT_EQ(tree.ReadFile("photo.jpg"), "upper");
}

TEST(FileOperations, ExistingTargetsStayIntact) {
  struct Case {
    TBatchMode mode;
    std::string source, target;
  };
  const Case cases[] = {
      {TBatchMode::Rename, "a.txt", "b.txt"}, {TBatchMode::Move, "a.txt", "b.txt"},
      {TBatchMode::Copy, "a.txt", "b.txt"},   {TBatchMode::Rename, "a.txt", "empty"},
      {TBatchMode::Rename, "d", "empty"},     {TBatchMode::Move, "d", "b.txt"},
      {TBatchMode::Copy, "a.txt", "a.txt"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.WriteFile("a.txt", "A");
    tree.WriteFile("b.txt", "B");
    tree.WriteFile("d/x.txt", "X");
    tree.MakeDir("empty");
    SetModified(tree.Path("a.txt"), 1300000000, 5);
    EXPECT_EQ(ExecuteFileOperation(c.mode, tree.Path(c.source), tree.Path(c.target)), EEXIST)
        << BatchModeName(c.mode) << " " << c.source << " -> " << c.target;
    EXPECT_EQ(tree.List(), (Names{"a.txt", "b.txt", "d/", "d/x.txt", "empty/"}));
    EXPECT_EQ(tree.ReadFile("a.txt"), "A");
    EXPECT_EQ(tree.ReadFile("b.txt"), "B");
    EXPECT_EQ(Info(tree.Path("a.txt")).ModifiedNsec, 5);
  }
}

TEST(FileOperations, RenameToOwnPathLeavesTheEntryUntouched) {
  for (TBatchMode mode : {TBatchMode::Rename, TBatchMode::Move}) {
    TempTree tree;
    tree.WriteFile("a.txt", "A");
    tree.MakeDir("d");
    SetModified(tree.Path("a.txt"), 1300000000, 777);
    EXPECT_EQ(ExecuteFileOperation(mode, tree.Path("a.txt"), tree.Path("a.txt")), 0);
    EXPECT_EQ(ExecuteFileOperation(mode, tree.Path("d"), tree.Path("d")), 0);
    EXPECT_EQ(ExecuteFileOperation(mode, tree.Path("gone.txt"), tree.Path("gone.txt")), ENOENT);
    EXPECT_EQ(tree.List(), (Names{"a.txt", "d/"}));
    const TFileInfo info = Info(tree.Path("a.txt"));
    EXPECT_EQ(info.ModifiedSec, 1300000000);
    EXPECT_EQ(info.ModifiedNsec, 777);
  }
}

// A batch's operations in order, with the folder renamer, do what the same
// operations one by one do: here a link's path runs through a folder of the
// batch ("m" is "r/c/.."), so once that folder is renamed, "m/" names
// nothing and the last rename fails, as it does by path.
TEST(FileOperations, ABatchInOrderDoesWhatEachOperationAloneDoes) {
  struct Step {
    const char* source;
    const char* target;
    bool regularFile;
  };
  const Step steps[] = {{"m/a.txt", "m/a2.txt", true},
                        {"m/c", "m/c2", false},
                        {"m/b.txt", "m/b2.txt", true},
                        {"r/d.txt", "other/d.txt", true}};
  TempTree alone, inOrder;
  for (const TempTree* tree : {&alone, &inOrder}) {
    for (const char* name : {"r/a.txt", "r/b.txt", "r/d.txt"}) tree->WriteFile(name, "x");
    tree->MakeDir("r/c");
    ASSERT_EQ(symlink("r/c/..", tree->Path("m").c_str()), 0);
  }
  TFolderRenamer renamer;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.source);
    const int expected =
        ExecuteFileOperation(TBatchMode::Rename, alone.Path(step.source), alone.Path(step.target));
    EXPECT_EQ(ExecuteFileOperation(TBatchMode::Rename, inOrder.Path(step.source), inOrder.Path(step.target),
                                   step.regularFile, renamer),
              expected);
  }
  EXPECT_EQ(inOrder.List(), alone.List());
  EXPECT_EQ(alone.List(), (Names{"m", "other/", "other/d.txt", "r/", "r/a2.txt", "r/b.txt", "r/c2/"}));
}

TEST(FileOperations, CopyCreatesTheFolderAndKeepsTheModifiedTime) {
  TempTree tree;
  tree.WriteFile("a.txt", "content");
  SetModified(tree.Path("a.txt"), 1234567890, 123456789);
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Copy, tree.Path("a.txt"), tree.Path("out/sub/a.txt")), 0);
  EXPECT_EQ(tree.ReadFile("out/sub/a.txt"), "content");
  EXPECT_EQ(tree.ReadFile("a.txt"), "content");
  const TFileInfo copy = Info(tree.Path("out/sub/a.txt"));
  EXPECT_EQ(copy.ModifiedSec, 1234567890);
  EXPECT_EQ(copy.ModifiedNsec, 123456789);

  // Only regular files are copied; a FIFO fails at once instead of blocking.
  tree.WriteFile("d/x.txt", "X");
  ASSERT_EQ(mkfifo(tree.Path("pipe.jpg").c_str(), 0600), 0);
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Copy, tree.Path("d"), tree.Path("out/d")), EISDIR);
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Copy, tree.Path("pipe.jpg"), tree.Path("out/pipe.jpg")), EINVAL);
  EXPECT_EQ(tree.List(), (Names{"a.txt", "d/", "d/x.txt", "out/", "out/sub/", "out/sub/a.txt", "pipe.jpg"}));
}

// A target folder that cannot be made fails the operation with the reason
// of the step that failed, before the source is touched.
TEST(FileOperations, AFolderThatCannotBeMadeGivesItsReason) {
  struct Case {
    const char* name;
    int injected;  // MakeDir of "out" fails with it; 0: nothing injected
    int expected;
  };
  const Case cases[] = {
      {"a file stands in the way", 0, ENOTDIR},
      {"refused", EACCES, EACCES},
      {"read-only", EROFS, EROFS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TBatchMode mode : {TBatchMode::Rename, TBatchMode::Copy}) {
      TempTree tree;
      tree.WriteFile("a.txt", "A");
      if (c.injected == 0) tree.WriteFile("out", "a file");
      FakeSystemCalls fake;
      if (c.injected != 0) fake.Fail(SysCall::MakeDir, c.injected, tree.Path("out"));
      SystemCallsGuard guard(fake);
      EXPECT_EQ(ExecuteFileOperation(mode, tree.Path("a.txt"), tree.Path("out/in/a.txt")), c.expected);
      EXPECT_EQ(fake.Calls(SysCall::RenameNoReplace) + fake.Calls(SysCall::Open), 0);
      EXPECT_EQ(tree.ReadFile("a.txt"), "A");
    }
  }
}

TEST(FileOperations, UnknownModeThrowsBeforeTouchingTheDisk) {
  TempTree tree;
  tree.WriteFile("a.txt", "A");
  EXPECT_THROW_MSG(
      ExecuteFileOperation(static_cast<TBatchMode>(7), tree.Path("a.txt"), tree.Path("new/a.txt")), Exception,
      "Unknown batch mode (7)");
  EXPECT_EQ(tree.List(), (Names{"a.txt"}));
}

// Moves and copies from tree to other, which lies on another file system.
void CheckFilesCrossFoldersDoNot(const TempTree& tree, const TempTree& other) {
  tree.WriteFile("a.txt", "A");
  tree.WriteFile("b.txt", "B");
  tree.WriteFile("c.txt", "C");
  tree.WriteFile("d/x.txt", "X");
  other.WriteFile("taken.txt", "T");
  // Another user's program, where the test may give files away: the move
  // keeps its owner and its set-user-id bit, as a rename would.
  const uid_t owner = geteuid() == 0 ? 1234 : geteuid();
  ASSERT_EQ(chown(tree.Path("a.txt").c_str(), owner, getegid()), 0);
  ASSERT_EQ(chmod(tree.Path("a.txt").c_str(), 04755), 0);
  SetModified(tree.Path("a.txt"), 1234567890, 123456789);

  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Move, tree.Path("a.txt"), other.Path("in/a.txt")), 0);
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Copy, tree.Path("b.txt"), other.Path("b.txt")), 0);
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Rename, tree.Path("c.txt"), other.Path("taken.txt")), EEXIST);
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Move, tree.Path("d"), other.Path("d")), EXDEV);

  EXPECT_EQ(tree.List(), (Names{"b.txt", "c.txt", "d/", "d/x.txt"}));
  EXPECT_EQ(other.List(), (Names{"b.txt", "in/", "in/a.txt", "taken.txt"}));
  EXPECT_EQ(other.ReadFile("in/a.txt"), "A");
  EXPECT_EQ(other.ReadFile("taken.txt"), "T");
  const TFileInfo moved = Info(other.Path("in/a.txt"));
  EXPECT_EQ(moved.ModifiedSec, 1234567890);
  EXPECT_EQ(moved.ModifiedNsec, 123456789);
  struct stat st;
  ASSERT_EQ(stat(other.Path("in/a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_mode & 07777, 04755u);
}

TEST(FileOperations, FilesCrossFileSystemsFoldersDoNot) {
  TempTree tree;
  std::unique_ptr<TempTree> other = TreeOnOtherFileSystem(tree);
  if (!other) GTEST_SKIP() << "/dev/shm is not another file system here";
  CheckFilesCrossFoldersDoNot(tree, *other);
}

// The same where renameat2 answers EXDEV, so it runs on any machine.
TEST(FileOperations, FilesCrossSimulatedFileSystemsFoldersDoNot) {
  TempTree tree, other;
  FakeSystemCalls fake;
  fake.Fail(SysCall::RenameNoReplace, EXDEV);
  SystemCallsGuard guard(fake);
  CheckFilesCrossFoldersDoNot(tree, other);
  EXPECT_EQ(fake.OpenHandles(), 0u);
}

TEST(FileOperations, MoveAcrossFileSystemsKeepsTheSourceWhenItCannotBeRemoved) {
  TempTree tree, other;
  tree.WriteFile("ro/a.txt", "A");
  FakeSystemCalls fake;
  fake.Fail(SysCall::RenameNoReplace, EXDEV);
  fake.Fail(SysCall::Unlink, EACCES, tree.Path("ro/a.txt"));
  SystemCallsGuard guard(fake);
  EXPECT_EQ(ExecuteFileOperation(TBatchMode::Move, tree.Path("ro/a.txt"), other.Path("a.txt")), EACCES);
  EXPECT_EQ(tree.ReadFile("ro/a.txt"), "A");
  // The copy was made and removed again.
  EXPECT_EQ(fake.Calls(SysCall::Unlink), 2);
  EXPECT_TRUE(other.List().empty());
}

}  // namespace
}  // namespace brix
