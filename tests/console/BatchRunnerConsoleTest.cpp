// The console's report of a batch: header, result lines and footer.
#include <gtest/gtest.h>

#include "console/BatchRunnerConsole.h"

namespace brix {
namespace {

class NamedMethod : public TBatchMethod {
 public:
  explicit NamedMethod(std::string name) : name_(std::move(name)) {}
  std::string GetMethodName() const override { return name_; }
  std::string GetDisplayName() const override { return name_; }
  std::string GetSummary() const override { return ""; }
  void Apply(TRunContext&, TRenInfoList&) override {}
  void LoadFromStrings(const TKeyValueList&) override {}
  void SaveToStrings(TKeyValueList&) const override {}

 private:
  std::string name_;
};

// The runner keeps pointers to list and methods, and its callback captures this. A copied Report
// would still point at the original's members and append to its lines, so build each one in place.
struct Report {
  TBatchList list;
  TBatchMethodList methods;
  TBatchRunnerConsole runner;
  std::vector<std::string> lines;

  Report() {
    runner.BatchList = &list;
    runner.Methods = &methods;
    runner.OnOutput = [this](const std::string& line) { lines.push_back(line); };
  }
};

TEST(BatchRunnerConsole, HeaderOfAFolderMoveBatchInTestMode) {
  Report r;
  for (const char* path : {"/p/a", "/p/b", "/p/c"}) r.list.Add(std::make_unique<TRenInfo>(path, false));
  r.methods.push_back(std::make_unique<NamedMethod>("newname"));
  r.methods.push_back(std::make_unique<NamedMethod>("replace"));
  r.runner.FilesMode = false;
  r.runner.BatchMode = TBatchMode::Move;
  r.runner.TestMode = true;
  r.runner.BatchStarted();
  // ASSERT stops the test here because the index and the begin() + 1 below need these elements.
  // Seven is the title line plus the six in rest.
  ASSERT_EQ(r.lines.size(), 7u);
  // rfind with start position 0 can match only at the front, so this is a prefix check. What
  // follows the prefix is left open, but the next check requires it not to be empty.
  EXPECT_EQ(r.lines[0].rfind("Brixley 4.08 - ", 0), 0u) << r.lines[0];
  EXPECT_GT(r.lines[0].size(), std::string("Brixley 4.08 - ").size());
  const std::vector<std::string> rest = {"Running batch in test mode", "",
                                         "Items: 3 folders",           "Methods: 2 - newname, replace",
                                         "Batch mode: Move",           ""};
  EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 1, r.lines.end()), rest);
}

// Without methods the methods line keeps its separator and so ends in a
// blank; the header still ends with its empty line.
TEST(BatchRunnerConsole, HeaderWithoutMethodsEndsInABlank) {
  // No mode is set, so the expected text also pins the defaults: files, Rename and no test mode.
  Report r;
  r.runner.BatchStarted();
  ASSERT_EQ(r.lines.size(), 7u);
  const std::vector<std::string> rest = {"Running batch",      "", "Items: 0 files", "Methods: 0 - ",
                                         "Batch mode: Rename", ""};
  EXPECT_EQ(std::vector<std::string>(r.lines.begin() + 1, r.lines.end()), rest);
  EXPECT_EQ(r.lines[4].back(), ' ');
}

TEST(BatchRunnerConsole, ResultLines) {
  Report r;
  TRenInfo ok("/p/a.txt", true);
  // The folder is given with a trailing slash here and without one for the failed item. Both must
  // join with exactly one slash: "/q/" and "b.txt" give "/q/b.txt", "/p" and "d.txt" give
  // "/p/d.txt".
  ok.SetNewPath("/q/");
  ok.NewName = "b.txt";
  TRenInfo failed("/p/c.txt", true);
  failed.SetNewPath("/p");
  failed.NewName = "d.txt";
  failed.ErrorCode = TStatus::FileOperationFailed;
  failed.ErrorMessage = "Error";
  // With no paths at all, both sides print as empty quotes, without a lone slash.
  TRenInfo noFolder;
  noFolder.NewName = "";
  TRenInfo collision("/p/e.txt", true);
  collision.SetNewPath("/p/");
  collision.NewName = "f.txt";
  // No ErrorMessage is set, so the expected "Name collision" has to come from the status itself.
  collision.ErrorCode = TStatus::NameCollision;
  TRenInfo resolved = collision;
  // A resolved collision prints like a success, with nothing between "Result: " and the comma.
  resolved.ErrorCode = TStatus::CollisionResolved;
  r.runner.ItemDone(ok);
  r.runner.ItemDone(failed);
  r.runner.ItemDone(noFolder);
  r.runner.ItemDone(collision);
  r.runner.ItemDone(resolved);
  const std::vector<std::string> expected = {
      "Result: , \"/p/a.txt\" -> \"/q/b.txt\"",
      "Result: : Error, \"/p/c.txt\" -> \"/p/d.txt\"",
      "Result: , \"\" -> \"\"",
      "Result: : Name collision, \"/p/e.txt\" -> \"/p/f.txt\"",
      "Result: , \"/p/e.txt\" -> \"/p/f.txt\"",
  };
  EXPECT_EQ(r.lines, expected);
}

TEST(BatchRunnerConsole, Footer) {
  for (bool test : {false, true}) {
    Report r;
    r.runner.TestMode = test;
    // The counters are set by hand, as no item is reported. The large value shows that digits are
    // printed without grouping.
    r.runner.OkCount = 100000;
    r.runner.FailedCount = 2;
    r.runner.BatchEnded();
    const std::vector<std::string> expected = {"", test ? "Test batch ended" : "Batch ended", "OK: 100000",
                                               "Failed: 2", ""};
    EXPECT_EQ(r.lines, expected);
  }
}

}  // namespace
}  // namespace brix
