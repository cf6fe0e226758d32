// The trim method: removes a set of characters from the start, the end, both
// ends or everywhere in the chosen part of each item's new name, whole
// characters at a time. It uses no tags and reads or sets no status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "methods/BatchMethod.h"

namespace brix {

enum class TTrimLocation : std::uint8_t { StartAndEnd, Start, End, All };

class TBatchMethodTrim : public TBatchMethod {
 public:
  static constexpr std::string_view kDefaultCharacters = " .,_-";

  std::string Characters{kDefaultCharacters};  // "" loads as the default set
  TTrimLocation Location = TTrimLocation::StartAndEnd;
  TApplyTo ApplyTo = kApplyToName;
  bool CaseSensitive = false;  // otherwise A to Z match a to z
  bool InverseMatch = false;   // trim the characters that are not in the set

  std::string GetDisplayName() const override { return "Trim"; }
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "trim"; }
  std::string GetSummary() const override { return ""; }
  // The key/value form stores no location or inverse match: such a method
  // trims both ends with the set as given.
  TMethodSettings Settings() const override;
  void LoadFromStrings(const TKeyValueList& list) override;
  void LoadFromJSON(const nlohmann::json& object) override;
  nlohmann::json SaveToJSON() const override;

  // The part trimmed as the settings say.
  std::string Trim(std::string_view part) const;
};

}  // namespace brix
