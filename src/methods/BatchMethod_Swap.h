// The swap method: exchanges the texts before and after a separator in the
// chosen part of each item's new name ("Artist - Title" into "Title -
// Artist"), at the chosen occurrence of the separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodSwap : public TBatchMethod {
 public:
  TApplyTo ApplyTo = kApplyToName;
  std::string Separator;        // compared byte for byte; "" swaps nothing
  std::int32_t Occurrence = 1;  // 1 to 10; any other value loads as 1

  std::string GetDisplayName() const override { return "Swap"; }
  // Only items whose status is exactly 100 change.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "swap"; }
  std::string GetSummary() const override { return ""; }
  TMethodSettings Settings() const override;
  void SettingsLoaded() override;

  // The text after the chosen occurrence of the separator, the separator,
  // then the text before it; the text unchanged when it has fewer
  // occurrences. Occurrences do not overlap.
  std::string SwapAtSeparator(std::string_view text) const;
};

}  // namespace brix
