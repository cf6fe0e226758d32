// Speed of a whole batch over 100,000 files of one folder: creating the items
// (one stat each, one count per folder), sorting them, and a test run with
// its name checks — once with distinct names and once with every item
// renamed to one name under the fail rule, the worst case for the collision
// index.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/BatchRunner.h"
#include "items/BatchList.h"
#include "items/ItemColumns.h"
#include "items/RunContext.h"
#include "methods/NameCollisionRule.h"

namespace brix {
namespace {

constexpr int kItems = 100000;

class TFolder {
 public:
  TFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/brixc-run-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    for (int i = 0; i < kItems; ++i) {
      std::string path = root_ + "/photo_" + std::to_string(i) + (i % 5 == 0 ? ".xmp" : ".jpg");
      int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("cannot create " + path);
      close(fd);
      paths_.push_back(path);
    }
  }
  ~TFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  std::string root_;
  std::vector<std::string> paths_;
};

const TFolder& Folder() {
  static TFolder folder;
  return folder;
}

// Renames every item it is shown to one name.
class TOneName : public TBatchMethod {
 public:
  std::string GetDisplayName() const override { return "one"; }
  std::string GetMethodName() const override { return "one"; }
  std::string GetSummary() const override { return ""; }
  void LoadFromStrings(const TKeyValueList&) override {}
  void SaveToStrings(TKeyValueList&) const override {}
  void Apply(TRunContext&, TRenInfoList& items) override {
    for (TRenInfo* item : items) item->NewName = "same.jpg";
  }
};

void BM_AddItemsAndSort(benchmark::State& state) {
  Folder();  // made once, outside the timing
  for (auto _ : state) {
    TRunContext run;
    TBatchList list;
    list.AddFiles(run, Folder().Paths());
    SortItemsByColumn(run, list.Items(), *TColumn::CreateWithType(TColumnType::Name), false);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_AddItemsAndSort)->Unit(benchmark::kMillisecond);

void RunBatch(benchmark::State& state, bool oneName) {
  TRunContext run;
  TBatchList list;
  list.AddFiles(run, Folder().Paths());
  TBatchMethodList methods;
  if (oneName) methods.push_back(std::make_unique<TOneName>());
  TNameCollisionRuleManager manager;
  auto rule = manager.CreateRule(manager.SelectRule("fail"));
  TBatchRunner runner;
  runner.BatchList = &list;
  runner.Methods = &methods;
  runner.CollisionRule = rule.get();
  for (auto _ : state) {
    runner.Run(run, true);
    benchmark::DoNotOptimize(runner.FailedCount);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_TestRunDistinctNames(benchmark::State& state) { RunBatch(state, false); }
BENCHMARK(BM_TestRunDistinctNames)->Unit(benchmark::kMillisecond);

void BM_TestRunAllOneName(benchmark::State& state) { RunBatch(state, true); }
BENCHMARK(BM_TestRunAllOneName)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brix
