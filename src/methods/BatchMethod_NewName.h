// The new-name method: replaces the chosen part of each item's new name by a
// mask, a text with tags expanded for every item. It builds new names from
// scratch (dates, counters, metadata) rather than editing the old part.
#pragma once

#include <cstdint>
#include <string>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodNewName : public TBatchMethod {
 public:
  std::string Mask;
  TApplyTo ApplyTo = kApplyToName;
  // Kept and written back for other editions; renaming never reads it.
  std::int32_t TagPage = 0;

  std::string GetDisplayName() const override { return "New Name"; }
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "newname"; }
  std::string GetSummary() const override { return Mask; }
  TMethodSettings Settings() const override;
};

}  // namespace brix
