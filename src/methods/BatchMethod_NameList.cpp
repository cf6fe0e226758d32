// The list method; see BatchMethod_NameList.h.
#include "methods/BatchMethod_NameList.h"

#include <algorithm>

#include "common/JsonValues.h"
#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {

void TBatchMethodNameList::Apply(TRunContext& run, TRenInfoList& items) {
  // The shorter list sets the limit: surplus lines are ignored, and an empty list changes no item
  // or status.
  const std::size_t count = std::min(items.size(), NewNames.size());
  for (std::size_t i = 0; i < count; ++i) {
    TRenInfo& item = *items[i];
    const std::string& line = NewNames[i];
    item.SetErrorCode(CheckTags(line));
    if (item.ErrorCode != TStatus::Ok) continue;
    // Normalised per item, so values a tag keeps for one use of a pattern
    // (the random tag's) start afresh for every line.
    PutPart(item, ApplyTo, ReplaceTags(run, NormalizeTags(run, line), static_cast<std::int64_t>(i), item));
  }
}

TMethodSettings TBatchMethodNameList::Settings() const {
  using M = TBatchMethodNameList;
  static constexpr TMethodSetting kSettings[] = {
      ApplyToSetting("applyto", &M::ApplyTo),
  };
  return kSettings;
}

void TBatchMethodNameList::LoadFromStrings(const TKeyValueList& list) {
  // The base class loads the settings in the table; "newnames" is not among them and is read here.
  TBatchMethod::LoadFromStrings(list);
  // Unescaping has to come before the split, because the list is divided at real line breaks.
  NewNames = TextToList(UnescapeLineBreaks(list.Value("newnames")));
}

void TBatchMethodNameList::SaveToStrings(TKeyValueList& list) const {
  TBatchMethod::SaveToStrings(list);
  // The reverse order of loading: the lines are joined first, then the breaks between them are
  // escaped, so the value holds no raw line break.
  list.Set("newnames", EscapeLineBreaks(ListText(NewNames)));
}

void TBatchMethodNameList::LoadFromJSON(const nlohmann::json& object) {
  TBatchMethod::LoadFromJSON(object);
  // No unescaping here, since JSON strings carry line breaks through their own escapes.
  NewNames = TextToList(JSONText(object, "newnames"));
}

nlohmann::json TBatchMethodNameList::SaveToJSON() const {
  nlohmann::json object = TBatchMethod::SaveToJSON();
  object["newnames"] = ListText(NewNames);
  return object;
}

}  // namespace brix
