// The script method; see BatchMethod_Script.h. The run itself lives in
// BatchMethod_Script_QuickJS; this class only owns the settings and turns a
// failed run into item statuses.
#include "methods/BatchMethod_Script.h"

#include "items/RenInfo.h"
#include "methods/BatchMethod_Script_QuickJS.h"

namespace brix {

void TBatchMethodScript::Apply(TRunContext& run, TRenInfoList& items) {
  TBatchMethod_Script_QuickJS script(run);
  script.Items = &items;
  script.Script = Script;
  script.Prescript = Prescript;
  script.ApplyTo = ApplyTo;
  script.Run();
  if (script.ErrorText().empty()) return;
  // Names the loop wrote before the failure stay, but the items fail.
  for (TRenInfo* item : items) {
    item->SetErrorCode(TStatus::ScriptError);
    item->ErrorMessage = script.ErrorText();
  }
}

TMethodSettings TBatchMethodScript::Settings() const {
  using M = TBatchMethodScript;
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("script", &M::Script),
      TextSetting("prescript", &M::Prescript),
      ApplyToSetting("applyto", &M::ApplyTo),
  };
  return kSettings;
}

void TBatchMethodScript::LoadFromStrings(const TKeyValueList& list) {
  TBatchMethod::LoadFromStrings(list);
  Script = UnescapeLineBreaks(Script);
  Prescript = UnescapeLineBreaks(Prescript);
  if (Script.empty()) Script = kDefaultScript;
}

void TBatchMethodScript::SaveToStrings(TKeyValueList& list) const {
  TBatchMethod::SaveToStrings(list);
  list.Set("script", EscapeLineBreaks(Script));
  list.Set("prescript", EscapeLineBreaks(Prescript));
}

void TBatchMethodScript::LoadFromJSON(const nlohmann::json& object) {
  TBatchMethod::LoadFromJSON(object);
  if (Script.empty()) Script = kDefaultScript;
}

}  // namespace brix
