// The new-name method; see BatchMethod_NewName.h. The mask alone gives the
// new part: the old part is never read.
#include "methods/BatchMethod_NewName.h"

#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {

void TBatchMethodNewName::Apply(TRunContext& run, TRenInfoList& items) {
  std::string mask = Mask;
  const TStatus check = NormalizeAndCheckTags(run, {&mask});
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    if (!MethodTakesItem(item, *Condition, check) || mask.empty()) continue;
    PutPart(item, ApplyTo, ReplaceTags(run, mask, static_cast<std::int64_t>(i), item));
  }
}

TMethodSettings TBatchMethodNewName::Settings() const {
  using M = TBatchMethodNewName;
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("mask", &M::Mask),
      IntegerSetting("tagpage", &M::TagPage, 0),
      ApplyToSetting("applyto", &M::ApplyTo),
  };
  return kSettings;
}

}  // namespace brix
