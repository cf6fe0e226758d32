// The new-case method: changes the letter case of the chosen part of each
// item's new name to lower, upper or inverted, everywhere, for the first
// letter, for the first letter of every word, for every occurrence of a
// pattern (a text with tags or an expression), or for a range of characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "methods/BatchMethod.h"

namespace brix {

enum class TNewCaseType : std::uint8_t { Lower, Upper, Inverse };
enum class TNewCaseLocation : std::uint8_t { All, FirstLetter, FirstLetterWord, Pattern, Position };

class TBatchMethodNewCase : public TBatchMethod {
 public:
  TNewCaseType CaseType = TNewCaseType::Lower;
  TNewCaseLocation Location = TNewCaseLocation::All;
  TApplyTo ApplyTo = kApplyToName;
  std::string Pattern;  // for the pattern location; tags allowed
  bool RegularExpressions = false;
  std::string PosStart;  // for the position location: a number or a text to find
  std::string PosCount;

  std::string GetDisplayName() const override { return "New Case"; }
  // A tag error in the pattern gives 116 to the matching items whose status
  // counts as success; an invalid expression gives its item 117. The part is
  // put back for every matching item, changed or not.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "newcase"; }
  std::string GetSummary() const override { return ""; }
  // The table holds what both forms store alike; the case type and location
  // come from "casetype" in the key/value form, from their own keys (or
  // "casetype") in JSON, and the range only from JSON.
  TMethodSettings Settings() const override;
  void LoadFromStrings(const TKeyValueList& list) override;
  void LoadFromJSON(const nlohmann::json& object) override;
  nlohmann::json SaveToJSON() const override;

  // The text in the case: Unicode lower or upper case; inverse swaps the
  // case byte by byte when the upper- and lower-case forms keep the text's
  // length in bytes, and leaves it unchanged otherwise.
  static std::string ConvertCase(std::string_view text, TNewCaseType type);

 private:
  std::string Transform(TRunContext& run, const std::string& part, const std::string& pattern,
                        std::int64_t index, TRenInfo& item) const;
};

}  // namespace brix
