// The renumber method: rewrites the n-th run of digits in the chosen part of
// each item's new name, either as a new sequence number from the item's
// position in the list (absolute) or as itself plus a difference (relative),
// zero-padded to a fixed or an automatic width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "methods/BatchMethod.h"

namespace brix {

enum class TRenumberChange : std::uint8_t { Absolute, Relative };
enum class TRenumberZeroPad : std::uint8_t { Auto, Manual, No };

class TBatchMethodRenumber : public TBatchMethod {
 public:
  // A manual width beyond this counts as this: no name can hold more digits.
  static constexpr std::int32_t kMaxNumberLength = 256;

  std::int32_t NumberPosition = 1;  // which number of the part, 1 = the first
  TRenumberChange Change = TRenumberChange::Absolute;
  TApplyTo ApplyTo = kApplyToName;
  std::int32_t NewNumber = 1;         // absolute: the first item's number
  std::int32_t NumberDifference = 1;  // relative: added to the number found
  std::int32_t Skip = 1;              // absolute: the step between items
  TRenumberZeroPad ZeroPad = TRenumberZeroPad::Auto;
  std::int32_t NumberLength = 3;  // the width when ZeroPad is manual
  bool NegativeNumbers = false;   // a "-" before the digits belongs to the number

  std::string GetDisplayName() const override { return "Renumber"; }
  // Reads and sets no status. A relative number beyond the signed 64-bit
  // range, or a result that overflows it, throws EConvertError and ends the
  // run.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "renumber"; }
  std::string GetSummary() const override { return ""; }
  // The key/value form has one "newnumber" for the number the change kind
  // uses; it loads into both numbers.
  TMethodSettings Settings() const override;
  void LoadFromStrings(const TKeyValueList& list) override;
  void SaveToStrings(TKeyValueList& list) const override;
  void LoadFromJSON(const nlohmann::json& object) override;
  nlohmann::json SaveToJSON() const override;

  // The new text of a matched number for the item at index of a list of
  // count items.
  std::string FormatNumber(std::int64_t index, std::int64_t count, std::string_view match) const;
};

}  // namespace brix
