// The model of the disk that the checks try the operations on: it must
// give each operation the result the system calls give on a real disk, and
// never touch the disk itself. Each case runs its steps on the model and on
// a real copy of the tree, and the two must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/BatchMode.h"
#include "engine/DiskModel.h"
#include "engine/FileOperations.h"
#include "support/TempTree.h"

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

TEST(DiskModel, OperationsSucceedAndFailAsOnDisk) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::vector<TStep> steps;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree modelled, real;
    Make(modelled, c.entries);
    Make(real, c.entries);
    const std::vector<std::string> before = modelled.List();
    TDiskModel model;
    for (const TStep& step : c.steps) {
      const std::string source = step.Source, target = step.Target;
      const bool expected = ExecuteFileOperation(step.Mode, real.Path(source), real.Path(target));
      const bool modelledResult = step.Mode == TBatchMode::Copy
                                      ? model.Copy(modelled.Path(source), modelled.Path(target))
                                      : model.Rename(modelled.Path(source), modelled.Path(target));
      EXPECT_EQ(modelledResult, expected) << BatchModeName(step.Mode) << " " << source << " -> " << target;
    }
    EXPECT_EQ(modelled.List(), before);  // the model never touches the disk
  }
}

TEST(DiskModel, RewindForgetsTheChangesButNotTheDisk) {
  TempTree tree;
  Make(tree, {"a", "d/"});
  TDiskModel model;
  EXPECT_TRUE(model.Rename(tree.Path("a"), tree.Path("d/a")));
  EXPECT_EQ(model.EntryAt(tree.Path("a")), TModelEntry::Missing);
  EXPECT_EQ(model.EntryAt(tree.Path("d/a")), TModelEntry::File);
  model.Rewind();
  EXPECT_EQ(model.EntryAt(tree.Path("a")), TModelEntry::File);
  EXPECT_EQ(model.EntryAt(tree.Path("d/a")), TModelEntry::Missing);
  EXPECT_EQ(model.EntryAt(tree.Path("d")), TModelEntry::Folder);
  // What an item read of itself stands in for the disk.
  model.Seed(tree.Path("ghost"), TModelEntry::Other);
  EXPECT_EQ(model.EntryAt(tree.Path("ghost")), TModelEntry::Other);
  EXPECT_FALSE(model.Copy(tree.Path("ghost"), tree.Path("copy")));
  EXPECT_TRUE(model.Rename(tree.Path("ghost"), tree.Path("moved")));
}

}  // namespace
}  // namespace brix
