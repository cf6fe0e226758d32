// A method's per-item filter: picks one text of the item, tests it against
// the pattern with the chosen kind of match and negates the result on demand.
// The regular expression is built by the setters but compiled at its first use.
#include "methods/BatchMethodCondition.h"

#include <cstdio>

#include "common/Exceptions.h"
#include "common/JsonValues.h"
#include "common/Regex.h"
#include "common/StrUtils.h"
#include "common/Unicode.h"
#include "items/RenInfo.h"

namespace brix {

namespace {

using json = nlohmann::json;

// The position of a text in each table is the numeric value of its enumerator, because the lookups
// below cast the index straight to the enum. Both tables must therefore keep the order of
// TConditionField and TConditionMatchType, and their texts must stay lower case, since input is
// lower-cased before it is compared.
constexpr const char* kFieldTexts[] = {"name", "newname", "ext", "newext", "path"};
constexpr const char* kMatchTexts[] = {"contains", "startswith", "endswith", "equals", "regex"};
constexpr int kFieldCount = sizeof kFieldTexts / sizeof kFieldTexts[0];
constexpr int kMatchCount = sizeof kMatchTexts / sizeof kMatchTexts[0];

// An extension without its leading dot, limited to 255 characters.
std::string ExtensionText(const std::string& extension) { return UTF8Copy(extension, 1, 255); }

// The format must take exactly one int. A message longer than 79 characters would be cut, not
// overrun the buffer.
std::string NumberMessage(const char* format, int value) {
  char message[80];
  std::snprintf(message, sizeof message, format, value);
  return message;
}

}  // namespace

TConditionField StrToConditionField(const std::string& text) {
  const std::string lower = LowerCaseASCII(text);
  if (lower.empty()) return TConditionField::Name;
  for (int i = 0; i < kFieldCount; ++i)
    if (lower == kFieldTexts[i]) return static_cast<TConditionField>(i);
  throw Exception("Unknown ConditionField (" + lower + ")");
}

std::string ConditionFieldToStr(TConditionField field) {
  const int value = static_cast<int>(field);
  // One upper bound is enough, as the enum's underlying type is unsigned and the value cannot be
  // negative.
  if (value < kFieldCount) return kFieldTexts[value];
  throw Exception(NumberMessage("Unknown ConditionField (%d)", value));
}

TConditionMatchType StrToConditionMatchType(const std::string& text) {
  const std::string lower = LowerCaseASCII(text);
  if (lower.empty()) return TConditionMatchType::Contains;
  for (int i = 0; i < kMatchCount; ++i)
    if (lower == kMatchTexts[i]) return static_cast<TConditionMatchType>(i);
  throw Exception("Unknown ConditionMatchType (" + lower + ")");
}

std::string ConditionMatchTypeToStr(TConditionMatchType matchType) {
  const int value = static_cast<int>(matchType);
  if (value < kMatchCount) return kMatchTexts[value];
  throw Exception(NumberMessage("Unknown ConditionMatchType (%d)", value));
}

TBatchMethodCondition::TBatchMethodCondition() = default;

TBatchMethodCondition::~TBatchMethodCondition() = default;

void TBatchMethodCondition::SetActive(bool active) {
  active_ = active;
  UpdateRegex();
}

// The upper-cased copy is what Matches compares for three of the match kinds, so both strings have
// to change together.
void TBatchMethodCondition::SetPattern(const std::string& pattern) {
  pattern_ = pattern;
  patternUpper_ = UTF8UpperCase(pattern);
  UpdateRegex();
}

void TBatchMethodCondition::SetMatchType(TConditionMatchType matchType) {
  matchType_ = matchType;
  UpdateRegex();
}

// Rebuilds from the current flag, kind and pattern, so the setters may be called in any order. The
// old expression goes first, which leaves none behind once the condition is inactive or uses
// another kind of match.
void TBatchMethodCondition::UpdateRegex() {
  regex_.reset();
  if (active_ && matchType_ == TConditionMatchType::Regex) {
    regex_ = std::make_unique<TRegex>();
    regex_->SetModifierI(true);
    regex_->SetExpression(pattern_);
  }
}

bool TBatchMethodCondition::Matches(const TRenInfo& item) const {
  // This exit comes before NotMatching is looked at: an empty pattern lets each item through even
  // when the condition is negated.
  if (!active_ || pattern_.empty()) return true;
  std::string text;
  switch (Field) {
    case TConditionField::Name: text = item.Name(); break;
    case TConditionField::NewName: text = item.NewName; break;
    case TConditionField::Ext: text = ExtensionText(std::string(item.Extension())); break;
    case TConditionField::NewExt: text = ExtensionText(item.NewExt()); break;
    case TConditionField::Path: text = item.Path(); break;
    default: break;
  }
  bool result = false;
  switch (matchType_) {
    // Case is ignored by upper-casing both sides: pattern "abc" is held as "ABC" and is found in
    // "xAbcx", which becomes "XABCX".
    case TConditionMatchType::Contains: result = ContainsText(UTF8UpperCase(text), patternUpper_); break;
    case TConditionMatchType::StartsWith: result = StartsWith(UTF8UpperCase(text), patternUpper_); break;
    case TConditionMatchType::EndsWith: result = EndsWith(UTF8UpperCase(text), patternUpper_); break;
    // Takes the pattern as entered, since SameTextASCII does its own case folding.
    case TConditionMatchType::Equals: result = SameTextASCII(text, pattern_); break;
    case TConditionMatchType::Regex: result = regex_ && regex_->Exec(text); break;
    default: break;
  }
  return NotMatching ? !result : result;
}

// Keys that are absent give an empty pattern, the name field, a "contains" match and an inactive
// condition. With SetActive last, a condition that was inactive before builds its expression just
// once, from the final pattern and kind.
void TBatchMethodCondition::LoadFromJSON(const json& object) {
  SetPattern(JSONText(object, "pattern"));
  Field = StrToConditionField(JSONText(object, "field"));
  SetMatchType(StrToConditionMatchType(JSONText(object, "match")));
  NotMatching = JSONBool(object, "notmatching");
  SetActive(JSONBool(object, "active"));
}

json TBatchMethodCondition::SaveToJSON() const {
  json object = json::object();
  object["pattern"] = pattern_;
  object["field"] = ConditionFieldToStr(Field);
  object["match"] = ConditionMatchTypeToStr(matchType_);
  object["notmatching"] = NotMatching;
  object["active"] = active_;
  return object;
}

}  // namespace brix
