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

enum class TConditionField : std::uint8_t { Name, NewName, Ext, NewExt, Path };

enum class TConditionMatchType : std::uint8_t { Contains, StartsWith, EndsWith, Equals, Regex };

class TBatchMethodCondition {
 public:
  TBatchMethodCondition();
  ~TBatchMethodCondition();
  TBatchMethodCondition(const TBatchMethodCondition&) = delete;
  TBatchMethodCondition& operator=(const TBatchMethodCondition&) = delete;

  TConditionField Field = TConditionField::Name;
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
  TConditionMatchType matchType_ = TConditionMatchType::Contains;
  std::unique_ptr<TRegex> regex_;
};

// "name" (and ""), "newname", "ext", "newext", "path", after ASCII
// lower-casing; another text throws "Unknown ConditionField (%s)".
TConditionField StrToConditionField(const std::string& text);
std::string ConditionFieldToStr(TConditionField field);  // "Unknown ConditionField (%d)"
// "contains" (and ""), "startswith", "endswith", "equals", "regex"; another
// text throws "Unknown ConditionMatchType (%s)".
TConditionMatchType StrToConditionMatchType(const std::string& text);
std::string ConditionMatchTypeToStr(TConditionMatchType matchType);  // "Unknown ConditionMatchType (%d)"

}  // namespace brix
