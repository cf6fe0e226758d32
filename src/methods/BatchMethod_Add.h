// The add method: inserts a text with tags into the chosen part of each
// item's new name at a position given as a number or a text to find, counted
// from the start or, backwards, from the end of the part; in
// regular-expression mode the position is an expression and counts bytes.
#pragma once

#include <string>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodAdd : public TBatchMethod {
 public:
  std::string Position = "1";  // a number or a text to find; "" loads as "1"
  std::string Add;             // tags allowed
  bool Backwards = false;
  TApplyTo ApplyTo = kApplyToName;
  bool RegularExpressions = false;

  std::string GetDisplayName() const override { return "Add"; }
  // An invalid expression gives its item 117 and leaves its part as it was.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "add"; }
  std::string GetSummary() const override { return Position + ":" + Add; }
  TMethodSettings Settings() const override;
  void SettingsLoaded() override;
};

}  // namespace brix
