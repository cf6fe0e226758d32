// What the rename methods share; see MethodMechanics.h. The apply-to part is
// taken with the item's own extension rule (NewBasename, NewExt) and the
// extension part through the text routines, as every method does.
#include "methods/MethodMechanics.h"

#include "common/IntegerText.h"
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

TStatus NormalizeAndCheckTags(std::initializer_list<std::string*> texts) {
  for (std::string* text : texts) {
    *text = NormalizeTags(*text);
    const TStatus code = CheckTags(*text);
    if (code != TStatus::Ok) return code;
  }
  return TStatus::Ok;
}

std::string JSONText(const nlohmann::json& object, const char* key, const std::string& fallback) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

bool JSONBool(const nlohmann::json& object, const char* key, bool fallback) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return fallback;
  return it->get<bool>();
}

std::int32_t JSONInt(const nlohmann::json& object, const char* key, std::int32_t fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  // A whole number outside the 32-bit range, or a fraction, is not a value
  // this setting can hold: the default stays.
  if (it->is_number_integer()) {
    if (it->is_number_unsigned()) {
      const auto value = it->get<std::uint64_t>();
      return value <= static_cast<std::uint64_t>(INT32_MAX) ? static_cast<std::int32_t>(value) : fallback;
    }
    const auto value = it->get<std::int64_t>();
    return value >= INT32_MIN && value <= INT32_MAX ? static_cast<std::int32_t>(value) : fallback;
  }
  return fallback;
}

bool StringsBool(const TKeyValueList& list, const char* key) { return list.Value(key) == "1"; }

std::int32_t StringsInt(const TKeyValueList& list, const char* key, std::int32_t fallback) {
  return StrToIntDef(list.Value(key), fallback);
}

}  // namespace brix
