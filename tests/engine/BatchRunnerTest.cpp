// The batch run on real temporary folders: the checks, the collision rules
// on real clashes, pair renaming, test mode, the undo list with its journal,
// and the signals that stop a run between two operations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "common/Config.h"
#include "common/Exceptions.h"
#include "common/FileQueries.h"
#include "common/FileReading.h"
#include "common/GlobalSettings.h"
#include "common/Process.h"
#include "engine/BatchRunner.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_OutputFolder.h"
#include "methods/NameCollisionRule.h"
#include "support/ChildRun.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/RecordingRunner.h"
#include "support/SanitizedBuild.h"
#include "support/TempTree.h"
#include "support/UndoReading.h"

namespace brix {
namespace {

// A method that gives the items it is shown the new names of a table (by
// old name and extension), and records whom it saw.
class MapMethod : public TBatchMethod {
 public:
  std::map<std::string, std::string> Names;
  TDateTime NewModified = 0;  // given to every item when set
  std::string Log;            // every item's script log, as far as the run's bound allows
  std::vector<std::string> Seen;

  std::string GetDisplayName() const override { return "Map"; }
  std::string GetMethodName() const override { return "map"; }
  std::string GetSummary() const override { return ""; }
  void LoadFromStrings(const TKeyValueList&) override {}
  void SaveToStrings(TKeyValueList&) const override {}
  void Apply(TRunContext& run, TRenInfoList& items) override {
    for (TRenInfo* item : items) {
      std::string old = std::string(item->Name()) + std::string(item->Extension());
      Seen.push_back(old);
      if (auto it = Names.find(old); it != Names.end()) item->NewName = it->second;
      if (NewModified != 0) item->SetNewModifiedDate(NewModified);
      if (!Log.empty()) item->SetScriptLog(Log.substr(0, run.TakeScriptLogRoom(Log.size())));
    }
  }
};

using Recorder = testing::RecordingRunner;

class BatchRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", tree_.Path("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tree_.Path("home/.config").c_str(), 1);
    tree_.MakeDir("d");
    method_ = new MapMethod;
    methods_.emplace_back(method_);
    runner_.BatchList = &list_;
    runner_.Methods = &methods_;
    SetRule("fail");
    runner_.OutputFolderMethod = &outputFolder_;
  }
  void SetRule(const std::string& key, const std::string& pattern = "") {
    TNameCollisionRuleManager manager;
    rule_ = manager.CreateRule(manager.SelectRule(key));
    rule_->Separator = "_";
    rule_->Pattern = pattern;
    runner_.CollisionRule = rule_.get();
  }
  // Files of folder d, created with their own name as content, added in order.
  void AddFiles(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      std::string rel = std::string("d/") + name;
      if (!tree_.Exists(rel)) tree_.WriteFile(rel, name);
      list_.AddFile(run_, tree_.Path(rel));
    }
  }
  void Rename(const std::string& from, const std::string& to) { method_->Names[from] = to; }
  std::string Content(const std::string& name) const { return tree_.ReadFile("d/" + name); }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const std::string& entry : tree_.List())
      if (entry.starts_with("d/") && entry != "d/") names.push_back(entry.substr(2));
    return names;
  }
  std::vector<std::string> UndoFiles(const char* extension = ".json") const {
    std::vector<std::string> files;
    for (const std::string& entry : tree_.List())
      if (entry.find("UndoLists/") != std::string::npos && entry.ends_with(extension)) files.push_back(entry);
    return files;
  }
  // The runner's set-up for a runner of another class.
  void SetUpRunner(TBatchRunner& runner) {
    runner.BatchList = &list_;
    runner.Methods = &methods_;
    runner.CollisionRule = rule_.get();
    runner.OutputFolderMethod = &outputFolder_;
  }

  testing::TempTree tree_;
  TRunContext run_;
  TBatchList list_;
  TBatchMethodList methods_;
  MapMethod* method_ = nullptr;
  std::unique_ptr<TNameCollisionRule> rule_;
  TBatchMethodOutputFolder outputFolder_;
  Recorder runner_;
};

TEST_F(BatchRunnerTest, WithoutChangesEveryItemIsRenamedToItself) {
  AddFiles({"a.txt", "b.txt"});
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.OkCount, 2);
  EXPECT_EQ(runner_.FailedCount, 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_EQ(UndoFiles().size(), 1u);
  std::string undo = tree_.ReadFile(UndoFiles()[0]);
  EXPECT_NE(undo.find("\"oldfilename\" : \"" + tree_.Path("d/a.txt") + "\""), std::string::npos) << undo;
}

