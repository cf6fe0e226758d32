// The console controller's own steps: gathering item paths from each source,
// choosing the sort column, writing output lines, and ending a run that a
// signal stopped in any of its steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "common/Column.h"
#include "common/Config.h"
#include "common/FileReading.h"
#include "common/GlobalSettings.h"
#include "common/Regex.h"
#include "console/ConsoleController.h"
#include "support/FakeSystemCalls.h"
#include "support/MetadataFixtures.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"
#include "support/UndoReading.h"

namespace brix {
namespace {

using Paths = std::vector<std::string>;

class ConsoleControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = std::filesystem::current_path();
    setenv("HOME", tree_.Path("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tree_.Path("home/.config").c_str(), 1);
    std::filesystem::current_path(tree_.Root());
    controller_ = std::make_unique<TConsoleController>(out_);
  }
  void TearDown() override {
    controller_.reset();
    std::filesystem::current_path(oldDir_);
  }
  std::string P(const std::string& relative) const { return tree_.Path(relative); }

  // A program of its own (its state reset) run through the fake on a
  // one-method list that names every item by the mask; set gives the
  // sources and options. Returns the output.
  std::string RunMask(const std::string& mask, testing::FakeSystemCalls& fake,
                      const std::function<void(TConsoleOptions&)>& set, int& exitCode) {
    tree_.WriteFile("m.brix", R"({"methods": [{"methodname": "newname", "mask": ")" + mask +
                                  R"(", "applyto": "name"}]})");
    testing::ResetProgramState();
    std::ostringstream out;
    TConsoleController controller(out);
    controller.Options.MethodListFile = "m.brix";
    set(controller.Options);
    {
      testing::SystemCallsGuard guard(fake);
      controller.Run();
    }
    exitCode = controller.ExitCode();
    return out.str();
  }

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

// SIGINT in each step of a run, through the fake system calls at the call
// that the step makes for one item: the run ends with one line and exit code
// 1, and nothing on disk has changed but what the undo list records.
// An item's file is opened for its metadata only when something asks for it:
// a run whose names need none opens no item, in a test run and a real run
// alike; one whose names need it opens each item once.
TEST_F(ConsoleControllerTest, AnItemIsOpenedOnlyWhenItsNameAsksForItsMetadata) {
  const std::string photo = ReadFile(testing::MetadataFixturePath("bench_date.jpg"));
  struct Case {
    const char* mask;
    bool test;
    int opensEach;
    const char* firstNewName;
  };
  const Case cases[] = {
      {"<name>_x", true, 0, "a_x.jpg"},
      {"<name>_x", false, 0, "a_x.jpg"},
      {"<img dateoriginal:yyyymmdd>_<name>", true, 1, "20000101_a.jpg"},
      {"<img dateoriginal:yyyymmdd>_<name>", false, 1, "20000101_a.jpg"},
  };
  const Paths items = {"p/a.jpg", "p/b.jpg", "p/c.mp3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + (c.test ? " (test run)" : ""));
    std::filesystem::remove_all(P("p"));
    for (const std::string& item : items) tree_.WriteFile(item, photo);
    testing::FakeSystemCalls fake;
    int exitCode = -1;
    const std::string out = RunMask(
        c.mask, fake,
        [&](TConsoleOptions& o) {
          o.FolderPath = P("p");
          o.Verify = c.test;
        },
        exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("-> \"" + P(std::string("p/") + c.firstNewName) + "\""), std::string::npos) << out;
    for (const std::string& item : items)
      EXPECT_EQ(std::count(fake.OpenedPaths().begin(), fake.OpenedPaths().end(), P(item)), c.opensEach)
          << item;
  }
}

