// What the rename methods share; see MethodMechanics.h. The apply-to part is
// taken with the item's own extension rule (NewBasename, NewExt) and the
// extension part through the text routines, as every method does.
#include "methods/MethodMechanics.h"

#include "common/TextRoutines.h"
#include "engine/RenInfo.h"
#include "engine/TagLanguage.h"

namespace brix {

bool MethodTakesItem(TRenInfo& item, const TBatchMethodCondition& condition, TStatus check) {
  if (!condition.Matches(item)) return false;
  if (check == TStatus::Ok) return true;
  if (item.ErrorCode <= TStatus::Ok) item.SetErrorCode(check);
  return false;
}

std::string TakePart(const TRenInfo& item, TApplyTo applyTo) {
  if (!item.isFile || applyTo == kApplyToNameAndExtension) return item.NewName;
  if (applyTo == kApplyToExtension) return ExtractExtNoDot(item.NewName);
  return item.NewBasename();
}

void PutPart(TRenInfo& item, TApplyTo applyTo, const std::string& part) {
  if (!item.isFile || applyTo == kApplyToNameAndExtension) {
    item.NewName = part;
  } else if (applyTo == kApplyToExtension) {
    item.NewName = SetFileExtension(item.NewName, part);
  } else {
    item.NewName = part + item.NewExt();
  }
}

void SetRegexError(TRenInfo& item, const ERegexError& error) {
  item.SetErrorCode(TStatus::RegexError);
  item.ErrorMessage = StripRegexErrorPrefix(error.what());
}

TStatus NormalizeAndCheckTags(std::initializer_list<std::string*> texts) {
  for (std::string* text : texts) {
    *text = NormalizeTags(*text);
    const TStatus code = CheckTags(*text);
    if (code != TStatus::Ok) return code;
  }
  return TStatus::Ok;
}

}  // namespace brix
