// The counter, text, file and random tags: counters by position and per
// folder, parts and words of the current new name, file chunks and lines with
// their per-item caches, and random numbers and letters. What they keep
// during a run is the run's (TCounterState): the per-folder counters, the
// checked-items counts and the skip table that keeps "rand" fast when its
// range fills up.
#include "tags/CounterTags.h"

#include <algorithm>
#include <random>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Conversions.h"
#include "common/Exceptions.h"
#include "common/FileReading.h"
#include "common/IntegerText.h"
#include "common/StrUtils.h"
#include "common/TextRoutines.h"
#include "common/Unicode.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "tags/TextPosition.h"

namespace brix {

namespace {

// Counters are 64-bit, so they never wrap at 32 bits; a value beyond 64 bits
// fails the tag instead of wrapping.
std::int64_t CounterValue(std::int64_t start, std::int64_t step, std::int64_t position) {
  std::int64_t product = 0;
  std::int64_t sum = 0;
  if (__builtin_mul_overflow(step, position, &product) || __builtin_add_overflow(start, product, &sum)) {
    throw Exception("Counter value out of range");
  }
  return sum;
}

std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// The number in the base with at least width digits; the sign goes in front
// of the zeros, as printf's precision puts it.
std::string NumberText(std::int64_t value, unsigned base, std::size_t width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  std::uint64_t rest = Magnitude(value);
  do {
    digits.push_back(kDigits[rest % base]);
    rest /= base;
  } while (rest != 0);
  if (digits.size() < width) digits.append(width - digits.size(), '0');
  if (value < 0) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

struct TCounterParams {
  std::string StartText;
  std::int64_t Start = 1;
  std::int64_t Step = 1;
};

TCounterParams ReadCounterParams(const TTagParams& params) {
  TCounterParams result;
  result.StartText = params.empty() ? std::string("1") : params[0];
  result.Start = StrToIntStrict(result.StartText);
  if (params.size() >= 2) result.Step = StrToIntStrict(params[1]);
  return result;
}

std::int64_t CounterPosition(TRunContext& run, std::int64_t position) {
  return run.Settings.IncNrSkipUnchecked ? CountCheckedBefore(run, position) : position;
}

// The width of a counter: the start text's length, or the digits of the
// value the batch's last item gets, whichever is larger.
std::size_t CounterWidth(const TCounterParams& counter, std::int64_t count, int base) {
  std::int64_t last = CounterValue(counter.Start, counter.Step, count - 1);
  return std::max(counter.StartText.size(), static_cast<std::size_t>(DigitCount(last, base)));
}

std::string PaddedCounter(const TRunContext& run, std::int64_t number, unsigned base, std::size_t width) {
  return NumberText(number, base, run.Settings.IncNrZeroPadding ? width : 0);
}

// The parameters as one text that differs for every different list (each
// one length-prefixed); an empty list gives "", the value the caches start
// with.
std::string ParamKey(const TTagParams& params) {
  std::string key;
  for (const std::string& param : params) {
    key += std::to_string(param.size());
    key += ':';
    key += param;
  }
  return key;
}

// "rand" probes upward past used values. skip[v] = w says that every value
// from v up to (not including) w is used, so a run of used values is crossed
// in one step; it is only an index over the used values, which stay the
// truth, and it is dropped whenever they were emptied. The first unused
// value at or after from, or a value above max when every value from there
// to max is used. Compresses the path it walked.
std::int64_t FindUnusedRandom(std::unordered_map<std::int64_t, std::int64_t>& skip,
                              const std::unordered_set<std::int64_t>& used, std::int64_t from,
                              std::int64_t max) {
  auto next = [&skip](std::int64_t value) {
    auto it = skip.find(value);
    return it == skip.end() ? value + 1 : it->second;
  };
  std::int64_t found = from;
  while (found <= max && used.count(found) != 0) found = next(found);
  for (std::int64_t value = from; value != found;) {
    std::int64_t following = next(value);
    skip[value] = found;
    value = following;
  }
  return found;
}

}  // namespace

void ClearIncNrDirCounters(TRunContext& run) {
  run.Counters.FolderCounters.clear();
  run.Counters.CheckedBefore.clear();
}

std::int64_t CountCheckedBefore(TRunContext& run, std::int64_t n) {
  std::vector<std::int64_t>& counts = run.Counters.CheckedBefore;
  if (counts.size() != run.Items.size() + 1) {
    counts.assign(1, 0);
    counts.reserve(run.Items.size() + 1);
    for (const TRenInfo* item : run.Items) counts.push_back(counts.back() + (item->Checked ? 1 : 0));
  }
  std::int64_t last = static_cast<std::int64_t>(counts.size()) - 1;
  return counts[static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, last))];
}

