// The new-name method; see BatchMethod_NewName.h. The mask alone gives the
// new part: the old part is never read.
#include "methods/BatchMethod_NewName.h"

#include "engine/RenInfo.h"
#include "engine/TagLanguage.h"
#include "methods/MethodMechanics.h"

namespace brix {

void TBatchMethodNewName::Apply(TRenInfoList& items, bool /*testMode*/) {
  std::string mask = Mask;
  const TStatus check = NormalizeAndCheckTags({&mask});
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    if (!MethodTakesItem(item, *Condition, check) || mask.empty()) continue;
    PutPart(item, ApplyTo, ReplaceTags(mask, static_cast<std::int64_t>(i), item));
  }
}

void TBatchMethodNewName::LoadFromStrings(const TKeyValueList& list) {
  Mask = list.Value("mask");
  TagPage = StringsInt(list, "tagpage", 0);
  ApplyTo = StrToApplyTo(list.Value("applyto"));
}

void TBatchMethodNewName::SaveToStrings(TKeyValueList& list) const {
  list.Set("mask", Mask);
  list.Set("tagpage", std::to_string(TagPage));
  list.Set("applyto", ApplyToToStr(ApplyTo));
}

void TBatchMethodNewName::LoadFromJSON(const nlohmann::json& object) {
  TBatchMethod::LoadFromJSON(object);
  Mask = JSONText(object, "mask");
  TagPage = JSONInt(object, "tagpage", 0);
  ApplyTo = StrToApplyTo(JSONText(object, "applyto"));
}

nlohmann::json TBatchMethodNewName::SaveToJSON() const {
  nlohmann::json object = TBatchMethod::SaveToJSON();
  object["mask"] = Mask;
  object["tagpage"] = TagPage;
  object["applyto"] = ApplyToToStr(ApplyTo);
  return object;
}

}  // namespace brix
