// The private temporary folder: made in $TMPDIR for the owner alone, files
// made new in it, everything removed with it (links removed, not followed),
// and the failures of each step injected through the system calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/Exceptions.h"
#include "common/PrivateTempFolder.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using testing::FakeSystemCalls;
using testing::SysCall;
using testing::SystemCallsGuard;
using testing::TempTree;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PrivateTempFolder, OwnFolderAndNewFilesRemovedWithIt) {
  TempTree tree;
  tree.WriteFile("outside.txt", "kept");
  testing::ScopedEnv tmp("TMPDIR", (tree.Root() + "//").c_str());
  EXPECT_EQ(TPrivateTempFolder::TempRoot(), tree.Root());
  std::string path;
  {
    TPrivateTempFolder folder("brixc-test-");
    path = folder.Path();
    EXPECT_EQ(path.rfind(tree.Root() + "/brixc-test-", 0), 0u) << path;
    EXPECT_EQ(path.size(), tree.Root().size() + 1 + 11 + 6);
    EXPECT_EQ(ModeOf(path), 0700u);
    folder.WriteNewFile("args.txt", "-a\n");
    EXPECT_EQ(tree.ReadFile(path.substr(tree.Root().size() + 1) + "/args.txt"), "-a\n");
    EXPECT_EQ(ModeOf(folder.FileName("args.txt")) & 0077, 0u);
    // A name that is taken, even by a link, is never written through.
    ASSERT_EQ(symlink(tree.Path("outside.txt").c_str(), folder.FileName("link").c_str()), 0);
    EXPECT_THROW(folder.WriteNewFile("link", "x"), EFileError);
    EXPECT_THROW(folder.WriteNewFile("args.txt", "x"), EFileError);
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(tree.ReadFile("outside.txt"), "kept");
}

TEST(PrivateTempFolder, InjectedFailures) {
  TempTree tree;
  testing::ScopedEnv tmp("TMPDIR", tree.Root().c_str());
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);

  fake.Fail(SysCall::MakeTempFolder, ENOSPC);
  EXPECT_THROW_MSG(TPrivateTempFolder("brixc-test-"), EFileError,
                   "Unable to create a temporary folder in \"" + tree.Root() + "\": No space left on device");
  EXPECT_EQ(tree.List(), std::vector<std::string>{});
  fake.ClearFailures();

  std::string path;
  {
    TPrivateTempFolder folder("brixc-test-");
    path = folder.Path();
    fake.Fail(SysCall::Open, EACCES, folder.FileName("a.txt"));
    EXPECT_THROW_MSG(folder.WriteNewFile("a.txt", "x"), EFileError,
                     "Unable to create file \"" + folder.FileName("a.txt") + "\": Permission denied");
    fake.Fail(SysCall::Write, ENOSPC, folder.FileName("b.txt"));
    EXPECT_THROW_MSG(folder.WriteNewFile("b.txt", "x"), EFileError,
                     "Unable to write file \"" + folder.FileName("b.txt") + "\": No space left on device");
    EXPECT_EQ(tree.List(), std::vector<std::string>{path.substr(tree.Root().size() + 1) + "/"})
        << "the partial file is removed";
    EXPECT_EQ(fake.OpenHandles(), 0u);
    // A folder that cannot be removed stays, and its owner goes quietly.
    fake.Fail(SysCall::RemoveTree, EBUSY, path);
  }
  EXPECT_EQ(fake.Calls(SysCall::RemoveTree), 1);
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace brix
