// Batch runs on real temporary folders while the fake system calls make one
// step fail: a rename or a timestamp that the disk refuses gives the item
// status 101 and leaves the other items alone; a file system without
// no-replace renames still renames through link and unlink; an undo list that
// cannot be made stops the run before anything changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileQueries.h"
#include "common/FolderListing.h"
#include "engine/BatchRunner.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_OutputFolder.h"
#include "methods/NameCollisionRule.h"
#include "support/FakeSystemCalls.h"
#include "support/RecordingRunner.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using testing::FakeSystemCalls;
using testing::SysCall;
using Names = std::vector<std::string>;

// Gives items new names from a table and every item a new modified date.
class RenameAndDateMethod : public TBatchMethod {
 public:
  std::map<std::string, std::string> Names;
  TDateTime NewModified = 0;

  std::string GetDisplayName() const override { return "Rename and date"; }
  std::string GetMethodName() const override { return "renameanddate"; }
  std::string GetSummary() const override { return ""; }
  void LoadFromStrings(const TKeyValueList&) override {}
  void SaveToStrings(TKeyValueList&) const override {}
  void Apply(TRunContext&, TRenInfoList& items) override {
    for (TRenInfo* item : items) {
      if (auto it = Names.find(std::string(item->Name()) + std::string(item->Extension())); it != Names.end())
        item->NewName = it->second;
      item->SetNewModifiedDate(NewModified);
    }
  }
};

using Recorder = testing::RecordingRunner;

// One batch over d/a.txt (to b.txt) and d/c.txt (to e.txt) in a fresh tree;
// every item also gets a new modified date.
class Batch {
 public:
  Batch() {
    // Each batch is a program of its own, with its own home folder.
    testing::ResetProgramState();
    tree_.WriteFile("d/a.txt", "a");
    tree_.WriteFile("d/c.txt", "c");
    auto method = std::make_unique<RenameAndDateMethod>();
    method->Names = {{"a.txt", "b.txt"}, {"c.txt", "e.txt"}};
    EXPECT_TRUE(TryEncodeDateTime(2021, 7, 1, 12, 30, 15, 0, method->NewModified));
    methods_.push_back(std::move(method));
    TNameCollisionRuleManager manager;
    rule_ = manager.CreateRule(manager.SelectRule("fail"));
    runner_.BatchList = &list_;
    runner_.Methods = &methods_;
    runner_.CollisionRule = rule_.get();
    runner_.OutputFolderMethod = &outputFolder_;
  }

  const testing::TempTree& Tree() const { return tree_; }
  const Recorder& Runner() const { return runner_; }

  void SetMode(TBatchMode mode) { runner_.BatchMode = mode; }
  const TRenInfo& Item(std::size_t i) const { return list_.GetItem(i); }

  // Runs the batch with the fake in place.
  void Run(FakeSystemCalls& fake, bool testMode = false) {
    list_.AddFile(run_, tree_.Path("d/a.txt"));
    list_.AddFile(run_, tree_.Path("d/c.txt"));
    testing::SystemCallsGuard guard(fake);
    runner_.Run(run_, testMode);
  }
  // What the program found at start-up about its data folder.
  void SetDataFolderProblem(const std::string& problem) { run_.DataFolderProblem = problem; }
  // Runs the batch over the files a listing of d found; between is called
  // after the listing, before the run.
  void RunListed(FakeSystemCalls& fake, bool testMode, const std::function<void()>& between) {
    std::vector<std::string> paths;
    ListFiles(tree_.Path("d"), false, paths, {"*.*"}, "", false, &run_.FolderCounts);
    list_.AddFiles(run_, std::move(paths));
    between();
    testing::SystemCallsGuard guard(fake);
    runner_.Run(run_, testMode);
  }
  Names Listing() const {
    Names names;
    for (const std::string& entry : tree_.List())
      if (entry.starts_with("d/") && entry != "d/") names.push_back(entry.substr(2));
    return names;
  }
  // The entries of the undo-lists folder.
  Names UndoFolder() const {
    Names names;
    for (const std::string& entry : tree_.List())
      if (entry.starts_with(kUndoFolder) && entry.size() > kUndoFolder.size())
        names.push_back(entry.substr(kUndoFolder.size()));
    return names;
  }
  static inline const std::string kUndoFolder = "home/.config/Tambolo/Brixley 4/Data/UndoLists/";
  std::int64_t ModifiedSec(const std::string& relative) const {
    TFileInfo info;
    EXPECT_TRUE(GetFileInfo(tree_.Path(relative), info)) << relative;
    return info.ModifiedSec;
  }

