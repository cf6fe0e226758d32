// The list method: gives the items their new names from a list of lines,
// line i to the i-th item of the run, each line expanded as a tag pattern for
// its item. The old part is never read, and no condition is tested.
#pragma once

#include <string>
#include <vector>

#include "methods/BatchMethod.h"

namespace brix {

// (TBatchMethodList is the list of a run's methods, hence this name.)
class TBatchMethodNameList : public TBatchMethod {
 public:
  std::vector<std::string> NewNames;  // one new part per item; tags allowed
  TApplyTo ApplyTo = kApplyToName;

  std::string GetDisplayName() const override { return "List"; }
  // A line's tag check replaces its item's status, so an item that failed
  // earlier is OK again when its line is; items past the last line keep
  // their names and statuses.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "list"; }
  std::string GetSummary() const override { return ListText(NewNames); }
  // "newnames" is the list's text in both forms (line breaks escaped in the
  // key/value form; in JSON one string, where an array counts as absent), so
  // only the apply-to part is in the table.
  TMethodSettings Settings() const override;
  void LoadFromStrings(const TKeyValueList& list) override;
  void SaveToStrings(TKeyValueList& list) const override;
  void LoadFromJSON(const nlohmann::json& object) override;
  nlohmann::json SaveToJSON() const override;
};

}  // namespace brix