TEST_F(BatchRunnerTest, SwapFailsAndLosesNothing) {
  AddFiles({"a.txt", "b.txt"});
  Rename("a.txt", "b.txt");
  Rename("b.txt", "a.txt");
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.Results, (std::vector<std::string>{"a.txt 109 " + tree_.Path("d/b.txt"),
                                                       "b.txt 109 " + tree_.Path("d/a.txt")}));
  EXPECT_EQ(Content("a.txt"), "a.txt");
  EXPECT_EQ(Content("b.txt"), "b.txt");
}

TEST_F(BatchRunnerTest, ChainDependsOnListOrder) {
  // a -> b before b -> c: b.txt is still there when a.txt wants it.
  AddFiles({"a.txt", "b.txt"});
  Rename("a.txt", "b.txt");
  Rename("b.txt", "c.txt");
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.FailedCount, 1);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(Content("c.txt"), "b.txt");
}

TEST_F(BatchRunnerTest, ChainInTheOtherOrderMovesBoth) {
  AddFiles({"b.txt", "a.txt"});
  Rename("a.txt", "b.txt");
  Rename("b.txt", "c.txt");
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.FailedCount, 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"b.txt", "c.txt"}));
  EXPECT_EQ(Content("b.txt"), "a.txt");
  EXPECT_EQ(Content("c.txt"), "b.txt");
}

TEST_F(BatchRunnerTest, CollisionRulesOnTwoItemsWithOneTarget) {
  struct Case {
    std::string rule, pattern;
    std::vector<std::string> results, listing;
  };
  const Case cases[] = {
      {"fail", "", {"a.txt 109 @x.txt", "b.txt 109 @x.txt"}, {"a.txt", "b.txt"}},
      {"ignore", "", {"a.txt 100 @x.txt", "b.txt 127 @b.txt"}, {"b.txt", "x.txt"}},
      {"append_number", "", {"a.txt 130 @x_001.txt", "b.txt 130 @x_002.txt"}, {"x_001.txt", "x_002.txt"}},
      {"append_pattern", "v2", {"a.txt 130 @x_v2.txt", "b.txt 100 @x.txt"}, {"x.txt", "x_v2.txt"}},
      {"newname", "fresh", {"a.txt 130 @fresh.txt", "b.txt 100 @x.txt"}, {"fresh.txt", "x.txt"}},
  };
  for (const Case& c : cases) {
    SetUp();
    list_.Clear();
    for (const char* name : {"a.txt", "b.txt"}) tree_.WriteFile(std::string("d/") + name, name);
    for (const std::string& name : Listing())
      if (name != "a.txt" && name != "b.txt") std::remove(tree_.Path("d/" + name).c_str());
    AddFiles({"a.txt", "b.txt"});
    Rename("a.txt", "x.txt");
    Rename("b.txt", "x.txt");
    SetRule(c.rule, c.pattern);
    runner_.Run(run_, false);
    std::vector<std::string> expected;
    for (std::string line : c.results) expected.push_back(line.replace(line.find('@'), 1, tree_.Path("d/")));
    EXPECT_EQ(runner_.Results, expected) << c.rule;
    EXPECT_EQ(Listing(), c.listing) << c.rule;
    runner_.Results.clear();
  }
}

TEST_F(BatchRunnerTest, ExistingTargetOnDisk) {
  tree_.WriteFile("d/keep.txt", "precious");
  AddFiles({"a.txt"});
  Rename("a.txt", "keep.txt");
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.Results, (std::vector<std::string>{"a.txt 109 " + tree_.Path("d/keep.txt")}));
  // The ignore rule keeps the name, and the check that follows fails it.
  SetRule("ignore");
  runner_.Results.clear();
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.Results, (std::vector<std::string>{"a.txt 105 " + tree_.Path("d/keep.txt")}));
  EXPECT_EQ(Content("keep.txt"), "precious");
  EXPECT_EQ(Content("a.txt"), "a.txt");
}

TEST_F(BatchRunnerTest, CaseOnlyRenameAndCaseDifferentTargets) {
  AddFiles({"photo.JPG", "other.jpg"});
  Rename("photo.JPG", "photo.jpg");
  Rename("other.jpg", "PHOTO.jpg");  // another name on this file system
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.FailedCount, 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"PHOTO.jpg", "photo.jpg"}));
}

