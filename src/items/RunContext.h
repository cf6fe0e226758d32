// Everything one batch run shares: its settings, its items and their count,
// its start time, the per-folder counts, what the counter and random tags
// keep, the state of the reverse-geocoding lookup and of ExifTool, and the
// room its items' metadata readers are flattened in. The console program
// makes one for its run and hands it to the item loading, the tag language,
// the methods, the collision rules and the runner; tests make their own.
// Nothing of a run is kept anywhere else, so no run sees the values of
// another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/Config.h"
#include "common/DateTime.h"
#include "common/FolderListing.h"
#include "items/ExifTool.h"
#include "items/ReverseGeocoding.h"
#include "metadata/MetaData.h"

namespace brix {

class TRenInfo;

// What the counter and random tags keep during a run (tags/CounterTags.cpp
// gives these their meaning).
struct TCounterState {
  // "inc nrdir": the last number given in each folder (lower-cased).
  std::unordered_map<std::string, std::int64_t> FolderCounters;
  // Checked items among the first n items of the run, at n; made on first
  // use for the items the run has.
  std::vector<std::int64_t> CheckedBefore;
  // "rand" and "rand str": the generator, seeded when first used after a
  // pattern was prepared (the clock's milliseconds and the number of
  // patterns prepared, so two in one millisecond differ).
  std::mt19937_64 Random;
  std::optional<std::pair<std::uint64_t, std::uint32_t>> PendingSeed;
  std::uint32_t PatternsPrepared = 0;
  // The values "rand" has given since the pattern was prepared, and an index
  // over them that crosses a run of used values in one step (TagRand).
  std::unordered_set<std::int64_t> UsedRandomValues;
  std::unordered_map<std::int64_t, std::int64_t> RandSkip;
  std::size_t RandSkipUsedSize = 0;
};

class TRunContext {
 public:
  TRunContext() = default;
  explicit TRunContext(TRenameSettings settings) : Settings(std::move(settings)) {}
  TRunContext(const TRunContext&) = delete;
  TRunContext& operator=(const TRunContext&) = delete;

  // The settings of config.json, with what the method list sets.
  TRenameSettings Settings;
  // Why no undo list could be kept when the program started ("" when one
  // can; TConfig::DataFolderProblem): a run stops with it before its first
  // change, and a test run ends with it too.
  std::string DataFolderProblem;

  // Set by the runner when the run starts.
  std::vector<TRenInfo*> Items;  // every item, in batch-list order (not owned)
  // Every item of Items has read its file facts (a tag that reads a file by
  // its path has asked them to).
  bool AllFactsRead = false;
  std::int64_t ItemCount = 0;  // the items that are not pair followers
  TDateTime StartTime = 0;

  // The bytes the items' script logs hold together. The runner empties the
  // logs and sets this to 0 when a run starts; log calls, and followers
  // taking their leader's log, add nothing once it would pass the bound.
  std::size_t ScriptLogBytes = 0;
  std::size_t ScriptLogLimit = kScriptLogLimit;
  static constexpr std::size_t kScriptLogLimit = std::size_t{1} << 20;
  // The room left for script logs, and taking up to wanted bytes of it.
  std::size_t ScriptLogRoom() const { return ScriptLogLimit - std::min(ScriptLogLimit, ScriptLogBytes); }
  std::size_t TakeScriptLogRoom(std::size_t wanted) {
    const std::size_t taken = std::min(ScriptLogRoom(), wanted);
    ScriptLogBytes += taken;
    return taken;
  }

  // Filled by the folder listings and the items as they are made.
  TItemCountCache FolderCounts;
  TCounterState Counters;
  TGeocodingState Geocoding;
  TExifToolState ExifTool;
  // The room the items' metadata readers are flattened in.
  TFlattening Flattening;
};

}  // namespace brix