TEST_F(ConsoleControllerTest, ASignalInEachStepEndsTheRunWithItsMessage) {
  using testing::SysCall;
  struct Case {
    const char* step;
    const char* mask;
    SysCall call;
    const char* path;  // the item's or target's, relative
    bool test;
    const char* message;
    std::size_t renamed;  // the first items, in list order, that were renamed
  };
  const char* kBefore = "Error: Batch interrupted before any change";
  const Case cases[] = {
      {"listing the folders", "x_<name>", SysCall::OpenDir, "p/s1", false, kBefore, 0},
      {"reading an item's metadata", "<width>x_<name>", SysCall::Open, "p/b.jpg", false, kBefore, 0},
      {"a method reading an item", "<md5>", SysCall::Open, "p/c.txt", false, kBefore, 0},
      {"a method of a test run", "<md5>", SysCall::Open, "p/c.txt", true, kBefore, 0},
      // The checks ask once what the user may do in an item's folder.
      {"the checks", "x_<name>", SysCall::Access, "p", false, kBefore, 0},
      {"the operations", "x_<name>", SysCall::RenameNoReplace, "p/b.jpg", false,
       "Error: Batch interrupted after 2 of 5 operations", 2},
  };
  const Paths items = {"p/a.txt", "p/b.jpg", "p/c.txt", "p/s1/d.txt", "p/s2/e.txt"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    std::filesystem::remove_all(P("p"));
    std::filesystem::remove_all(P("home"));
    for (const std::string& item : items) tree_.WriteFile(item, "bytes of " + item);
    // Each step is a program of its own, its data folder made anew.
    testing::FakeSystemCalls fake;
    fake.RaiseSignalOnCall(c.call, 1, SIGINT, testing::FakeSystemCalls::When::Before, P(c.path));
    int exitCode = -1;
    const std::string output = RunMask(
        c.mask, fake,
        [&](TConsoleOptions& o) {
          o.FolderPath = P("p");
          o.Subs = true;
          o.Verify = c.test;
        },
        exitCode);
    EXPECT_EQ(fake.Calls(SysCall::CatchInterrupts), 1);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(output.ends_with(std::string(c.message) + "\n")) << output;
    // The handlers found before are back.
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);

    Paths expected;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string& item = items[i];
      const std::size_t slash = item.rfind('/') + 1;
      expected.push_back(i < c.renamed ? item.substr(0, slash) + "x_" + item.substr(slash) : item);
    }
    Paths files, undoFiles;
    for (const std::string& entry : tree_.List()) {
      if (entry.starts_with("p/") && !entry.ends_with("/")) files.push_back(entry);
      if (entry.find("UndoLists/") != std::string::npos && !entry.ends_with("/")) undoFiles.push_back(entry);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    if (c.renamed == 0) {
      EXPECT_TRUE(undoFiles.empty());
    } else {
      ASSERT_EQ(undoFiles.size(), 1u);
      EXPECT_TRUE(undoFiles[0].ends_with(".json"));
      EXPECT_EQ(testing::UndoEntries(tree_.ReadFile(undoFiles[0])).size(), c.renamed);
    }
  }
}

namespace {

int StatCalls(const testing::FakeSystemCalls& fake) {
  using testing::SysCall;
  int calls = 0;
  for (const SysCall call :
       {SysCall::Stat, SysCall::Lstat, SysCall::Statx, SysCall::StatxAt, SysCall::StatAt, SysCall::Fstat})
    calls += fake.Calls(call);
  return calls;
}

}  // namespace

// A rename of the files a folder listing found asks nothing about them: the
// stat calls of a run do not grow with the files, while a tag that wants a
// size reads one per file. A link is still followed when it is loaded.
TEST_F(ConsoleControllerTest, APlainRenameOfAListedFolderStatsNoFile) {
  struct Case {
    const char* mask;
    int perFile;
  };
  for (const Case& c : {Case{"<name>_x", 0}, Case{"<name>_<filesize>", 1}}) {
    SCOPED_TRACE(c.mask);
    int calls[2] = {};
    const int counts[2] = {4, 24};
    for (int i = 0; i < 2; ++i) {
      std::filesystem::remove_all(P("p"));
      std::filesystem::remove_all(P("home"));
      for (int n = 0; n < counts[i]; ++n) tree_.WriteFile("p/f" + std::to_string(n) + ".txt", "x");
      ASSERT_EQ(symlink(P("p/f0.txt").c_str(), P("p/link.txt").c_str()), 0);
      testing::FakeSystemCalls fake;
      int exitCode = -1;
      const std::string out = RunMask(
          c.mask, fake, [&](TConsoleOptions& o) { o.FolderPath = P("p"); }, exitCode);
      EXPECT_EQ(exitCode, 0) << out;
      EXPECT_NE(out.find("OK: " + std::to_string(counts[i] + 1)), std::string::npos) << out;
      calls[i] = StatCalls(fake);
    }
    EXPECT_EQ(calls[1] - calls[0], c.perFile * (counts[1] - counts[0]));
  }
}

