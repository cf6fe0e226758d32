// The add method; see BatchMethod_Add.h. An extension part goes back with a
// dot of its own in front, so adding "." at the start of "jpg" gives "..jpg".
#include "methods/BatchMethod_Add.h"

#include "common/TextRoutines.h"
#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"
#include "tags/TextPosition.h"

namespace brix {

namespace {

void PutAddedPart(TRenInfo& item, TApplyTo applyTo, const std::string& part) {
  if (item.IsFile && applyTo == kApplyToExtension)
    item.NewName = SetFileExtension(item.NewName, "." + part);
  else
    PutPart(item, applyTo, part);
}

}  // namespace

void TBatchMethodAdd::Apply(TRunContext& run, TRenInfoList& items) {
  std::string add = Add;
  std::string position = Position;
  const TStatus check = NormalizeAndCheckTags(run, {&add, &position});
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    const auto index = static_cast<std::int64_t>(i);
    if (!MethodTakesItem(item, *Condition, check)) continue;
    std::string part = TakePart(item, ApplyTo);
    std::int64_t pos = 0;
    try {
      pos = GetTextPosition(run, part, position, index, 1, item, false, Backwards, RegularExpressions);
    } catch (const ERegexError& e) {
      SetRegexError(item, e);
      PutAddedPart(item, ApplyTo, part);
      continue;
    }
    const std::string text = ReplaceTags(run, add, index, item);
    if (pos > RunLength(part, RegularExpressions)) {
      part += text;
    } else if (pos < 0) {
      part = Backwards ? text + part : part + text;
    } else if (pos > 0 || RegularExpressions) {
      // A position of 0 inserts nothing when it counts characters (a text
      // not found), but means the start when it counts bytes.
      part = InsertRun(part, text, pos, RegularExpressions);
    }
    PutAddedPart(item, ApplyTo, part);
  }
}

TMethodSettings TBatchMethodAdd::Settings() const {
  using M = TBatchMethodAdd;
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("position", &M::Position),
      TextSetting("add", &M::Add),
      BoolSetting("backwards", &M::Backwards),
      ApplyToSetting("applyto", &M::ApplyTo),
      BoolSetting("regularexpressions", &M::RegularExpressions),
  };
  return kSettings;
}

void TBatchMethodAdd::SettingsLoaded() {
  if (Position.empty()) Position.push_back('1');
}

}  // namespace brix