TEST_F(BatchRunnerTest, NameChecks) {
  struct Case {
    std::string newName;
    int status;
    std::string finalName;
  };
  const Case cases[] = {
      {"x.txt.", 100, "x.txt"},
      // Control characters go first, then the dots at the end.
      {"x.txt.\t", 100, "x.txt"},
      {"abc.\x01", 115, "abc"},
      {"\x1b[31mx\n.txt", 100, "[31mx.txt"},
      {"x\x7f.t\xc2\x9bxt", 100, "x.txt"},
      {"x\xc2\x80\xc2\x9f.txt", 100, "x.txt"},
      // Not control characters: U+00A0, and bytes that are not UTF-8 (a
      // lone 0x85, a 0xC2 without its second byte).
      {"x\xc2\xa0.txt", 100, "x\xc2\xa0.txt"},
      {"x\x85\x9b.txt", 100, "x\x85\x9b.txt"},
      {"x.txt\xc2", 115, "x.txt\xc2"},
      {".\x01.", 108, ""},
      {"...", 108, ""},
      {"a:b.txt", 102, "a:b.txt"},
      {std::string(251, 'n') + ".txt", 100, std::string(251, 'n') + ".txt"},
      {std::string(252, 'n') + ".txt", 104, std::string(252, 'n') + ".txt"},
      {"x.jpeg", 115, "x.jpeg"},
      {"x.TXT", 100, "x.TXT"},
  };
  for (const Case& c : cases) {
    list_.Clear();
    method_->Names.clear();
    AddFiles({"a.txt"});
    Rename("a.txt", c.newName);
    runner_.Results.clear();
    runner_.Run(run_, true);
    EXPECT_EQ(runner_.Results.at(0),
              "a.txt " + std::to_string(c.status) + " " + tree_.Path("d/" + c.finalName))
        << c.newName;
  }
}

// A collision rule's name is cleaned as every new name is, and checked: one
// that came out empty fails.
TEST_F(BatchRunnerTest, CollisionRuleNamesAreCleanedAndChecked) {
  AddFiles({"a.txt", "b.txt"});
  Rename("a.txt", "x.txt");
  Rename("b.txt", "x.txt");
  SetRule("append_number");
  rule_->Separator = "\n\x1b[31m\x7f";
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.Results, (std::vector<std::string>{"a.txt 130 " + tree_.Path("d/x[31m001.txt"),
                                                       "b.txt 130 " + tree_.Path("d/x[31m002.txt")}));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"x[31m001.txt", "x[31m002.txt"}));

  list_.Clear();
  method_->Names.clear();
  AddFiles({"a", "b"});
  Rename("a", "x");
  Rename("b", "x");
  SetRule("newname", ".\x01..");
  runner_.Results.clear();
  runner_.Run(run_, true);
  EXPECT_EQ(runner_.Results,
            (std::vector<std::string>{"a 108 " + tree_.Path("d/"), "b 100 " + tree_.Path("d/x")}));
}

// A name that came out hidden (its part before the extension empty) would
// make the file vanish from listings; one that was hidden may stay so.
TEST_F(BatchRunnerTest, ANameThatWouldHideTheFileFails) {
  struct Case {
    const char* oldName;
    std::string newName;
    int status;
  };
  const Case cases[] = {
      {"photo.jpg", ".jpg", 108},       {"photo.jpg", ".txt", 108},   {"photo", ".x", 108},
      {"photo.jpg", ".photo.jpg", 100}, {".bashrc", ".profile", 115}, {".bashrc", ".bashrc", 100},
      {"photo.jpg", "x.jpg", 100},
  };
  for (const Case& c : cases) {
    list_.Clear();
    method_->Names.clear();
    AddFiles({c.oldName});
    Rename(c.oldName, c.newName);
    runner_.Results.clear();
    runner_.Run(run_, true);
    EXPECT_EQ(runner_.Results.at(0),
              std::string(c.oldName) + " " + std::to_string(c.status) + " " + tree_.Path("d/" + c.newName))
        << c.oldName << " -> " << c.newName;
  }
}

