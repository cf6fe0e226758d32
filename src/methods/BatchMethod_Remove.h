// The remove method: deletes a run of characters from the chosen part of
// each item's new name. Where the run starts and how long it is are numbers
// or texts to look for (with tags), counted from the start or, backwards,
// from the end of the part; in regular-expression mode they are expressions
// and count bytes.
#pragma once

#include <string>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodRemove : public TBatchMethod {
 public:
  std::string Start = "1";  // a number or a text to find; "" loads as "1"
  std::string Count = "1";  // a number or a text up to which to remove; "" loads as "1"
  bool Backwards = false;
  TApplyTo ApplyTo = kApplyToName;
  bool RegularExpressions = false;

  std::string GetDisplayName() const override { return "Remove"; }
  // An invalid expression gives its item 117 with the engine's whole
  // message and leaves its new name as it was.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "remove"; }
  std::string GetSummary() const override { return Start + ":" + Count; }
  TMethodSettings Settings() const override;
  void SettingsLoaded() override;
};

}  // namespace brix