std::string FormatIncNr(TRunContext& run, std::int64_t index, const TTagParams& params) {
  TCounterParams counter = ReadCounterParams(params);
  std::int64_t number = CounterValue(counter.Start, counter.Step, CounterPosition(run, index));
  return PaddedCounter(run, number, 10, CounterWidth(counter, run.ItemCount, 10));
}

std::string FormatDecNr(TRunContext& run, std::int64_t index, const TTagParams& params) {
  TCounterParams counter = ReadCounterParams(params);
  std::int64_t count = run.ItemCount;
  std::int64_t number = CounterValue(counter.Start, counter.Step, CounterPosition(run, count - 1 - index));
  return PaddedCounter(run, number, 10, CounterWidth(counter, count, 10));
}

std::string FormatIncHex(TRunContext& run, std::int64_t index, const TTagParams& params) {
  TCounterParams counter = ReadCounterParams(params);
  std::int64_t number = CounterValue(counter.Start, counter.Step, CounterPosition(run, index));
  return PaddedCounter(run, number, 16, CounterWidth(counter, run.ItemCount, 16));
}

std::string FormatIncRoman(TRunContext& run, std::int64_t index, const TTagParams& params) {
  TCounterParams counter = ReadCounterParams(params);
  const std::int64_t number = CounterValue(counter.Start, counter.Step, CounterPosition(run, index));
  // A thousand is one letter: a large number would take gigabytes. Past the
  // bound the numeral gives its first kMaxMadeTagBytes letters.
  constexpr std::int64_t kMaxNumber = static_cast<std::int64_t>(kMaxMadeTagBytes) * 1000 + 999;
  std::string numeral = IntToRoman(std::min(number, kMaxNumber));
  if (numeral.size() > kMaxMadeTagBytes) numeral.resize(kMaxMadeTagBytes);
  return numeral;
}

std::string FormatIncAlpha(TRunContext& run, std::int64_t index, const TTagParams& params) {
  std::string startText = !params.empty() && !params[0].empty() ? params[0] : std::string("A");
  bool lowerCase = startText[0] >= 'a' && startText[0] <= 'z';
  std::int64_t step = params.size() >= 2 ? StrToIntStrict(params[1]) : 1;
  std::int64_t number = CounterValue(AlphaToInt(startText, lowerCase), step, CounterPosition(run, index));
  return IntToAlpha(number, lowerCase);
}