TEST_F(BatchRunnerTest, PairFollowersTakeTheLeadersName) {
  AddFiles({"photo.jpg", "photo.xmp", "solo.jpg"});
  Rename("photo.jpg", "trip.jpg");
  runner_.Run(run_, false);
  EXPECT_EQ(method_->Seen, (std::vector<std::string>{"photo.jpg", "solo.jpg"}));
  EXPECT_EQ(runner_.Results[1], "photo.xmp 128 " + tree_.Path("d/trip.xmp"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"solo.jpg", "trip.jpg", "trip.xmp"}));
  EXPECT_EQ(run_.ItemCount, 2);
  EXPECT_EQ(run_.Items.size(), 3u);
}

TEST_F(BatchRunnerTest, PairRenamingOffTreatsMembersAlone) {
  run_.Settings.PairRename = false;
  AddFiles({"photo.jpg", "photo.xmp"});
  Rename("photo.jpg", "trip.jpg");
  runner_.Run(run_, false);
  EXPECT_EQ(method_->Seen.size(), 2u);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"photo.xmp", "trip.jpg"}));
}

TEST_F(BatchRunnerTest, FollowersFollowTheLeadersFinalName) {
  AddFiles({"other.jpg", "photo.jpg", "photo.xmp"});
  Rename("other.jpg", "trip.jpg");
  Rename("photo.jpg", "trip.jpg");
  SetRule("append_number");
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.FailedCount, 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"trip_001.jpg", "trip_002.jpg", "trip_002.xmp"}));
  EXPECT_EQ(Content("trip_002.xmp"), "photo.xmp");
}

// A follower's own extension is cleaned as every new name, also when a
// collision rule renamed its leader after the checks began; its copy of the
// leader's script log counts towards the run's bound for logs.
TEST_F(BatchRunnerTest, FollowersTakeACleanNameAndACountedCopyOfTheLog) {
  AddFiles({"other.jpg", "photo.jpg", "photo.x\x01mp"});
  Rename("other.jpg", "trip.jpg");
  Rename("photo.jpg", "trip.jpg");
  SetRule("append_number");
  method_->Log = "0123456789";
  run_.ScriptLogLimit = 25;
  run_.ScriptLogBytes = 25;  // a run starts with the whole bound
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.FailedCount, 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"trip_001.jpg", "trip_002.jpg", "trip_002.xmp"}));
  EXPECT_EQ(Content("trip_002.xmp"), "photo.x\x01mp");
  const std::vector<TRenInfo*>& items = list_.Items();
  EXPECT_EQ(items[0]->ScriptLog(), "0123456789");
  EXPECT_EQ(items[1]->ScriptLog(), "0123456789");
  EXPECT_EQ(items[2]->ScriptLog(), "01234");
  EXPECT_EQ(run_.ScriptLogBytes, 25u);

  // With its leader kept where it is by the ignore rule, the follower keeps
  // its old name as it is.
  list_.Clear();
  tree_.MakeDir("d/again");
  for (const char* name : {"other.jpg", "photo.jpg", "photo.x\x01mp"}) {
    tree_.WriteFile(std::string("d/again/") + name, name);
    list_.AddFile(run_, tree_.Path(std::string("d/again/") + name));
  }
  SetRule("ignore");
  runner_.Results.clear();
  runner_.Run(run_, true);
  EXPECT_EQ(runner_.Results,
            (std::vector<std::string>{"other.jpg 100 " + tree_.Path("d/again/trip.jpg"),
                                      "photo.jpg 127 " + tree_.Path("d/again/photo.jpg"),
                                      "photo.x\x01mp 127 " + tree_.Path("d/again/photo.x\x01mp")}));
}

TEST_F(BatchRunnerTest, ASidecarThatCannotFollowHoldsItsPhotoBack) {
  tree_.WriteFile("d/trip.xmp", "someone else's");
  AddFiles({"photo.jpg", "photo.xmp"});
  Rename("photo.jpg", "trip.jpg");
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.FailedCount, 2);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"photo.jpg", "photo.xmp", "trip.xmp"}));
  EXPECT_EQ(Content("trip.xmp"), "someone else's");
}

TEST_F(BatchRunnerTest, FailedLeaderFailsItsFollowers) {
  AddFiles({"photo.jpg", "photo.xmp"});
  Rename("photo.jpg", "bad:name.jpg");
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.Results, (std::vector<std::string>{"photo.jpg 102 " + tree_.Path("d/bad:name.jpg"),
                                                       "photo.xmp 102 " + tree_.Path("d/bad:name.xmp")}));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"photo.jpg", "photo.xmp"}));
}

