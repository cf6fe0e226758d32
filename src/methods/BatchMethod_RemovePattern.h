// The remove-pattern method: deletes every occurrence of plain terms
// separated by "/", the first span of a "*" wildcard term, or every match of
// one regular expression from the chosen part of each item's new name.
#pragma once

#include <string>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodRemovePattern : public TBatchMethod {
 public:
  std::string Pattern;  // terms, wildcard pattern or expression; tags allowed
  bool CaseSensitive = false;
  TApplyTo ApplyTo = kApplyToName;
  bool RegularExpressions = false;

  std::string GetDisplayName() const override { return "Remove pattern"; }
  // An invalid expression gives its item 117; the other items go on.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "removepattern"; }
  std::string GetSummary() const override { return Pattern; }
  TMethodSettings Settings() const override;
};

}  // namespace brix