// A file gone between the listing and the run. When a tag asks for its
// size, the run sees it gone then and fails it as it fails a missing file
// named on the command line, in a test run and a real run alike; when
// nothing asks, the real run finds it gone at its operation, with the same
// result, and only the test run, which makes no operation, cannot tell.
TEST_F(ConsoleControllerTest, AFileGoneSinceItsListingFailsAsAMissingOne) {
  struct Case {
    const char* mask;
    bool listed;
    bool test;
    bool fails;
  };
  const Case cases[] = {
      {"<name>-<filesize>", true, true, true},  {"<name>-<filesize>", true, false, true},
      {"<name>-<filesize>", false, true, true}, {"<name>-<filesize>", false, false, true},
      {"<name>-x", false, true, true},          {"<name>-x", false, false, true},
      {"<name>-x", true, false, true},          {"<name>-x", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + (c.listed ? " listed" : " named") + (c.test ? ", test run" : ""));
    std::filesystem::remove_all(P("p"));
    std::filesystem::remove_all(P("home"));
    for (const char* name : {"p/a.txt", "p/b.txt", "p/c.txt"}) tree_.WriteFile(name, "abc");
    // Whatever asks finds nothing at the path.
    testing::FakeSystemCalls fake;
    for (const testing::SysCall call : {testing::SysCall::Statx, testing::SysCall::StatxAt,
                                        testing::SysCall::Open, testing::SysCall::RenameNoReplace})
      fake.Fail(call, ENOENT, P("p/b.txt"));
    int exitCode = -1;
    const std::string out = RunMask(
        c.mask, fake,
        [&](TConsoleOptions& o) {
          if (c.listed)
            o.FolderPath = P("p");
          else
            o.FilesList = P("p/a.txt") + ";" + P("p/b.txt") + ";" + P("p/c.txt");
          o.Verify = c.test;
        },
        exitCode);
    const std::string newName = c.mask == std::string("<name>-x") ? "b-x.txt" : "b-0.txt";
    const std::string result = std::string(c.fails ? ": Error: No such file or directory" : "") + ", \"" +
                               P("p/b.txt") + "\" -> \"" + P("p/" + newName) + "\"";
    EXPECT_NE(out.find("\nResult: " + result + "\n"), std::string::npos) << out;
    EXPECT_EQ(exitCode, c.fails ? 3 : 0) << out;
    EXPECT_NE(out.find(c.fails ? "OK: 2" : "OK: 3"), std::string::npos) << out;
  }
}

