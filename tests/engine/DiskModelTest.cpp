// The model of the disk that the checks try the operations on: it must
// give each operation the result the system calls give on a real disk (the
// errno value included), and never touch the disk itself. Each case runs its
// steps on the model and on a real copy of the tree, and the two must agree;
// the cases of permissions run as an unprivileged user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/FileOperations.h"
#include "items/BatchMode.h"
#include "items/DiskModel.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

namespace brix {
namespace {

using testing::TempTree;

struct TStep {
  TBatchMode Mode;
  const char* Source;  // relative to the tree
  const char* Target;  // relative to the tree; may end in "/"
};

void Make(const TempTree& tree, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    if (e.ends_with("/"))
      tree.MakeDir(e.substr(0, e.size() - 1));
    else
      tree.WriteFile(e, e);
  }
}

struct TCase {
  const char* name;
  std::vector<std::string> entries;
  std::vector<TStep> steps;
  std::map<std::string, mode_t> modes = {};  // entry (without a trailing "/") -> permission bits
  std::vector<std::string> others = {};      // entries that stay another user's
};

// Runs the steps on the model and on a real copy of the tree; with modes or
// others, as an unprivileged user (skipped where the tree cannot be set up).
void ExpectModelAgrees(const TCase& c) {
  SCOPED_TRACE(c.name);
  const bool unprivileged = !c.modes.empty() || !c.others.empty();
  if (!c.others.empty() && !testing::UnprivilegedUser::RunningAsRoot()) {
    std::printf("skipped \"%s\": only root can give files to another user\n", c.name);
    return;
  }
  TempTree modelled, real;
  for (const TempTree* tree : {&modelled, &real}) {
    Make(*tree, c.entries);
    if (unprivileged && !testing::UnprivilegedUser::PrepareTree(*tree, c.others)) {
      std::printf("skipped \"%s\": the unprivileged user cannot reach the test folder\n", c.name);
      return;
    }
    for (const auto& [entry, mode] : c.modes) ASSERT_EQ(chmod(tree->Path(entry).c_str(), mode), 0) << entry;
  }
  const std::vector<std::string> before = modelled.List();
  std::optional<testing::UnprivilegedUser> user;
  if (unprivileged) user.emplace();
  TDiskModel model;
  for (const TStep& step : c.steps) {
    const std::string source = step.Source, target = step.Target;
    const int expected = ExecuteFileOperation(step.Mode, real.Path(source), real.Path(target));
    const int answer = step.Mode == TBatchMode::Copy
                           ? model.Copy(modelled.Path(source), modelled.Path(target))
                           : model.Rename(modelled.Path(source), modelled.Path(target));
    EXPECT_EQ(answer, expected) << BatchModeName(step.Mode) << " " << source << " -> " << target << ": "
                                << std::strerror(answer) << " / " << std::strerror(expected);
  }
  user.reset();
  EXPECT_EQ(modelled.List(), before);  // the model never touches the disk
}

TEST(DiskModel, OperationsSucceedAndFailAsOnDisk) {
  using Case = TCase;
  // Folder names a tag may make: one longer than a name can be, and enough
  // of the longest to make a path longer than a path can be.
  const std::string longName(NAME_MAX + 1, 'x');
  const std::string intoLongFolder = longName + "/a", copyIntoLongFolder = "n/" + longName + "/b";
  std::string deepPath;
  while (deepPath.size() < PATH_MAX) deepPath += std::string(NAME_MAX, 'd') + "/";
  const std::string intoDeepPath = deepPath + "a";
  const Case cases[] = {
      {"a folder name longer than a name can be",
       {"a", "b"},
       {{TBatchMode::Move, "a", intoLongFolder.c_str()},
        {TBatchMode::Copy, "b", copyIntoLongFolder.c_str()}}},
      {"a path longer than a path can be", {"a"}, {{TBatchMode::Move, "a", intoDeepPath.c_str()}}},
      {"rename, then onto a taken name",
       {"a", "b"},
       {{TBatchMode::Rename, "a", "c"}, {TBatchMode::Rename, "b", "c"}}},
      {"a chain in both orders",
       {"a", "b"},
       {{TBatchMode::Rename, "a", "b"}, {TBatchMode::Rename, "b", "c"}, {TBatchMode::Rename, "a", "b"}}},
      {"to itself, and a missing source",
       {"a"},
       {{TBatchMode::Rename, "a", "a"}, {TBatchMode::Rename, "x", "x"}}},
      {"onto a folder, and a folder onto a file",
       {"a", "d/", "e/"},
       {{TBatchMode::Rename, "a", "d"}, {TBatchMode::Rename, "e", "a"}}},
      {"a folder into itself", {"d/x"}, {{TBatchMode::Move, "d", "d/sub/d"}}},
      {"through a file", {"a", "f"}, {{TBatchMode::Move, "a", "f/new/a"}}},
      {"into new folders", {"a", "b"}, {{TBatchMode::Move, "a", "n/m/a"}, {TBatchMode::Move, "b", "n/m/a"}}},
      {"a target ending in a slash",
       {"a/", "b/"},
       {{TBatchMode::Move, "a", "t/"}, {TBatchMode::Move, "b", "t/"}}},
      {"content travels with its folder",
       {"d/x", "e/"},
       {{TBatchMode::Move, "d", "e/d"},
        {TBatchMode::Move, "e/d/x", "e/d/y"},
        {TBatchMode::Rename, "d/x", "z"}}},
      {"a vacated folder is made again",
       {"d/x", "a"},
       {{TBatchMode::Move, "d", "e"}, {TBatchMode::Move, "a", "d/a"}}},
      {"copies",
       {"a", "d/"},
       {{TBatchMode::Copy, "a", "b"},
        {TBatchMode::Copy, "a", "b"},
        {TBatchMode::Copy, "d", "e"},
        {TBatchMode::Copy, "a", "a"},
        {TBatchMode::Copy, "b", "n/b"}}},
  };
  for (const Case& c : cases) ExpectModelAgrees(c);
}

// What the effective user may not do fails as on disk, with the same reason.
TEST(DiskModel, PermissionsRefuseAsOnDisk) {
  const TCase cases[] = {
      {"a read-only folder",
       {"ro/a", "ro/b", "w/"},
       {{TBatchMode::Rename, "ro/a", "ro/c"},
        {TBatchMode::Move, "ro/b", "w/b"},
        {TBatchMode::Copy, "ro/a", "w/a"},
        {TBatchMode::Rename, "ro/a", "ro/a"},
        {TBatchMode::Rename, "ro/gone", "ro/x"},
        {TBatchMode::Copy, "ro/a", "ro/copy"}},
       {{"ro", 0555}}},
      {"a read-only target folder",
       {"a", "ro/"},
       {{TBatchMode::Move, "a", "ro/a"},
        {TBatchMode::Move, "a", "ro/new/deeper/a"},
        {TBatchMode::Copy, "a", "ro/a"},
        {TBatchMode::Move, "a", "ok/a"}},
       {{"ro", 0555}}},
      {"an unreadable file",
       {"a", "w/"},
       {{TBatchMode::Copy, "a", "w/a"}, {TBatchMode::Rename, "a", "b"}, {TBatchMode::Copy, "b", "c"}},
       {{"a", 0}}},
      {"a folder that cannot be searched",
       {"ns/a", "w/"},
       {{TBatchMode::Rename, "ns/a", "ns/b"},
        {TBatchMode::Move, "ns/a", "w/a"},
        {TBatchMode::Copy, "ns/a", "w/a"},
        {TBatchMode::Move, "w", "ns/w"},
        {TBatchMode::Move, "w", "ns/sub/w"}},
       {{"ns", 0666}}},
      {"a read-only folder changes its parent",
       {"d/ro/x", "e/"},
       {{TBatchMode::Move, "d/ro", "e/ro"},
        {TBatchMode::Rename, "d/ro", "d/ro2"},
        {TBatchMode::Move, "d/ro2", "e/ro"}},
       {{"d/ro", 0555}}},
      {"a sticky folder with another user's file",
       {"st/mine", "st/theirs", "w/"},
       {{TBatchMode::Rename, "st/theirs", "st/x"},
        {TBatchMode::Move, "st/theirs", "w/theirs"},
        {TBatchMode::Copy, "st/theirs", "w/theirs"},
        {TBatchMode::Rename, "st/mine", "st/y"}},
       {{"st", 01777}},
       {"st/", "st/theirs"}},
  };
  for (const TCase& c : cases) ExpectModelAgrees(c);
}

TEST(DiskModel, RewindForgetsTheChangesButNotTheDisk) {
  TempTree tree;
  Make(tree, {"a", "d/"});
  TDiskModel model;
  EXPECT_EQ(model.Rename(tree.Path("a"), tree.Path("d/a")), 0);
  EXPECT_EQ(model.EntryAt(tree.Path("a")), TModelEntry::Missing);
  EXPECT_EQ(model.EntryAt(tree.Path("d/a")), TModelEntry::File);
  model.Rewind();
  EXPECT_EQ(model.EntryAt(tree.Path("a")), TModelEntry::File);
  EXPECT_EQ(model.EntryAt(tree.Path("d/a")), TModelEntry::Missing);
  EXPECT_EQ(model.EntryAt(tree.Path("d")), TModelEntry::Folder);
  // What an item read of itself stands in for the disk: a dangling link
  // is renamed, and opening it to copy finds nothing.
  model.Seed(tree.Path("ghost"), TModelEntry::Other);
  EXPECT_EQ(model.EntryAt(tree.Path("ghost")), TModelEntry::Other);
  EXPECT_EQ(model.Copy(tree.Path("ghost"), tree.Path("copy")), ENOENT);
  EXPECT_EQ(model.Rename(tree.Path("ghost"), tree.Path("moved")), 0);
}

}  // namespace
}  // namespace brix