std::string GetTagSubstr(const TRenInfo& item, const TTagParams& params) {
  const std::string text = item.NewBasename();
  std::int64_t from = params.size() >= 3 ? FindTextPosition(text, params[2], 1, false) : 1;
  if (from < 0) from = 1;
  std::int64_t start = !params.empty() ? FindTextPosition(text, params[0], from, false) : 0;
  std::int64_t length = params.size() >= 2 && start >= 1 ? FindTextPosition(text, params[1], start, true) : 0;
  if (start < 1 || length < 1) return std::string();
  return UTF8Copy(text, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
}

std::string GetTagRSubstr(const TRenInfo& item, const TTagParams& params) {
  const std::string text = item.NewBasename();
  const std::vector<std::size_t> offsets = CharOffsets(text);
  const std::int64_t charCount = static_cast<std::int64_t>(offsets.size()) - 1;
  std::int64_t from = params.size() >= 3
                          ? FindTextPositionFromRightInChars(text, offsets, params[2], charCount, false)
                          : charCount;
  if (from < 0) from = charCount;
  std::int64_t start =
      !params.empty() ? FindTextPositionFromRightInChars(text, offsets, params[0], from, false) : 0;
  std::int64_t length = params.size() >= 2 && start >= 1
                            ? FindTextPositionFromRightInChars(text, offsets, params[1], start, true)
                            : 0;
  if (start < 1 || length < 1) return std::string();
  std::int64_t first = start - length + 1;
  if (first < 1) {
    first = 1;
    length = start;
  }
  return UTF8Copy(text, static_cast<std::size_t>(first - 1), static_cast<std::size_t>(length));
}

std::string GetTagWord(const TRenInfo& item, const TTagParams& params, const std::string& separatorText) {
  std::int64_t wanted = params.empty() ? 1 : StrToIntDef(params[0], 1);
  if (wanted < 1) wanted = 1;
  // Separators are whole characters, so a non-ASCII separator never splits
  // a letter that shares a byte with it.
  std::unordered_set<std::uint32_t> separators;
  for (std::size_t pos = 0; pos < separatorText.size();) separators.insert(UTF8NextChar(separatorText, pos));

  const std::string text = item.NewName + ' ';
  std::int64_t words = 0;
  std::size_t runStart = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t charStart = pos;
    if (separators.count(UTF8NextChar(text, pos)) == 0) continue;
    if (charStart > runStart && ++words == wanted) {
      return TrimText(std::string_view(text).substr(runStart, charStart - runStart));
    }
    runStart = pos;
  }
  // Without a blank among the separators the whole text is one last run.
  if (runStart < text.size() && ++words == wanted) return TrimText(std::string_view(text).substr(runStart));
  return std::string();
}

std::string GetTagFileContent(const TRenInfo& item, const TTagParams& params) {
  // Files may be larger than 2 GiB; ReadFileChunk allocates the count only
  // when the file holds that many bytes.
  std::int64_t offset = !params.empty() ? StrToInt64Strict(params[0]) : 0;
  std::int64_t count = params.size() >= 2 ? StrToInt64Strict(params[1]) : 0;
  // The item's facts are read before its file (whose accessed time the
  // reading may move); a device, FIFO or socket item is never opened (the
  // checks fail it).
  if (params.size() < 3) item.EnsureFacts();
  if (params.size() < 3 && !item.WrongKindReason().empty()) return std::string();
  const std::string& file = params.size() >= 3 ? params[2] : item.Filename();
  return ReadFileChunk(file, offset, count);
}

std::string GetTagFileLine(const TRenInfo& item, const TTagParams& params) {
  std::int64_t line = !params.empty() ? static_cast<std::int64_t>(StrToIntStrict(params[0])) - 1 : -1;
  if (line < 0) return std::string();
  if (params.size() < 3) item.EnsureFacts();  // as GetTagFileContent
  if (params.size() < 3 && !item.WrongKindReason().empty()) return std::string();
  const std::string& file = params.size() >= 3 ? params[2] : item.Filename();
  return ReadLineN(file, line);
}

std::string TagIncNr(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo&) {
  return FormatIncNr(run, index, params);
}
std::string TagDecNr(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo&) {
  return FormatDecNr(run, index, params);
}
std::string TagIncAlpha(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo&) {
  return FormatIncAlpha(run, index, params);
}
std::string TagIncHex(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo&) {
  return FormatIncHex(run, index, params);
}
std::string TagIncRoman(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo&) {
  return FormatIncRoman(run, index, params);
}

// Counts per folder of the item's old path, advancing at every evaluation.
std::string TagIncNrdir(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  TCounterParams counter = ReadCounterParams(params);
  std::int64_t number = 0;
  if (item.Checked || !run.Settings.IncNrSkipUnchecked) {
    auto [it, added] = run.Counters.FolderCounters.try_emplace(LowerCaseASCII(item.Path()), counter.Start);
    if (!added) it->second = CounterValue(it->second, counter.Step, 1);
    number = it->second;
  }
  const TItemCount counts = item.FolderCounts(run);
  const std::int64_t count = item.IsFile ? counts.Files : counts.Folders;
  return PaddedCounter(run, number, 10, CounterWidth(counter, count, 10));
}