// A name's control characters reach neither the screen nor the log as they
// are: each is shown as an escape, so every result is one line. The names on
// disk are cleaned, and the undo list (JSON) keeps the old name's bytes.
TEST_F(ConsoleControllerTest, ControlCharactersOfNamesAreShownAsEscapes) {
  tree_.WriteFile("p/a\nb.txt", "1");
  tree_.WriteFile("p/\x1b[31mc\xc2\x9b.txt", "2");
  testing::FakeSystemCalls fake;
  int exitCode = -1;
  const std::string output = RunMask(
      "x_<name>", fake,
      [&](TConsoleOptions& o) {
        o.FolderPath = P("p");
        o.LogFile = P("run.log");
      },
      exitCode);
  EXPECT_EQ(exitCode, 0) << output;
  const std::vector<std::string> results = {
      "Result: , \"" + P("p/\\x1b[31mc\\xc2\\x9b.txt") + "\" -> \"" + P("p/x_[31mc.txt") + "\"",
      "Result: , \"" + P("p/a\\x0ab.txt") + "\" -> \"" + P("p/x_ab.txt") + "\"",
  };
  for (const std::string& line : results) {
    EXPECT_NE(output.find("\n" + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_NE(tree_.ReadFile("run.log").find("\r\n" + line + "\r\n"), std::string::npos) << line;
  }
  EXPECT_TRUE(tree_.Exists("p/x_ab.txt"));
  EXPECT_TRUE(tree_.Exists("p/x_[31mc.txt"));
  Paths undoFiles;
  for (const std::string& entry : tree_.List())
    if (entry.find("UndoLists/") != std::string::npos && entry.ends_with(".json")) undoFiles.push_back(entry);
  ASSERT_EQ(undoFiles.size(), 1u);
  const testing::UndoPairs expected = {{P("p/\x1b[31mc\xc2\x9b.txt"), P("p/x_[31mc.txt")},
                                       {P("p/a\nb.txt"), P("p/x_ab.txt")}};
  EXPECT_EQ(testing::UndoEntries(tree_.ReadFile(undoFiles[0])), expected);
}

// A log file that cannot be written (a full disk, an I/O error) is told once
// on the console with the system's reason; the batch goes on, the log gets
// nothing more, and the exit code is 1 (an invalid input keeps its 2).
TEST_F(ConsoleControllerTest, AFailedLogWriteIsToldOnceAndEndsWithExitCode1) {
  using testing::SysCall;
  struct Case {
    int error;
    const char* reason;
    const char* mask;
    bool test;
    bool validInput;
    int exitCode;
    const char* lastLine;
    bool renamed;
  };
  const Case cases[] = {
      {ENOSPC, "No space left on device", "x_<name>", false, true, 1, "Failed: 0", true},
      {EIO, "Input/output error", "x_<name>", true, true, 1, "Failed: 0", false},
      // An item fails (":" in its new name): 1 in place of 3.
      {ENOSPC, "No space left on device", "x:<name>", false, true, 1, "Failed: 2", false},
      {EIO, "Input/output error", "x_<name>", false, false, 2, "No method list file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::filesystem::remove_all(P("p"));
    std::filesystem::remove_all(P("home"));
    tree_.WriteFile("p/a.txt", "a");
    tree_.WriteFile("p/b.txt", "b");
    tree_.WriteFile("run.log", "old\r\n");
    testing::FakeSystemCalls fake;
    fake.Fail(SysCall::Write, c.error, P("run.log"));
    int exitCode = -1;
    const std::string output = RunMask(
        c.mask, fake,
        [&](TConsoleOptions& o) {
          o.FolderPath = P("p");
          o.LogFile = P("run.log");
          o.Verify = c.test;
          if (!c.validInput) o.MethodListFile.clear();
        },
        exitCode);
    EXPECT_EQ(exitCode, c.exitCode);
    const std::string told =
        "Error: Could not write to the log file \"" + P("run.log") + "\": " + c.reason + "\n";
    // Told once, right after the first line, which the screen still shows.
    const std::size_t at = output.find(told);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(told, at + 1), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(at), '\n'), 1)
        << output;
    // The batch went on to its end.
    EXPECT_NE(("\n" + output).find(std::string("\n") + c.lastLine + "\n"), std::string::npos) << output;
    EXPECT_EQ(tree_.Exists("p/x_a.txt"), c.renamed);
    EXPECT_EQ(tree_.ReadFile("run.log"), "old\r\n");
    // One try only: the lines after the failure were not tried (a test run
    // writes nothing else).
    if (c.test) {
      EXPECT_EQ(fake.Calls(SysCall::Write), 1);
    }
  }
}

TEST_F(ConsoleControllerTest, OrderColumnKeys) {
  EXPECT_EQ(OrderColumnKey("Created Date"), "createddate");
  EXPECT_EQ(OrderColumnKey("New Filename"), "newfilename");
}

}  // namespace
}  // namespace brix
