// Speed of the script method over 100,000 items: one engine run that builds
// an item object per item and calls the item function for each, reading a
// property and writing the new name back through the native functions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_Script.h"

namespace brix {
namespace {

constexpr int kScriptItems = 100000;

void BM_ScriptApply(benchmark::State& state) {
  std::vector<std::unique_ptr<TRenInfo>> owned;
  TRenInfoList items;
  for (int i = 0; i < kScriptItems; ++i) {
    owned.push_back(std::make_unique<TRenInfo>("/photos/IMG_" + std::to_string(i) + ".jpg", true));
    items.push_back(owned.back().get());
  }
  TRunContext run;
  TBatchMethodScript method;
  method.Script = "return item.newBasename+'_'+index;";
  for (auto _ : state) {
    state.PauseTiming();
    for (TRenInfo* item : items) item->NewName = std::string(item->Name()) + ".jpg";
    state.ResumeTiming();
    method.Apply(run, items);
    benchmark::DoNotOptimize(items.back()->NewName);
  }
  if (items.back()->ErrorCode != TStatus::Ok) state.SkipWithError(items.back()->ErrorMessage.c_str());
  state.SetItemsProcessed(state.iterations() * kScriptItems);
}
BENCHMARK(BM_ScriptApply)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brix
