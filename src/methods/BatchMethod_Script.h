// The script method: computes new names (and new folders) with JavaScript.
// It owns the user's script, an optional prescript and the part of the name
// the script's result replaces; one engine run per Apply executes the script
// for every item, and a failed run fails every item with the engine's text.
#pragma once

#include <string>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodScript : public TBatchMethod {
 public:
  static constexpr const char* kDefaultScript = "return item.newBasename;";

  // The body of the function called for every item; its result is the new part.
  std::string Script = kDefaultScript;
  // Run once, as global code, before the item function is defined.
  std::string Prescript;
  TApplyTo ApplyTo = kApplyToName;

  std::string GetDisplayName() const override { return "Script"; }
  // Every item of the list is offered to the script; no condition is tested.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "script"; }
  std::string GetSummary() const override { return Prescript + ":" + Script; }
  TMethodSettings Settings() const override;
  // The key/value form keeps the scripts' line breaks escaped; an empty
  // script, in either form, is the default one.
  void LoadFromStrings(const TKeyValueList& list) override;
  void SaveToStrings(TKeyValueList& list) const override;
  void LoadFromJSON(const nlohmann::json& object) override;
};

}  // namespace brix
