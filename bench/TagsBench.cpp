// Speed of the counter and random tags over 100,000 items, the handlers
// called directly: "rand:1:100000", which fills its whole range and so must
// skip used values without walking them; "inc nrdir" over 10,000 folders;
// and "inc nr" with the skip-unchecked setting, which counts once per run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/Config.h"
#include "items/PublishedRun.h"
#include "items/RenInfo.h"
#include "tags/CounterTags.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

constexpr int kItems = 100000;
constexpr int kFolders = 10000;

void BM_RandFillsItsRange(benchmark::State& state) {
  TRenInfo item;
  const TTagParams params = {"1", "100000"};
  for (auto _ : state) {
    NormalizeTags("<rand:1:100000>");
    for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(TagRand(params, i, item));
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RandFillsItsRange)->Unit(benchmark::kMillisecond);

void BM_IncNrdirOverFolders(benchmark::State& state) {
  std::vector<TRenInfo> items(kItems);
  for (int i = 0; i < kItems; ++i) {
    items[i] =
        TRenInfo("/photos/Trip " + std::to_string(i % kFolders) + "/IMG_" + std::to_string(i) + ".jpg", true);
    items[i].FilesInDir = kItems / kFolders;
  }
  const TTagParams params;
  for (auto _ : state) {
    ClearIncNrDirCounters();
    for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(TagIncNrdir(params, i, items[i]));
  }
  ClearIncNrDirCounters();
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_IncNrdirOverFolders)->Unit(benchmark::kMillisecond);

void BM_IncNrSkippingUnchecked(benchmark::State& state) {
  std::vector<TRenInfo> items(kItems);
  TPublishedRun& run = PublishedRun();
  for (TRenInfo& item : items) run.BatchItems.push_back(&item);
  run.BatchItemCount = kItems;
  Config().IncNrSkipUnchecked = true;
  const TTagParams params;
  for (auto _ : state) {
    ClearIncNrDirCounters();  // the end of a run: the next run counts anew
    for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(TagIncNr(params, i, items[i]));
  }
  Config().IncNrSkipUnchecked = false;
  ResetPublishedRun();
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_IncNrSkippingUnchecked)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brix