TEST_F(BatchRunnerTest, TestModeTouchesNothing) {
  AddFiles({"a.txt", "b.txt"});
  Rename("a.txt", "z.txt");
  struct stat before;
  ASSERT_EQ(stat(tree_.Path("d/a.txt").c_str(), &before), 0);
  const std::vector<std::string> listing = tree_.List();
  runner_.Run(run_, true);
  EXPECT_EQ(runner_.Results[0], "a.txt 100 " + tree_.Path("d/z.txt"));
  EXPECT_EQ(tree_.List(), listing);
  struct stat after;
  ASSERT_EQ(stat(tree_.Path("d/a.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_TRUE(UndoFiles().empty());
}

TEST_F(BatchRunnerTest, CopyWithAnOutputFolder) {
  AddFiles({"a.txt"});
  runner_.BatchMode = TBatchMode::Copy;
  outputFolder_.Folder = "../out/sub";
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.Results, (std::vector<std::string>{"a.txt 100 " + tree_.Path("out/sub/a.txt")}));
  EXPECT_EQ(tree_.ReadFile("out/sub/a.txt"), "a.txt");
  EXPECT_EQ(Content("a.txt"), "a.txt");
  // Copying again meets its own earlier copy.
  runner_.Results.clear();
  runner_.Run(run_, false);
  EXPECT_EQ(runner_.Results, (std::vector<std::string>{"a.txt 109 " + tree_.Path("out/sub/a.txt")}));
  EXPECT_EQ(UndoFiles().size(), 2u);
}

TEST_F(BatchRunnerTest, ChangedDatesAreAppliedAtTheNewPath) {
  AddFiles({"photo.jpg", "photo.xmp"});
  struct stat before;
  ASSERT_EQ(stat(tree_.Path("d/photo.jpg").c_str(), &before), 0);
  Rename("photo.jpg", "trip.jpg");
  ASSERT_TRUE(TryEncodeDateTime(2021, 7, 1, 12, 30, 15, 0, method_->NewModified));
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  runner_.Run(run_, false);
  struct stat after, follower;
  ASSERT_EQ(stat(tree_.Path("d/trip.jpg").c_str(), &after), 0);
  ASSERT_EQ(stat(tree_.Path("d/trip.xmp").c_str(), &follower), 0);
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(runner_.FailedCount, 0);
  // 12:30:15 summer time in that zone is 10:30:15 UTC.
  EXPECT_EQ(after.st_mtim.tv_sec, 1625135415);
  EXPECT_EQ(follower.st_mtim.tv_sec, 1625135415);  // the follower takes the leader's changed date
  // The access time was not changed by the batch: it stays to the nanosecond.
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
}

// A target that appears between the checks and the operation: the rename
// fails with 101 and the newcomer stays as it is.
class IntruderRunner : public Recorder {
 public:
  std::string IntruderPath;

 protected:
  // Asked after the checks and before the operations, because the
  // extension changes.
  bool ConfirmExtensionChange() override {
    testing::TempTree::WriteAt(IntruderPath, "newcomer");
    return true;
  }
};

TEST_F(BatchRunnerTest, TargetThatAppearsAfterTheChecksIsNeverReplaced) {
  AddFiles({"a.txt"});
  Rename("a.txt", "late.dat");
  IntruderRunner runner;
  runner.IntruderPath = tree_.Path("d/late.dat");
  runner.BatchList = &list_;
  runner.Methods = &methods_;
  runner.CollisionRule = rule_.get();
  runner.Run(run_, false);
  EXPECT_EQ(runner.Results, (std::vector<std::string>{"a.txt 101 " + tree_.Path("d/late.dat")}));
  EXPECT_EQ(list_.GetItem(0).GetErrorText(), ": Error: File exists");
  EXPECT_EQ(Content("late.dat"), "newcomer");
  EXPECT_EQ(Content("a.txt"), "a.txt");
}

// Reads the journal after each item; the hook can also fail at one item.
class JournalWatcher : public Recorder {
 public:
  std::string UndoFolder;
  std::vector<std::size_t> JournalEntries;
  std::size_t FailAt = 0;  // 1-based; 0 never

 protected:
  void ItemDone(TRenInfo& item) override {
    Recorder::ItemDone(item);
    std::vector<TDirEntry> entries;
    ReadDirectory(UndoFolder, entries);
    for (const TDirEntry& entry : entries)
      if (entry.Name.ends_with(".journal"))
        JournalEntries.push_back(testing::JournalDonePairs(ReadFile(UndoFolder + entry.Name)).size());
    if (Results.size() == FailAt) throw Exception("the report failed");
  }
};

TEST_F(BatchRunnerTest, TheJournalRecordsEachOperationUntilTheListIsWritten) {
  for (const std::size_t failAt : {0, 2}) {
    SCOPED_TRACE(failAt);
    SetUp();
    list_.Clear();
    for (const std::string& name : Listing()) std::remove(tree_.Path("d/" + name).c_str());
    AddFiles({"a.txt", "b.txt", "c.txt"});
    Rename("a.txt", "x.txt");
    Rename("b.txt", "y.txt");
    Rename("c.txt", "z.txt");
    JournalWatcher runner;
    SetUpRunner(runner);
    runner.UndoFolder = GetPath(TPathKind::UndoListsFolder);
    runner.FailAt = failAt;
    const std::size_t listsBefore = UndoFiles().size();
    if (failAt == 0) {
      runner.Run(run_, false);
      EXPECT_EQ(runner.JournalEntries, (std::vector<std::size_t>{1, 2, 3}));
    } else {
      EXPECT_THROW(runner.Run(run_, false), Exception);
      EXPECT_EQ(runner.JournalEntries, (std::vector<std::size_t>{1, 2}));
    }
    // The list of what was done is written, and only then the journal goes.
    const std::vector<std::string> lists = UndoFiles();
    ASSERT_EQ(lists.size(), listsBefore + 1);
    testing::UndoPairs done = {{tree_.Path("d/a.txt"), tree_.Path("d/x.txt")},
                               {tree_.Path("d/b.txt"), tree_.Path("d/y.txt")},
                               {tree_.Path("d/c.txt"), tree_.Path("d/z.txt")}};
    if (failAt != 0) done.resize(failAt);
    EXPECT_EQ(testing::UndoEntries(tree_.ReadFile(lists.back())), done);
    EXPECT_TRUE(UndoFiles(".journal").empty());
    EXPECT_EQ(Listing().size(), 3u);
  }
}

TEST_F(BatchRunnerTest, ASignalStopsTheBatchAfterTheOperationInProgress) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    SetUp();
    list_.Clear();
    for (const std::string& name : Listing()) std::remove(tree_.Path("d/" + name).c_str());
    std::vector<std::string> expectedListing;
    testing::UndoPairs done;
    for (int i = 0; i < 10; ++i) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      const std::string newName = "g" + std::to_string(i) + ".txt";
      AddFiles({name.c_str()});
      Rename(name, newName);
      expectedListing.push_back(i < 3 ? newName : name);
      if (i < 3) done.emplace_back(tree_.Path("d/" + name), tree_.Path("d/" + newName));
    }
    std::sort(expectedListing.begin(), expectedListing.end());
    const std::size_t listsBefore = UndoFiles().size();
    // As if Ctrl-C were pressed while the third rename runs.
    testing::FakeSystemCalls fake;
    fake.RaiseSignalOnCall(testing::SysCall::RenameNoReplace, 3, signal);
    runner_.Results.clear();
    {
      testing::SystemCallsGuard guard(fake);
      const TInterruptCatcher interrupts;
      EXPECT_THROW_MSG(runner_.Run(run_, false), EInterrupted, "Batch interrupted after 3 of 10 operations");
    }
    EXPECT_EQ(runner_.Results.size(), 3u);
    EXPECT_EQ(Listing(), expectedListing);
    const std::vector<std::string> lists = UndoFiles();
    ASSERT_EQ(lists.size(), listsBefore + 1);
    EXPECT_EQ(testing::UndoEntries(tree_.ReadFile(lists.back())), done);
    EXPECT_TRUE(UndoFiles(".journal").empty());
    // The handlers found before are back.
    EXPECT_EQ(fake.Calls(testing::SysCall::CatchInterrupts), 1);
    EXPECT_EQ(fake.Calls(testing::SysCall::ReleaseInterrupts), 1);
    struct sigaction current {};
    ASSERT_EQ(sigaction(signal, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
  }
}

// Signalled after the checks, before the first operation.
class SignalBeforeOperations : public Recorder {
 protected:
  bool ConfirmExtensionChange() override {
    std::raise(SIGINT);
    return true;
  }
};

TEST_F(BatchRunnerTest, ASignalAfterTheChecksStopsBeforeTheFirstOperation) {
  AddFiles({"a.txt", "b.txt"});
  Rename("a.txt", "a.dat");
  SignalBeforeOperations runner;
  SetUpRunner(runner);
  const std::vector<std::string> before = tree_.List();
  const TInterruptCatcher interrupts;
  EXPECT_THROW_MSG(runner.Run(run_, false), EInterrupted, "Batch interrupted after 0 of 2 operations");
  EXPECT_TRUE(runner.Results.empty());
  EXPECT_EQ(tree_.List(), before);
}

// Raises SIGINT from a hook: after a method, or when the first item is
// reported.
class SignallingRunner : public Recorder {
 public:
  bool AfterMethod = false;
  bool AfterFirstItem = false;

 protected:
  void AfterMethodApplied() override {
    if (AfterMethod) std::raise(SIGINT);
  }
  void ItemDone(TRenInfo& item) override {
    Recorder::ItemDone(item);
    if (AfterFirstItem && Results.size() == 1) std::raise(SIGINT);
  }
};

TEST_F(BatchRunnerTest, ASignalBeforeTheOperationsStopsTheRunWithNothingChanged) {
  AddFiles({"a.txt", "b.txt", "c.txt"});
  Rename("a.txt", "x.txt");
  Rename("b.txt", "y.txt");
  Rename("c.txt", "z.txt");
  struct Case {
    const char* name;
    bool test;
    bool afterMethod;
    bool afterFirstItem;
    const char* checkedTarget;  // a signal when the checks look at it
    std::size_t lines;
  };
  const Case cases[] = {
      {"between the methods", false, true, false, "", 0},
      {"between the methods of a test run", true, true, false, "", 0},
      {"during the checks", false, false, false, "d/y.txt", 0},
      {"during the checks of a test run", true, false, false, "d/y.txt", 0},
      // A test run stops between two result lines.
      {"while a test run reports", true, false, true, "", 1},
  };
  const std::vector<std::string> before = tree_.List();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignallingRunner runner;
    SetUpRunner(runner);
    runner.AfterMethod = c.afterMethod;
    runner.AfterFirstItem = c.afterFirstItem;
    testing::FakeSystemCalls fake;
    if (*c.checkedTarget != '\0')
      fake.RaiseSignalOnCall(testing::SysCall::Lstat, 1, SIGINT, testing::FakeSystemCalls::When::Before,
                             tree_.Path(c.checkedTarget));
    {
      testing::SystemCallsGuard guard(fake);
      const TInterruptCatcher interrupts;
      EXPECT_THROW_MSG(runner.Run(run_, c.test), EInterrupted, "Batch interrupted before any change");
    }
    EXPECT_EQ(runner.Results.size(), c.lines);
    EXPECT_EQ(tree_.List(), before);
  }
  // Once the run is over, the flag is down: the next run is not stopped.
  runner_.Run(run_, true);
  EXPECT_EQ(runner_.Results.size(), 3u);
}