 private:
  TRunContext run_;
  testing::TempTree tree_;
  testing::ScopedEnv home_{"HOME", tree_.Path("home").c_str()};
  testing::ScopedEnv config_{"XDG_CONFIG_HOME", tree_.Path("home/.config").c_str()};
  TBatchList list_;
  TBatchMethodList methods_;
  std::unique_ptr<TNameCollisionRule> rule_;
  TBatchMethodOutputFolder outputFolder_;
  Recorder runner_;
};

// 2021-07-01 12:30:15 in the tests' zone (UTC).
constexpr std::int64_t kNewModified = 1625142615;

TEST(PlatformFailure, RefusedStepsGiveStatus101ToTheirItemOnly) {
  struct Case {
    const char* name;
    SysCall call;
    int error;
    const char* path;  // relative to the tree; "" for every path
    std::string statusOfA;
    Names listing;  // a's file first
    bool aHasNewDate;
  };
  const Case cases[] = {
      // Renamed, but its date could not be set.
      {"timestamp", SysCall::SetTimes, EPERM, "d/b.txt", "101", {"b.txt", "e.txt"}, false},
      {"rename", SysCall::RenameNoReplace, EACCES, "d/a.txt", "101", {"a.txt", "e.txt"}, false},
      // A file system without no-replace renames: link and unlink instead.
      {"no-replace missing", SysCall::RenameNoReplace, EINVAL, "", "100", {"b.txt", "e.txt"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch batch;
    const testing::TempTree& tree = batch.Tree();
    FakeSystemCalls fake;
    fake.Fail(c.call, c.error, *c.path == '\0' ? std::string() : tree.Path(c.path));
    batch.Run(fake);
    EXPECT_EQ(batch.Runner().Results, (Names{"a.txt " + c.statusOfA + " " + tree.Path("d/b.txt"),
                                             "c.txt 100 " + tree.Path("d/e.txt")}));
    EXPECT_EQ(batch.Runner().FailedCount, c.statusOfA == "100" ? 0 : 1);
    EXPECT_EQ(batch.Listing(), c.listing);
    EXPECT_EQ(tree.ReadFile("d/" + c.listing[0]), "a");
    EXPECT_EQ(batch.ModifiedSec("d/" + c.listing[0]) == kNewModified, c.aHasNewDate);
    EXPECT_EQ(batch.ModifiedSec("d/e.txt"), kNewModified);
    EXPECT_EQ(fake.OpenHandles(), 0u);
  }
}

// A real run that cannot rename, move or copy an item says why: the
// system's reason becomes the item's message, which its result line, the
// log file and scripts show.
TEST(PlatformFailure, AFailedOperationSaysWhy) {
  struct Case {
    const char* name;
    TBatchMode mode;
    SysCall call;
    int error;
    const char* path;  // relative to the tree
    const char* message;
  };
  const Case cases[] = {
      {"refused", TBatchMode::Rename, SysCall::RenameNoReplace, EACCES, "d/a.txt",
       "Error: Permission denied"},
      {"gone since the checks", TBatchMode::Rename, SysCall::RenameNoReplace, ENOENT, "d/a.txt",
       "Error: No such file or directory"},
      {"read-only file system", TBatchMode::Rename, SysCall::RenameNoReplace, EROFS, "d/a.txt",
       "Error: Read-only file system"},
      {"disk full during a copy", TBatchMode::Copy, SysCall::CopyFileRange, ENOSPC, "d/a.txt",
       "Error: No space left on device"},
      {"a copy refused its name", TBatchMode::Copy, SysCall::LinkOpenFile, EACCES, "d/b.txt",
       "Error: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch batch;
    batch.SetMode(c.mode);
    FakeSystemCalls fake;
    fake.Fail(c.call, c.error, batch.Tree().Path(c.path));
    batch.Run(fake);
    EXPECT_EQ(batch.Item(0).ErrorCode, TStatus::FileOperationFailed);
    EXPECT_EQ(batch.Item(0).GetErrorText(), std::string(": ") + c.message);
    EXPECT_EQ(batch.Item(1).ErrorCode, TStatus::Ok);
    EXPECT_EQ(batch.Item(1).ErrorMessage, "");
    EXPECT_EQ(batch.Tree().ReadFile("d/a.txt"), "a");
    EXPECT_FALSE(batch.Tree().Exists("d/b.txt"));
  }
}

// The checks take a target that the listing of its folder did not hold as
// free, without asking the disk; a file someone makes there between the
// listing and the rename is still never replaced: the rename refuses it and
// the item fails with the system's reason, both files untouched. A test run
// gives the same answer as the real run's checks.
TEST(PlatformFailure, ATargetMadeAfterTheListingFailsItsRename) {
  for (const bool testMode : {true, false}) {
    SCOPED_TRACE(testMode ? "test run" : "real run");
    Batch batch;
    const testing::TempTree& tree = batch.Tree();
    FakeSystemCalls fake;
    batch.RunListed(fake, testMode, [&tree] { tree.WriteFile("d/b.txt", "theirs"); });
    EXPECT_EQ(fake.Calls(SysCall::RenameNoReplace), testMode ? 0 : 2);
    if (testMode) {
      EXPECT_EQ(batch.Runner().Results,
                (Names{"a.txt 100 " + tree.Path("d/b.txt"), "c.txt 100 " + tree.Path("d/e.txt")}));
      EXPECT_EQ(batch.Listing(), (Names{"a.txt", "b.txt", "c.txt"}));
      continue;
    }
    EXPECT_EQ(batch.Runner().Results,
              (Names{"a.txt 101 " + tree.Path("d/b.txt"), "c.txt 100 " + tree.Path("d/e.txt")}));
    EXPECT_EQ(batch.Item(0).GetErrorText(), ": Error: File exists");
    EXPECT_EQ(batch.Listing(), (Names{"a.txt", "b.txt", "e.txt"}));
    EXPECT_EQ(tree.ReadFile("d/a.txt"), "a");
    EXPECT_EQ(tree.ReadFile("d/b.txt"), "theirs");
    EXPECT_EQ(batch.UndoFolder().size(), 1u);
    EXPECT_EQ(fake.OpenHandles(), 0u);
  }
}

// A folder cannot cross to another file system: the move says so.
TEST(PlatformFailure, AFolderThatWouldCrossFileSystemsSaysWhy) {
  TRunContext run;
  testing::TempTree tree;
  testing::ScopedEnv home("HOME", tree.Path("home").c_str());
  testing::ScopedEnv config("XDG_CONFIG_HOME", tree.Path("home/.config").c_str());
  tree.WriteFile("d/f/x.txt", "x");
  tree.MakeDir("e");
  TBatchList list;
  list.AddFolder(run, tree.Path("d/f"));
  TNameCollisionRuleManager manager;
  std::unique_ptr<TNameCollisionRule> rule = manager.CreateRule(manager.SelectRule("fail"));
  TBatchMethodOutputFolder outputFolder;
  outputFolder.Folder = tree.Path("e");
  Recorder runner;
  runner.BatchList = &list;
  runner.CollisionRule = rule.get();
  runner.OutputFolderMethod = &outputFolder;
  runner.BatchMode = TBatchMode::Move;
  runner.FilesMode = false;
  FakeSystemCalls fake;
  fake.Fail(SysCall::RenameNoReplace, EXDEV, tree.Path("d/f"));
  {
    testing::SystemCallsGuard guard(fake);
    runner.Run(run, false);
  }
  EXPECT_EQ(runner.Results, (Names{"f 101 " + tree.Path("e/f")}));
  EXPECT_EQ(list.GetItem(0).ErrorMessage, "Error: Invalid cross-device link");
  EXPECT_EQ(tree.ReadFile("d/f/x.txt"), "x");
}

// A move to another file system run by root that cannot give the copy its
// owner (a file system that keeps no owners) fails the item with the
// system's reason and leaves it where it was; another user's move lets the
// owner go and is done. The other item, root's own, needs no new owner.
TEST(PlatformFailure, AMoveThatCannotKeepItsOwnerFailsForRootOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  for (const std::uint32_t uid : {0U, 1000U}) {
    SCOPED_TRACE(uid);
    Batch batch;
    batch.SetMode(TBatchMode::Move);
    const testing::TempTree& tree = batch.Tree();
    ASSERT_EQ(chown(tree.Path("d/a.txt").c_str(), 1234, 1234), 0);
    FakeSystemCalls fake;
    fake.SetEffectiveUid(uid);
    fake.Fail(SysCall::RenameNoReplace, EXDEV);
    fake.Fail(SysCall::Fchown, EPERM);
    batch.Run(fake);
    if (uid == 0) {
      EXPECT_EQ(batch.Runner().Results,
                (Names{"a.txt 101 " + tree.Path("d/b.txt"), "c.txt 100 " + tree.Path("d/e.txt")}));
      EXPECT_EQ(batch.Item(0).GetErrorText(), ": Error: Operation not permitted");
      EXPECT_EQ(batch.Listing(), (Names{"a.txt", "e.txt"}));
      EXPECT_EQ(tree.ReadFile("d/a.txt"), "a");
    } else {
      EXPECT_EQ(batch.Runner().FailedCount, 0);
      EXPECT_EQ(batch.Listing(), (Names{"b.txt", "e.txt"}));
      struct stat st;
      ASSERT_EQ(stat(tree.Path("d/b.txt").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 0u);
    }
    EXPECT_EQ(fake.OpenHandles(), 0u);
  }
}

// A date the file system cannot hold (beyond ext4's years 1901 to 2446) is
// kept as the nearest one it can, without an error: the item, renamed, fails
// with a reason that names the date. A coarser file system that only rounds
// the time down (FAT: to two seconds) fails nothing.
TEST(PlatformFailure, ADateTheFileSystemCannotHoldFailsTheItem) {
  struct Case {
    const char* what;
    FakeSystemCalls::TimeStore store;
    int status;
  };
  const Case cases[] = {
      {"a range that ends before the date",
       [](bool, TTimeSpec t) {
         return t.Sec > 1577836800 ? TTimeSpec{1577836800, 0} : t;
       },
       101},
      {"a precision of two seconds",
       [](bool, TTimeSpec t) {
         return TTimeSpec{t.Sec - (t.Sec % 2), 0};
       },
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Batch batch;
    const testing::TempTree& tree = batch.Tree();
    FakeSystemCalls fake;
    fake.SetTimeStore(c.store);
    batch.Run(fake);
    const std::string status = std::to_string(c.status);
    EXPECT_EQ(batch.Runner().Results, (Names{"a.txt " + status + " " + tree.Path("d/b.txt"),
                                             "c.txt " + status + " " + tree.Path("d/e.txt")}));
    EXPECT_EQ(batch.Item(0).GetErrorText(),
              c.status == 100 ? "" : ": Error: The file system cannot hold the date 2021-07-01 12:30:15");
    EXPECT_EQ(batch.Listing(), (Names{"b.txt", "e.txt"}));
  }
}

TEST(PlatformFailure, AnUndoListThatCannotBeMadeStopsTheRunBeforeAnyChange) {
  // The clock is fixed, so the list is named 1704164645.json.
  const std::string list = Batch::kUndoFolder + "1704164645.json";
  const std::string journal = Batch::kUndoFolder + "1704164645.journal";
  struct Case {
    const char* name;
    SysCall call;
    int error;
    std::string failingPath;  // relative to the tree; "" for none
    std::string message;      // @ stands for the tree
  };
  const Case cases[] = {
      {"undo folder is a file", SysCall::Open, 0, "",
       "Unable to create folder \"@/" + Batch::kUndoFolder + "\": Not a directory"},
      {"read-only", SysCall::Open, EROFS, list,
       "Unable to create file \"@/" + list + "\": Read-only file system"},
      {"disk full", SysCall::Write, ENOSPC, journal,
       "Unable to create file \"@/" + journal + "\": No space left on device"},
      {"no usable home", SysCall::Open, 0, "",
       "Cannot find the user's configuration folder: HOME is not set to an absolute path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch batch;
    const testing::TempTree& tree = batch.Tree();
    const bool folderIsAFile = std::string(c.name) == "undo folder is a file";
    const bool noHome = std::string(c.name) == "no usable home";
    if (folderIsAFile) tree.WriteFile(Batch::kUndoFolder.substr(0, Batch::kUndoFolder.size() - 1), "a file");
    testing::ScopedEnv home("HOME", noHome ? nullptr : tree.Path("home").c_str());
    testing::ScopedEnv config("XDG_CONFIG_HOME", noHome ? nullptr : tree.Path("home/.config").c_str());
    FakeSystemCalls fake;
    fake.SetRealTime({1704164645, 0});
    fake.SetUtcOffset(0);
    if (!c.failingPath.empty()) fake.Fail(c.call, c.error, tree.Path(c.failingPath));
    std::string message = c.message;
    if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, tree.Root());
    try {
      batch.Run(fake);
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(batch.Listing(), (Names{"a.txt", "c.txt"}));
    EXPECT_TRUE(batch.Runner().Results.empty());
    EXPECT_EQ(batch.UndoFolder(), Names{});
    EXPECT_EQ(fake.OpenHandles(), 0u);
  }
}

// The reason why the data folder could not be made at start-up (a disk too
// full to make it, which no permission shows) ends the test run as it ends
// the real run: after the checks, before the first result line, with
// nothing changed.
TEST(PlatformFailure, ADataFolderProblemFoundAtStartUpEndsBothRuns) {
  const std::string problem = "Unable to create folder \"/x/Data/\": No space left on device";
  for (const bool testMode : {true, false}) {
    SCOPED_TRACE(testMode ? "test run" : "real run");
    Batch batch;
    batch.SetDataFolderProblem(problem);
    FakeSystemCalls fake;
    try {
      batch.Run(fake, testMode);
      ADD_FAILURE() << "no exception";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), problem);
    }
    EXPECT_TRUE(batch.Runner().Results.empty());
    EXPECT_EQ(batch.Listing(), (Names{"a.txt", "c.txt"}));
    EXPECT_EQ(batch.UndoFolder(), Names{});
    EXPECT_EQ(fake.Calls(SysCall::RenameNoReplace), 0);
  }
}

}  // namespace
}  // namespace brix
