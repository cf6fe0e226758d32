// The remove method; see BatchMethod_Remove.h. Backwards without regular
// expressions, the start resolves to the last character removed, and the run
// reaches towards the start of the part.
#include "methods/BatchMethod_Remove.h"

#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"
#include "tags/TextPosition.h"

namespace brix {

void TBatchMethodRemove::Apply(TRunContext& run, TRenInfoList& items) {
  std::string start = Start;
  std::string count = Count;
  const TStatus check = NormalizeAndCheckTags(run, {&start, &count});
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    const auto index = static_cast<std::int64_t>(i);
    if (!MethodTakesItem(item, *Condition, check)) continue;
    const std::string part = TakePart(item, ApplyTo);
    std::int64_t pos = 0;
    std::int64_t cnt = 0;
    try {
      pos = GetTextPosition(run, part, start, index, 1, item, false, Backwards, RegularExpressions);
      cnt = GetTextPosition(run, part, count, index, pos, item, true, Backwards, RegularExpressions);
    } catch (const ERegexError& e) {
      // Unlike the other methods, remove keeps the engine's prefix.
      item.SetErrorCode(TStatus::RegexError);
      item.ErrorMessage = e.what();
      continue;
    }
    if (Backwards && !RegularExpressions) pos = pos - cnt + 1;
    PutPart(item, ApplyTo, DeleteRun(part, pos, cnt, RegularExpressions));
  }
}

TMethodSettings TBatchMethodRemove::Settings() const {
  using M = TBatchMethodRemove;
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("start", &M::Start),
      TextSetting("count", &M::Count),
      BoolSetting("backwards", &M::Backwards),
      ApplyToSetting("applyto", &M::ApplyTo),
      BoolSetting("regularexpressions", &M::RegularExpressions),
  };
  return kSettings;
}

void TBatchMethodRemove::SettingsLoaded() {
  if (Start.empty()) Start.push_back('1');
  if (Count.empty()) Count.push_back('1');
}

}  // namespace brix
