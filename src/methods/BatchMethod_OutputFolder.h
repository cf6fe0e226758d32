// The internal method of move and copy batches: gives every item its new
// folder from a folder pattern that may hold tags. A relative result counts
// from the item's old folder.
#pragma once

#include <string>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodOutputFolder : public TBatchMethod {
 public:
  std::string Folder;

  std::string GetDisplayName() const override { return ""; }
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "outputfolder"; }
  std::string GetSummary() const override { return Folder; }
  TMethodSettings Settings() const override;
};

}  // namespace brix
