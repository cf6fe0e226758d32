// The move method; see BatchMethod_Move.h.
#include "methods/BatchMethod_Move.h"

#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"
#include "tags/TextPosition.h"

namespace brix {

// Forwards, "abcdef" with from 1, to 4 and count 2 lifts out "ab", leaves "cdef", corrects the
// target to 3 and gives "cdabef". Backwards, from 5, to 2 and count 2 lifts out "de" and gives
// "deabcf", where the run ends at character 2.
std::string TBatchMethodMove::MoveRun(std::string_view text, std::int64_t from, std::int64_t to,
                                      std::int64_t count, bool backwards, bool bytes) {
  // Only backwards is a low target raised to 1; forwards the next line returns the text unchanged.
  if (backwards && to < 1) to = 1;
  if (from < 1 || count < 1 || to < 1) return std::string(text);
  if (backwards) {
    // Turns the run's last unit into its first: 5 with a count of 2 becomes 4. A run that would
    // start before the text is not moved at all.
    from = from - count + 1;
    if (from < 1) return std::string(text);
  }
  const std::string run = CopyRun(text, from, count, bytes);
  if (backwards) to = to - count + 1;
  // Towards the end: the target was counted with the run still in place.
  if (from + count < to) to = to - RunLength(run, bytes) + 1;
  const std::string rest = DeleteRun(text, from, count, bytes);
  // Reached backwards when the run is longer than its target position, as with target 1 and count
  // 2, which gives 0.
  if (to < 1) return run + rest;
  if (to >= RunLength(rest, bytes)) return rest + run;
  return InsertRun(rest, run, to, bytes);
}

void TBatchMethodMove::Apply(TRunContext& run, TRenInfoList& items) {
  std::string from = MoveFrom;
  std::string to = MoveTo;
  std::string count = MoveCount;
  const TStatus check = NormalizeAndCheckTags(run, {&from, &to, &count});
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    const auto index = static_cast<std::int64_t>(i);
    if (!Condition->Matches(item)) continue;
    if (check != TStatus::Ok) {
      item.SetErrorCode(check);
      continue;
    }
    std::string part = TakePart(item, ApplyTo);
    try {
      const bool bytes = RegularExpressions;
      // The start must be found first: the length is measured from it, and so is a relative
      // target. Relative has no effect in regular-expression mode, where the target is searched
      // from 1.
      const std::int64_t f = GetTextPosition(run, part, from, index, 1, item, false, Backwards, bytes);
      const std::int64_t t =
          GetTextPosition(run, part, to, index, Relative && !bytes ? f : 1, item, false, Backwards, bytes);
      const std::int64_t c = GetTextPosition(run, part, count, index, f, item, true, Backwards, bytes);
      part = MoveRun(part, f, t, c, Backwards, bytes);
    } catch (const ERegexError& e) {
      SetRegexError(item, e);
    }
    PutPart(item, ApplyTo, part);
  }
}

TMethodSettings TBatchMethodMove::Settings() const {
  using M = TBatchMethodMove;
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("movefrom", &M::MoveFrom),
      TextSetting("movecount", &M::MoveCount),
      TextSetting("moveto", &M::MoveTo),
      BoolSetting("relative", &M::Relative),
      BoolSetting("backwards", &M::Backwards),
      ApplyToSetting("applyto", &M::ApplyTo),
      BoolSetting("regularexpressions", &M::RegularExpressions),
  };
  return kSettings;
}

void TBatchMethodMove::SettingsLoaded() {
  if (MoveFrom.empty()) MoveFrom.push_back('1');
  if (MoveCount.empty()) MoveCount.push_back('1');
  if (MoveTo.empty()) MoveTo.push_back('1');
}

}  // namespace brix
