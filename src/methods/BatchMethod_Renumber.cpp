// The renumber method; see BatchMethod_Renumber.h. Numbers are runs of ASCII
// digits (the expression is compiled without Unicode properties), read by
// value, so leading zeros are fine.
#include "methods/BatchMethod_Renumber.h"

#include <algorithm>
#include <array>

#include "common/Conversions.h"
#include "common/IntegerText.h"
#include "common/JsonValues.h"
#include "common/Regex.h"
#include "common/StrUtils.h"
#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"

namespace brix {

namespace {

using json = nlohmann::json;

// Swaps one number in each matching item's part for text from FormatNumber, which computes the
// value from the list position or the number found and leaves the zeros to PaddedNumber. Loading
// lets the base class read the table's settings first, then adds the change kind, the padding kind
// and the difference, which the table lacks. The texts here must keep the order of the enums,
// because LenientChoice casts an index to the enum value.
constexpr std::array<std::string_view, 2> kChangeTexts = {"absolute", "relative"};
constexpr std::array<std::string_view, 3> kZeroPadTexts = {"auto", "manual", "no"};
constexpr TChoiceTexts kChanges{kChangeTexts, "RenumberChange"};
constexpr TChoiceTexts kZeroPads{kZeroPadTexts, "RenumberZeroPad"};

// Unknown texts are no error here: they give the first value.
template <class T>
T LenientChoice(const TChoiceTexts& choice, const std::string& text) {
  // Only the input is lowered, so the table texts must be lower case themselves: "Manual" finds
  // index 1, and an empty text gives 0.
  const std::string lower = LowerCaseASCII(text);
  for (std::size_t i = 0; i < choice.Texts.size(); ++i)
    if (choice.Texts[i] == lower) return static_cast<T>(i);
  return static_cast<T>(0);
}

[[noreturn]] void ThrowOverflow() { throw EConvertError("Integer overflow"); }

// The value with at least width digits, zero-filled, the "-" before the
// zeros. Built from the decimal text, since the lowest value has no
// positive counterpart.
std::string PaddedNumber(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  const bool negative = digits[0] == '-';
  if (negative) digits.erase(0, 1);
  // The width counts digits alone: -5 at width 3 becomes "-005", and a longer number is never cut.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

}  // namespace

std::string TBatchMethodRenumber::FormatNumber(std::int64_t index, std::int64_t count,
                                               std::string_view match) const {
  std::int64_t value = 0;
  std::int64_t width = 0;
  if (Change == TRenumberChange::Relative) {
    if (__builtin_add_overflow(StrToInt64Strict(match), std::int64_t{NumberDifference}, &value))
      ThrowOverflow();
    // Unless ZeroPad is manual, the number keeps its own digit count, sign excluded: "-007" with a
    // difference of 1 gives -6 at width 3, so "-006".
    width = static_cast<std::int64_t>(match.size()) - (match.starts_with('-') ? 1 : 0);
  } else {
    std::int64_t product = 0;
    // The index starts at 0: with NewNumber 10 and Skip 5, the third item gets 2 * 5 + 10 = 20.
    if (__builtin_mul_overflow(index, std::int64_t{Skip}, &product) ||
        __builtin_add_overflow(product, std::int64_t{NewNumber}, &value))
      ThrowOverflow();
    width = DigitCount(count - Skip + NewNumber, 10);
  }
  // Only manual is told apart: "no" pads as auto does.
  if (ZeroPad == TRenumberZeroPad::Manual) width = std::min<std::int64_t>(NumberLength, kMaxNumberLength);
  // A negative NumberLength must be raised to 0 before the cast, or it would become a huge
  // unsigned width.
  return PaddedNumber(value, static_cast<std::size_t>(std::max<std::int64_t>(width, 0)));
}

void TBatchMethodRenumber::Apply(TRunContext&, TRenInfoList& items) {
  // The sign option changes what a hyphen means: in "2024-05" the second number is "05" without it
  // and "-05" with it, so a relative difference of 1 gives "2024-06" or "2024-04".
  TRegex numbers(NegativeNumbers ? "(-?\\d+)" : "(\\d+)");
  const auto count = static_cast<std::int64_t>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    if (!Condition->Matches(item)) continue;
    std::string part = TakePart(item, ApplyTo);
    std::int64_t k = 1;
    // A NumberPosition below 1 skips the search and leaves the part as it was.
    bool found = NumberPosition >= 1 && numbers.Exec(part);
    while (found && k < NumberPosition) {
      found = numbers.ExecNext();
      ++k;
    }
    if (found) {
      const std::size_t pos = numbers.MatchPos();
      const std::size_t len = numbers.MatchLen();
      // The position passed on counts the whole list, so items the condition turns down still use
      // up a number.
      part.replace(pos, len, FormatNumber(static_cast<std::int64_t>(i), count, numbers.Match()));
    }
    PutPart(item, ApplyTo, part);
  }
}

TMethodSettings TBatchMethodRenumber::Settings() const {
  using M = TBatchMethodRenumber;
  // A setting added to this table must also be added to SaveToStrings, which doesn't read it.
  static constexpr TMethodSetting kSettings[] = {
      IntegerSetting("numberposition", &M::NumberPosition, 1),
      IntegerSetting("newnumber", &M::NewNumber, 1),
      IntegerSetting("skip", &M::Skip, 1),
      IntegerSetting("numberlength", &M::NumberLength, 3),
      BoolSetting("negativenumbers", &M::NegativeNumbers),
      ApplyToSetting("applyto", &M::ApplyTo),
  };
  return kSettings;
}

void TBatchMethodRenumber::LoadFromStrings(const TKeyValueList& list) {
  TBatchMethod::LoadFromStrings(list);
  Change = LenientChoice<TRenumberChange>(kChanges, list.Value("change"));
  ZeroPad = LenientChoice<TRenumberZeroPad>(kZeroPads, list.Value("zeropad"));
  // This must follow the base load, which is what sets NewNumber.
  NumberDifference = NewNumber;
}

// Written by hand rather than from the table, for the key order of the
// key/value form and its one "newnumber".
void TBatchMethodRenumber::SaveToStrings(TKeyValueList& list) const {
  list.Set("numberposition", std::to_string(NumberPosition));
  list.Set("change", ChoiceToStr(kChanges, static_cast<int>(Change)));
  list.Set("newnumber", std::to_string(Change == TRenumberChange::Relative ? NumberDifference : NewNumber));
  list.Set("skip", std::to_string(Skip));
  list.Set("zeropad", ChoiceToStr(kZeroPads, static_cast<int>(ZeroPad)));
  list.Set("numberlength", std::to_string(NumberLength));
  list.Set("applyto", ApplyToToStr(ApplyTo));
  list.Set("negativenumbers", NegativeNumbers ? "1" : "0");
}

void TBatchMethodRenumber::LoadFromJSON(const json& object) {
  TBatchMethod::LoadFromJSON(object);
  Change = LenientChoice<TRenumberChange>(kChanges, JSONText(object, "change"));
  NumberDifference = JSONInt(object, "numberdifference", 1);
  ZeroPad = LenientChoice<TRenumberZeroPad>(kZeroPads, JSONText(object, "zeropad"));
}

json TBatchMethodRenumber::SaveToJSON() const {
  json object = TBatchMethod::SaveToJSON();
  object["change"] = ChoiceToStr(kChanges, static_cast<int>(Change));
  object["numberdifference"] = NumberDifference;
  object["zeropad"] = ChoiceToStr(kZeroPads, static_cast<int>(ZeroPad));
  return object;
}

}  // namespace brix
