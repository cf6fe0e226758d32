// The console controller's own steps: gathering item paths from each source,
// choosing the sort column and writing output lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "common/Column.h"
#include "common/Config.h"
#include "common/GlobalSettings.h"
#include "common/Regex.h"
#include "console/ConsoleController.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using Paths = std::vector<std::string>;

class ConsoleControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = std::filesystem::current_path();
    setenv("HOME", tree_.Path("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tree_.Path("home/.config").c_str(), 1);
    ResetPathCaches();
    ResetConfig();
    std::filesystem::current_path(tree_.Root());
    controller_ = std::make_unique<TConsoleController>(out_);
  }
  void TearDown() override {
    controller_.reset();
    std::filesystem::current_path(oldDir_);
    ResetPathCaches();
    ResetConfig();
  }
  std::string P(const std::string& relative) const { return tree_.Path(relative); }

  testing::TempTree tree_;
  std::ostringstream out_;
  std::unique_ptr<TConsoleController> controller_;
  std::filesystem::path oldDir_;
};

TEST_F(ConsoleControllerTest, ItemsFileLinesBecomeFullPaths) {
  struct Case {
    std::string bytes;
    Paths expected;
  };
  const Case cases[] = {
      {"a.txt\nsub/b.txt\n", {P("a.txt"), P("sub/b.txt")}},
      {"a.txt\r\n\r\n/abs/c.txt", {P("a.txt"), "", "/abs/c.txt"}},  // an empty line stays empty
      {"\xEF\xBB\xBF"
       "a.txt\n",
       {P("a.txt")}},
      {std::string("\xFF\xFE"
                   "a\0.\0t\0\n\0b\0",
                   12),
       {P("a.t"), P("b")}},
      {"", {}},
  };
  for (const Case& c : cases) {
    tree_.WriteFile("items.txt", c.bytes);
    controller_->Options.ItemsFile = "items.txt";
    EXPECT_EQ(controller_->GatherItems(), c.expected);
  }
}

TEST_F(ConsoleControllerTest, SourcesTakePrecedenceInOrder) {
  tree_.WriteFile("items.txt", "from-items\n");
  tree_.WriteFile("dir/x.jpg");
  tree_.WriteFile("dir/y.png");
  TConsoleOptions& o = controller_->Options;
  o.FolderPath = P("dir");
  EXPECT_EQ(controller_->GatherItems(), (Paths{P("dir/x.jpg"), P("dir/y.png")}));
  o.Mask = "*.png";
  EXPECT_EQ(controller_->GatherItems(), (Paths{P("dir/y.png")}));
  o.FilesList = "one;two";
  EXPECT_EQ(controller_->GatherItems(), (Paths{P("one"), P("two")}));
  o.ItemsFile = "items.txt";
  EXPECT_EQ(controller_->GatherItems(), (Paths{P("from-items")}));
  o.Folders = true;  // folders never change which source wins
  EXPECT_EQ(controller_->GatherItems(), (Paths{P("from-items")}));
}

TEST_F(ConsoleControllerTest, FilesListSkipsEmptyEntries) {
  const std::pair<std::string, Paths> cases[] = {
      {"a.txt;", {P("a.txt")}},
      {";;", {}},
      {"a.txt;;b c.txt", {P("a.txt"), P("b c.txt")}},
      {"../up.txt;./d/../e.txt", {tree_.Root().substr(0, tree_.Root().rfind('/')) + "/up.txt", P("e.txt")}},
  };
  for (const auto& [list, expected] : cases) {
    controller_->Options.FilesList = list;
    EXPECT_EQ(controller_->GatherItems(), expected) << list;
  }
}

TEST_F(ConsoleControllerTest, FolderBatchListsSubFolders) {
  tree_.MakeDir("dir/b/inner");
  tree_.MakeDir("dir/a");
  tree_.WriteFile("dir/file.txt");
  TConsoleOptions& o = controller_->Options;
  o.FolderPath = P("dir");
  o.Folders = true;
  EXPECT_EQ(controller_->GatherItems(), (Paths{P("dir/a"), P("dir/b")}));
  o.Subs = true;
  EXPECT_EQ(controller_->GatherItems(), (Paths{P("dir/a"), P("dir/b"), P("dir/b/inner")}));
}

// "-r" filters every source. It sees an items-file line as written (the
// kept lines become full paths afterwards), a "-f" entry and a listed file
// as a full path.
TEST_F(ConsoleControllerTest, RegexFiltersEverySource) {
  tree_.WriteFile("dir/x.jpg");
  tree_.WriteFile("dir/y.png");
  struct Case {
    std::string itemsFile, filesList, folder, regex;
    Paths expected;
  };
  const Case cases[] = {
      {"N/a.txt\nM/b.txt\nN/c.txt\n", "", "", "^N/", {P("N/a.txt"), P("N/c.txt")}},
      {"keep.jpg\ndrop.JPG\n\n", "", "", "jpg$", {P("keep.jpg")}},
      {"a.txt\n/abs/b.txt\n", "", "", "^/", {"/abs/b.txt"}},
      {"./a.txt\nb.txt\n", "", "", "^\\./", {P("a.txt")}},
      {"", "a.jpg;b.png", "", "jpg$", {P("a.jpg")}},
      {"", "a.jpg;b.png", "", "^a", {}},
      {"", "a.jpg;b.png", "", "^/.*/a", {P("a.jpg")}},
      {"", "", "dir", "^/.*/dir/x", {P("dir/x.jpg")}},
  };
  for (const Case& c : cases) {
    TConsoleOptions& o = controller_->Options;
    o.ItemsFile.clear();
    if (!c.itemsFile.empty()) {
      tree_.WriteFile("items.txt", c.itemsFile);
      o.ItemsFile = "items.txt";
    }
    o.FilesList = c.filesList;
    o.FolderPath = c.folder.empty() ? std::string() : P(c.folder);
    o.Regex = c.regex;
    EXPECT_EQ(controller_->GatherItems(), c.expected) << c.regex;
  }
  controller_->Options.Regex = "(";
  EXPECT_THROW(controller_->GatherItems(), ERegexError);
}

TEST_F(ConsoleControllerTest, FindOrderColumn) {
  struct Case {
    std::string order;
    TColumnType type;
    bool orderable;
    std::string field;
  };
  const Case cases[] = {
      {"", TColumnType::Name, true, ""},
      {"filename", TColumnType::Name, true, ""},
      {"size", TColumnType::Size, true, ""},
      {"createddate", TColumnType::CreatedDate, true, ""},
      {"index", TColumnType::Index, true, ""},
      {"newfilename", TColumnType::NewName, false, ""},  // found, but not orderable: no sorting
      {"Size", TColumnType::Metadata, true, "Size"},     // compared as typed: a metadata field
      {"artist", TColumnType::Metadata, true, "artist"},
  };
  for (const Case& c : cases) {
    controller_->Options.OrderColumn = c.order;
    std::unique_ptr<TColumn> column = controller_->FindOrderColumn();
    EXPECT_EQ(column->ColumnType, c.type) << c.order;
    EXPECT_EQ(column->Orderable, c.orderable) << c.order;
    EXPECT_EQ(column->Field, c.field) << c.order;
  }
}

TEST_F(ConsoleControllerTest, OrderColumnKeys) {
  EXPECT_EQ(OrderColumnKey("Created Date"), "createddate");
  EXPECT_EQ(OrderColumnKey("New Filename"), "newfilename");
}

}  // namespace
}  // namespace brix