namespace {

// A file named by its path may be any item's own: before the first such
// file is read, every item of the run reads the facts it left for first use
// (their accessed times are then the ones from before).
void ReadFactsBeforeNamedFile(TRunContext& run, const TTagParams& params) {
  if (params.size() < 3 || run.AllFactsRead) return;
  for (const TRenInfo* each : run.Items) each->EnsureFacts();
  run.AllFactsRead = true;
}

}  // namespace

std::string TagFileContent(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  std::string key = ParamKey(params);
  if (key == item.FileTagCache().FileContentParam) return item.FileTagCache().FileContentCache;
  ReadFactsBeforeNamedFile(run, params);
  std::string value = GetTagFileContent(item, params);
  TFileTagCache& cache = item.MutableFileTagCache();
  cache.FileContentCache = value;
  cache.FileContentParam = std::move(key);
  return value;
}

std::string TagFileLine(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  std::string key = ParamKey(params);
  if (key == item.FileTagCache().FileLineParam) return item.FileTagCache().FileLineCache;
  ReadFactsBeforeNamedFile(run, params);
  std::string value = GetTagFileLine(item, params);
  TFileTagCache& cache = item.MutableFileTagCache();
  cache.FileLineCache = value;
  cache.FileLineParam = std::move(key);
  return value;
}

// A random number from min up to max (bounds in either order), drawn below
// max; a value already given since the pattern was prepared moves up to the
// next unused one, max included, wrapping to min. The walk takes at most as
// many steps as values were given, so once every value from min to max is
// used it ends on a used value and that value repeats (the collision rules
// deal with the repeated name).
std::string TagRand(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  std::int64_t min = !params.empty() ? StrToIntStrict(params[0]) : 0;
  std::int64_t max = params.size() >= 2 ? StrToIntStrict(params[1]) : 2147483647;
  if (max < min) std::swap(min, max);

  TCounterState& counters = run.Counters;
  std::unordered_set<std::int64_t>& used = counters.UsedRandomValues;
  std::unordered_map<std::int64_t, std::int64_t>& skip = counters.RandSkip;
  if (used.size() < counters.RandSkipUsedSize) skip.clear();

  std::int64_t drawn = min;
  if (max > min) drawn = std::uniform_int_distribution<std::int64_t>(min, max - 1)(TagRandom(run));
  std::int64_t value = FindUnusedRandom(skip, used, drawn, max);
  if (value > max) value = FindUnusedRandom(skip, used, min, max);
  if (value > max) {
    // Every value of the range is used, so each of the used.size() steps
    // lands on a used one: the walk ends that many places further on,
    // counted round the range.
    const auto range = static_cast<std::uint64_t>(max - min) + 1;
    const std::uint64_t steps = static_cast<std::uint64_t>(drawn - min) + used.size() % range;
    value = min + static_cast<std::int64_t>(steps % range);
  }
  used.insert(value);
  counters.RandSkipUsedSize = used.size();
  return NumberText(value, 10, static_cast<std::size_t>(DigitCount(max, 10)));
}

std::string TagRandStr(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  std::int64_t length = !params.empty() ? StrToIntStrict(params[0]) : 8;
  if (length < 0) length = 8;
  // No name holds more: a longer one fails as too long all the same.
  length = std::min(length, static_cast<std::int64_t>(kMaxMadeTagBytes));
  std::uniform_int_distribution<int> letter(0, 24);  // "a" to "y"
  std::mt19937_64& random = TagRandom(run);
  std::string text(static_cast<std::size_t>(length), 'a');
  for (char& c : text) c = static_cast<char>('a' + letter(random));
  return text;
}

std::string TagSubstr(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return GetTagSubstr(item, params);
}
std::string TagRsubstr(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return GetTagRSubstr(item, params);
}
std::string TagWord(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return GetTagWord(item, params, run.Settings.WordSeparator);
}

}  // namespace brix
