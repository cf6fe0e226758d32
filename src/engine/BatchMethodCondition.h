// A method's condition: an optional filter that decides, item by item,
// whether the method changes the item, by testing one text field of the
// item with one kind of match, optionally negated.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace brix {

class TRenInfo;
class TRegex;

using TConditionField = std::uint8_t;
inline constexpr TConditionField kConditionFieldName = 0;
inline constexpr TConditionField kConditionFieldNewName = 1;
inline constexpr TConditionField kConditionFieldExt = 2;
inline constexpr TConditionField kConditionFieldNewExt = 3;
inline constexpr TConditionField kConditionFieldPath = 4;

using TConditionMatchType = std::uint8_t;
inline constexpr TConditionMatchType kMatchContains = 0;
inline constexpr TConditionMatchType kMatchStartsWith = 1;
inline constexpr TConditionMatchType kMatchEndsWith = 2;
inline constexpr TConditionMatchType kMatchEquals = 3;
inline constexpr TConditionMatchType kMatchRegex = 4;

class TBatchMethodCondition {
 public:
  TBatchMethodCondition();
  ~TBatchMethodCondition();
  TBatchMethodCondition(const TBatchMethodCondition&) = delete;
  TBatchMethodCondition& operator=(const TBatchMethodCondition&) = delete;

  TConditionField Field = kConditionFieldName;
  bool NotMatching = false;

  bool Active() const { return active_; }
  const std::string& Pattern() const { return pattern_; }
  TConditionMatchType MatchType() const { return matchType_; }
  // The setters rebuild the regular expression.
  void SetActive(bool active);
  void SetPattern(const std::string& pattern);
  void SetMatchType(TConditionMatchType matchType);

  // True when the condition is inactive or its pattern empty; otherwise the
  // test of the chosen field, negated with NotMatching. An invalid regular
  // expression throws ERegexError here, at its first use.
  bool Matches(const TRenInfo& item) const;

  void LoadFromJSON(const nlohmann::json& object);
  nlohmann::json SaveToJSON() const;

 private:
  void UpdateRegex();

  bool active_ = false;
  std::string pattern_;
  std::string patternUpper_;  // the pattern upper-cased once for the text matches
  TConditionMatchType matchType_ = kMatchContains;
  std::unique_ptr<TRegex> regex_;
};

// "name" (and ""), "newname", "ext", "newext", "path", after ASCII
// lower-casing; another text throws "Unknown ConditionField (%s)".
TConditionField StrToConditionField(const std::string& text);
std::string ConditionFieldToStr(int value);  // "Unknown ConditionField (%d)"
// "contains" (and ""), "startswith", "endswith", "equals", "regex"; another
// text throws "Unknown ConditionMatchType (%s)".
TConditionMatchType StrToConditionMatchType(const std::string& text);
std::string ConditionMatchTypeToStr(int value);  // "Unknown ConditionMatchType (%d)"

}  // namespace brix