// The size and a hash of a file's bytes: short enough for a failure message.
std::string Fingerprint(const std::string& bytes) {
  return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

// Which step of a run the kill lands in.
struct KillPoint {
  TBatchMode mode;
  bool acrossFileSystems;  // renameat2 answers EXDEV
  testing::SysCall call;
  int nth;
  testing::FakeSystemCalls::When when;
};

// Runs a real batch in a child process that SIGKILLs itself before or after
// the nth call of a kind, then brings every file back from what the run left
// (its journal, or its list when it got that far) and compares the tree with
// the one before the run. The kill lands on calls of the file operations and
// of the undo list alike.
TEST_F(BatchRunnerTest, EveryFileComesBackFromWhatAKilledRunLeft) {
  constexpr int kFiles = 12;
  using testing::SysCall;
  // The calls a run makes, and how often at most: an operation's, the undo
  // list's (two files opened and a header written before the first
  // operation, the list written after the last).
  struct Call {
    SysCall call;
    int most;
  };
  const Call renames[] = {{SysCall::RenameNoReplace, kFiles}, {SysCall::Open, 3}, {SysCall::Write, 2}};
  // (Unlink last: a copy batch never unlinks.)
  const Call copies[] = {
      {SysCall::OpenUnnamedFile, kFiles}, {SysCall::CopyFileRange, kFiles}, {SysCall::Futimens, kFiles},
      {SysCall::LinkOpenFile, kFiles},    {SysCall::Open, kFiles},          {SysCall::Unlink, kFiles}};
  const TBatchMode modes[] = {TBatchMode::Rename, TBatchMode::Move, TBatchMode::Copy};
  // Another seed each time; BRIXC_TEST_SEED repeats a run.
  const char* given = std::getenv("BRIXC_TEST_SEED");
  const unsigned seed =
      given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::mt19937 random(seed);
  auto below = [&random](std::size_t n) { return static_cast<int>(random() % n); };
  SCOPED_TRACE(::testing::Message() << "BRIXC_TEST_SEED=" << seed);
  int killed = 0, unmarked = 0;
  const int rounds = testing::kSanitizedBuild ? 16 : 40;
  for (int round = 0; round < rounds; ++round) {
    KillPoint kill{modes[below(3)], below(2) == 0, SysCall::Open, 0, testing::FakeSystemCalls::When::Before};
    // A move to another file system copies, then unlinks the original.
    const bool copying = kill.mode == TBatchMode::Copy || kill.acrossFileSystems;
    const Call& call = copying ? copies[below(std::size(copies) - (kill.mode == TBatchMode::Copy ? 1 : 0))]
                               : renames[below(std::size(renames))];
    kill.call = call.call;
    kill.nth = 1 + below(call.most);
    if (below(2) == 0) kill.when = testing::FakeSystemCalls::When::After;
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ": mode " << static_cast<int>(kill.mode) << ", across "
                 << kill.acrossFileSystems << ", call " << static_cast<int>(kill.call) << ", nth " << kill.nth
                 << ", after " << (kill.when == testing::FakeSystemCalls::When::After));
    std::filesystem::remove_all(tree_.Path("d"));
    std::filesystem::remove_all(tree_.Path("out"));
    std::filesystem::remove_all(GetPath(TPathKind::UndoListsFolder));
    list_.Clear();
    method_->Names.clear();
    std::map<std::string, std::string> original;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      // A few larger files among them.
      const std::string content = i % 4 == 0 ? std::string(100000 + i, static_cast<char>('a' + i)) : name;
      tree_.WriteFile("d/" + name, content);
      original["d/" + name] = Fingerprint(content);
      list_.AddFile(run_, tree_.Path("d/" + name));
      Rename(name, "g" + std::to_string(i) + ".txt");
    }
    runner_.BatchMode = kill.mode;
    outputFolder_.Folder = "../out";
    const testing::ChildEnd end = testing::RunInChild([&] {
      testing::FakeSystemCalls fake;
      if (kill.acrossFileSystems) fake.Fail(testing::SysCall::RenameNoReplace, EXDEV);
      fake.RaiseSignalOnCall(kill.call, kill.nth, SIGKILL, kill.when);
      testing::SystemCallsGuard guard(fake);
      runner_.Run(run_, false);
    });
    ASSERT_NE(end, testing::ChildEnd::Failed);
    if (end == testing::ChildEnd::Killed) ++killed;

    const std::vector<std::string> lists = UndoFiles();
    const std::vector<std::string> journals = UndoFiles(".journal");
    ASSERT_LE(journals.size(), 1u);
    std::vector<std::string> problems;
    if (!journals.empty()) {
      const testing::Journal journal = testing::ReadJournal(tree_.ReadFile(journals[0]));
      // Only the last operation can be without its mark.
      for (std::size_t i = 0; i + 1 < journal.Steps.size(); ++i)
        EXPECT_NE(journal.Steps[i].Result, testing::StepResult::Unmarked) << i;
      if (!journal.Steps.empty() && journal.Steps.back().Result == testing::StepResult::Unmarked) ++unmarked;
      problems = testing::RestoreFromJournal(journal);
    } else if (!lists.empty() && !tree_.ReadFile(lists[0]).empty()) {
      problems = testing::RestoreFromUndoList(tree_.ReadFile(lists[0]));
    }
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::map<std::string, std::string> now;
    for (const std::string& entry : tree_.List())
      if ((entry.starts_with("d/") || entry.starts_with("out/")) && !entry.ends_with("/"))
        now[entry] = Fingerprint(tree_.ReadFile(entry));
    EXPECT_EQ(now, original);
  }
  // Most rounds land inside the run, and some inside an operation.
  EXPECT_GT(killed, rounds / 2);
  EXPECT_GT(unmarked, 0);
}

}  // namespace
}  // namespace brix
