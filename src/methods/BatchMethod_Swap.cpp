// The swap method; see BatchMethod_Swap.h. The separator is matched as a
// whole, so a multi-byte character is never split.
#include "methods/BatchMethod_Swap.h"

#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"

namespace brix {

std::string TBatchMethodSwap::SwapAtSeparator(std::string_view text) const {
  if (Separator.empty()) return std::string(text);
  std::size_t at = std::string_view::npos;
  std::size_t from = 0;
  for (std::int32_t n = 0; n < Occurrence; ++n) {
    at = text.find(Separator, from);
    if (at == std::string_view::npos) return std::string(text);
    // The next search starts past the whole separator. With "--" in "a---b" the first match is at
    // 1 and the second search starts at 3, finds nothing, and the text comes back unchanged.
    from = at + Separator.size();
  }
  // With separator " - " and Occurrence 2, "A - B - C" ends the loop with at 5 and from 8, which
  // gives "C - A - B".
  std::string result(text.substr(from));
  result += Separator;
  result += text.substr(0, at);
  return result;
}

void TBatchMethodSwap::Apply(TRunContext&, TRenInfoList& items) {
  if (Separator.empty()) return;
  // Below 1 the search loop would not run at all: at would stay npos and from 0, and the result
  // would be the text twice with a separator between.
  if (Occurrence < 1) Occurrence = 1;
  for (TRenInfo* item : items) {
    if (!Condition->Matches(*item) || item->ErrorCode != TStatus::Ok) continue;
    PutPart(*item, ApplyTo, SwapAtSeparator(TakePart(*item, ApplyTo)));
  }
}

TMethodSettings TBatchMethodSwap::Settings() const {
  using M = TBatchMethodSwap;
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("separator", &M::Separator),
      ApplyToSetting("applyto", &M::ApplyTo),
      IntegerSetting("occurrence", &M::Occurrence, 0),
  };
  return kSettings;
}

void TBatchMethodSwap::SettingsLoaded() {
  // A value above the range also becomes 1, not the nearest limit: 11 loads as 1.
  if (Occurrence < 1 || Occurrence > 10) Occurrence = 1;
}

}  // namespace brix
