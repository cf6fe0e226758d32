// Speed of the counter and random tags over 100,000 items, the handlers
// called directly: "rand:1:100000", which fills its whole range and so must
// skip used values without walking them; "inc nrdir" over 10,000 folders;
// and "inc nr" with the skip-unchecked setting, which counts once per run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "tags/CounterTags.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

constexpr int kItems = 100000;
constexpr int kFolders = 10000;

void BM_RandFillsItsRange(benchmark::State& state) {
  TRunContext run;
  TRenInfo item;
  const TTagParams params = {"1", "100000"};
  for (auto _ : state) {
    NormalizeTags(run, "<rand:1:100000>");
    for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(TagRand(run, params, i, item));
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RandFillsItsRange)->Unit(benchmark::kMillisecond);

void BM_IncNrdirOverFolders(benchmark::State& state) {
  std::vector<TRenInfo> items(kItems);
  TRunContext run;
  for (int i = 0; i < kItems; ++i) {
    items[i] =
        TRenInfo("/photos/Trip " + std::to_string(i % kFolders) + "/IMG_" + std::to_string(i) + ".jpg", true);
    run.FolderCounts.Remember(items[i].Path(), {0, kItems / kFolders});
  }
  const TTagParams params;
  for (auto _ : state) {
    ClearIncNrDirCounters(run);
    for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(TagIncNrdir(run, params, i, items[i]));
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_IncNrdirOverFolders)->Unit(benchmark::kMillisecond);

void BM_IncNrSkippingUnchecked(benchmark::State& state) {
  std::vector<TRenInfo> items(kItems);
  TRunContext run;
  for (TRenInfo& item : items) run.Items.push_back(&item);
  run.ItemCount = kItems;
  run.Settings.IncNrSkipUnchecked = true;
  const TTagParams params;
  for (auto _ : state) {
    ClearIncNrDirCounters(run);  // the end of a run: the next run counts anew
    for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(TagIncNr(run, params, i, items[i]));
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_IncNrSkippingUnchecked)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brix
