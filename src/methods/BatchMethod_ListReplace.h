// The list-replace method: applies search-and-replace pairs, line k of the
// search list replaced by line k of the replacement list, one pair after the
// other, to the chosen part of each item's new name. Search lines are plain
// texts, "*" wildcard patterns (split at "\" into several lines) or regular
// expressions; every occurrence is replaced.
#pragma once

#include <string>
#include <vector>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodListReplace : public TBatchMethod {
 public:
  std::vector<std::string> Replace;      // search lines; tags allowed
  std::vector<std::string> ReplaceWith;  // replacement lines, paired by index
  bool CaseSensitive = false;
  TApplyTo ApplyTo = kApplyToName;
  bool RegularExpressions = false;

  std::string GetDisplayName() const override { return "List replace"; }
  // An invalid expression gives its item 117 and the walk goes on with the
  // next pair. A search line that needs a missing replacement line throws.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "listreplace"; }
  std::string GetSummary() const override;
  TMethodSettings Settings() const override;

  // A wildcard line read as "\"-delimited text (SplitDelimitedText).
  static std::vector<std::string> SplitWildcardLine(const std::string& line);
};

}  // namespace brix
