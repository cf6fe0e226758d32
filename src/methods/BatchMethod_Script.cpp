// The script method; see BatchMethod_Script.h. The run itself lives in
// BatchMethod_Script_QuickJS; this class only owns the settings and turns a
// failed run into item statuses.
#include "methods/BatchMethod_Script.h"

#include "items/RenInfo.h"
#include "methods/BatchMethod_Script_QuickJS.h"

namespace brix {

void TBatchMethodScript::Apply(TRenInfoList& items, bool /*testMode*/) {
  TBatchMethod_Script_QuickJS run;
  run.Items = &items;
  run.Script = Script;
  run.Prescript = Prescript;
  run.ApplyTo = ApplyTo;
  run.Run();
  if (run.ErrorText().empty()) return;
  // Names the loop wrote before the failure stay, but the items fail.
  for (TRenInfo* item : items) {
    item->SetErrorCode(TStatus::ScriptError);
    item->ErrorMessage = run.ErrorText();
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
