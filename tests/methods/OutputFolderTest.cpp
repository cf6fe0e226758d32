// The output-folder method: absolute, relative and empty patterns, tag
// errors, and tag values that must not climb out of the destination.
#include <gtest/gtest.h>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_OutputFolder.h"
#include "support/TempTree.h"

namespace brix {
namespace {

TEST(OutputFolder, PatternsGiveTheNewFolder) {
  TRunContext run;
  struct Case {
    std::string pattern, folder, newPath;
    int status;
  };
  const Case cases[] = {
      {"/out", "/photos/2023/", "/out", 100},
      {"/out/", "/photos/2023/", "/out/", 100},
      {"", "/photos/2023/", "/photos/2023/", 100},
      {"sorted", "/photos/", "/photos/sorted", 100},
      {"../done", "/photos/2023/", "/photos/done", 100},
      {"./a//b/../c", "/photos/", "/photos/a/c", 100},
      {"/out/<a", "/photos/", "/photos/", 116},  // unbalanced: the old folder stays
  };
  for (const Case& c : cases) {
    TBatchMethodOutputFolder method;
    method.Folder = c.pattern;
    TRenInfo item(c.folder + "x.jpg", true);
    item.ResetNewPath();
    TRenInfoList items{&item};
    method.ApplyIfActive(run, items);
    EXPECT_EQ(item.NewPath(), c.newPath) << c.pattern;
    EXPECT_EQ(StatusNumber(item.ErrorCode), c.status) << c.pattern;
    EXPECT_EQ(item.NewName, "");  // the name is never touched
  }
}

TEST(OutputFolder, StoredForms) {
  TBatchMethodOutputFolder method;
  method.LoadFromJSON(nlohmann::json::parse(R"({"outputfolder": "/x/<date>", "active": true})"));
  EXPECT_EQ(method.Folder, "/x/<date>");
  EXPECT_EQ(method.GetSummary(), "/x/<date>");
  EXPECT_EQ(method.SaveToJSON()["outputfolder"], "/x/<date>");
  method.LoadFromJSON(nlohmann::json::parse(R"({"outputfolder": 5})"));
  EXPECT_EQ(method.Folder, "");
  TKeyValueList list;
  method.Folder = "a";
  method.SaveToStrings(list);
  TBatchMethodOutputFolder other;
  other.LoadFromStrings(list);
  EXPECT_EQ(other.Folder, "a");
  EXPECT_EQ(other.GetMethodName(), "outputfolder");
}

}  // namespace
}  // namespace brix

namespace brix {
namespace {

TEST(OutputFolder, TagValuesNeverStepOutOfTheDestination) {
  TRunContext run;
  testing::TempTree tree;
  struct Case {
    std::string content, pattern, newPath;
    int status;
  };
  const Case cases[] = {
      {"..", "/dest/<file content:0:2>", "", 116},
      {".", "/dest/<file content:0:1>/x", "", 116},
      {"..", "<file content:0:2>", "", 116},
      {"ok", "/dest/<file content:0:2>", "/dest/ok", 100},
      {"..", "/dest/<file content:0:2>x", "/dest/..x", 100},  // a name that merely holds dots
      {"..", "/dest/../up", "/dest/../up", 100},              // written by the user: taken as it stands
  };
  for (const Case& c : cases) {
    tree.WriteFile("src/a.txt", c.content);
    TRenInfo item(tree.Path("src/a.txt"), true);
    item.ReadFileInfo(run);
    item.ResetNewPath();
    TBatchMethodOutputFolder method;
    method.Folder = c.pattern;
    TRenInfoList items{&item};
    method.ApplyIfActive(run, items);
    EXPECT_EQ(StatusNumber(item.ErrorCode), c.status) << c.pattern << " with " << c.content;
    if (c.status == 100) {
      EXPECT_EQ(item.NewPath(), c.newPath) << c.pattern;
    }
  }
}

// Tags that come out empty leave a pattern's "/" at the front: a pattern
// that does not begin with "/" still counts from the item's folder, never
// from the root.
TEST(OutputFolder, EmptyTagsNeverMakeTheFolderTheRoot) {
  TRunContext run;
  testing::TempTree tree;
  tree.WriteFile("src/a.txt", "");
  const std::string source = tree.Path("src");
  struct Case {
    std::string pattern, newPath;
  };
  const Case cases[] = {
      {"<file content:0:4>/<file content:0:2>", source + "/"},
      {"<file content:0:4>/sorted", source + "/sorted"},
      {"/<file content:0:4>/sorted", "//sorted"},  // written absolute: taken as it stands
  };
  for (const Case& c : cases) {
    TRenInfo item(tree.Path("src/a.txt"), true);
    item.ReadFileInfo(run);
    item.ResetNewPath();
    TBatchMethodOutputFolder method;
    method.Folder = c.pattern;
    TRenInfoList items{&item};
    method.ApplyIfActive(run, items);
    EXPECT_EQ(StatusNumber(item.ErrorCode), 100) << c.pattern;
    EXPECT_EQ(item.NewPath(), c.newPath) << c.pattern;
  }
}

}  // namespace
}  // namespace brix
