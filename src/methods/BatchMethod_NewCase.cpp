// The new-case method; see BatchMethod_NewCase.h. The first-letter
// locations convert single bytes, so only ASCII letters change there: the
// first byte of a multi-byte character maps to itself.
#include "methods/BatchMethod_NewCase.h"

#include <array>

#include "common/Config.h"
#include "common/JsonValues.h"
#include "common/Regex.h"
#include "common/TextRoutines.h"
#include "common/Unicode.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {

namespace {

using json = nlohmann::json;

// The index of a text is cast straight to and from the enum value, here and in the location list
// below, so both lists must keep the order of their enums.
constexpr std::array<std::string_view, 3> kCaseTypeTexts = {"lower", "upper", "inverse"};
constexpr std::array<std::string_view, 5> kLocationTexts = {"all", "firstletter", "firstletter_word",
                                                            "pattern", "position"};
constexpr TChoiceTexts kCaseTypes{kCaseTypeTexts, "NewCaseType"};
constexpr TChoiceTexts kLocations{kLocationTexts, "NewCaseLocation"};

// The older "casetype" texts, each setting both the case type and the location.
struct TLegacyCaseType {
  TNewCaseType Type;
  TNewCaseLocation Location;
};
// Shares its index with kLegacyValues, so the two arrays must change together.
// "uppercase_firstletter" is index 3 in both and gives Upper with FirstLetter. No text here stands
// for the Position location.
constexpr std::array<std::string_view, 9> kLegacyTexts = {"lowercase",
                                                          "uppercase",
                                                          "lowercase_firstletter",
                                                          "uppercase_firstletter",
                                                          "lowercase_firstletter_word",
                                                          "uppercase_firstletter_word",
                                                          "lowercase_pattern",
                                                          "uppercase_pattern",
                                                          "invert"};
constexpr std::array<TLegacyCaseType, 9> kLegacyValues = {{
    {TNewCaseType::Lower, TNewCaseLocation::All},
    {TNewCaseType::Upper, TNewCaseLocation::All},
    {TNewCaseType::Lower, TNewCaseLocation::FirstLetter},
    {TNewCaseType::Upper, TNewCaseLocation::FirstLetter},
    {TNewCaseType::Lower, TNewCaseLocation::FirstLetterWord},
    {TNewCaseType::Upper, TNewCaseLocation::FirstLetterWord},
    {TNewCaseType::Lower, TNewCaseLocation::Pattern},
    {TNewCaseType::Upper, TNewCaseLocation::Pattern},
    {TNewCaseType::Inverse, TNewCaseLocation::All},
}};
constexpr TChoiceTexts kLegacyCaseTypes{kLegacyTexts, "CaseType"};

// The byte converted as a one-character text; the first byte of the result.
char ConvertByte(char byte, TNewCaseType type) {
  return TBatchMethodNewCase::ConvertCase(std::string_view(&byte, 1), type)[0];
}

}  // namespace

std::string TBatchMethodNewCase::ConvertCase(std::string_view text, TNewCaseType type) {
  switch (type) {
    case TNewCaseType::Lower: return UTF8LowerCase(text);
    case TNewCaseType::Upper: return UTF8UpperCase(text);
    case TNewCaseType::Inverse: break;
  }
  // Inverse compares the text with both conversions byte by byte: for "aB" these are "AB" and
  // "ab", so "a" differs from the upper form and becomes "A", while "B" does not and becomes "b".
  const std::string upper = UTF8UpperCase(text);
  const std::string lower = UTF8LowerCase(text);
  // Byte positions only correspond while all three texts have the same length; if a conversion
  // changes the length, the whole text is returned unchanged.
  if (upper.size() != text.size() || lower.size() != text.size()) return std::string(text);
  std::string result(text);
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = text[i] != upper[i] ? upper[i] : lower[i];
  return result;
}

std::string TBatchMethodNewCase::Transform(TRunContext& run, const std::string& part,
                                           const std::string& pattern, std::int64_t index,
                                           TRenInfo& item) const {
  switch (Location) {
    case TNewCaseLocation::All: return ConvertCase(part, CaseType);
    case TNewCaseLocation::FirstLetter: {
      std::string result = part;
      // Needs a part that is not empty; Apply skips empty ones before calling Transform.
      result[0] = ConvertByte(result[0], CaseType);
      return result;
    }
    case TNewCaseLocation::FirstLetterWord: {
      // Every byte of the separator text counts, and a byte is judged as it
      // stands after the conversions before it.
      const std::string& separators = run.Settings.WordSeparator;
      std::string result = part;
      // The first byte counts as a word start without any separator before it. With space and "-"
      // as separators, upper turns "new-file name" into "New-File Name"; the other letters keep
      // their case.
      for (std::size_t j = 0; j < result.size(); ++j)
        if (j == 0 || separators.find(result[j - 1]) != std::string::npos)
          result[j] = ConvertByte(result[j], CaseType);
      return result;
    }
    case TNewCaseLocation::Pattern: {
      const std::string e = ReplaceTags(run, pattern, index, item);
      // The converted pattern text itself is inserted, not the text that was found, so "dvd" with
      // upper puts in "DVD". A pattern that expands to nothing leaves the part alone.
      if (!RegularExpressions)
        return e.empty() ? part : ReplaceOccurrence(part, e, ConvertCase(e, CaseType), false, 0);
      // The added parentheses make the whole match group 1, which the replacement refers to as $1;
      // groups written in the pattern therefore count from 2.
      TRegex regex("(" + e + ")", true);
      // Inverse acts as upper here.
      return regex.ReplaceOccurrence(part, CaseType == TNewCaseType::Lower ? "\\L$1" : "\\U$1", true, 0);
    }
    case TNewCaseLocation::Position: {
      // Start and count are used as stored, without expanding tags. With start 2 and count 3,
      // upper turns "abcdef" into "a" + "BCD" + "ef", the last piece being what remains after
      // deleting the first 4 characters.
      const std::int64_t a = FindTextPosition(part, PosStart, 1, false);
      if (a < 1) return part;
      const std::int64_t b = FindTextPosition(part, PosCount, a, true);
      if (b < 1) return part;
      return CopyRun(part, 1, a - 1, false) + ConvertCase(CopyRun(part, a, b, false), CaseType) +
             DeleteRun(part, 1, a - 1 + b, false);
    }
  }
  // Only a location value outside the five cases gets here.
  return part;
}

void TBatchMethodNewCase::Apply(TRunContext& run, TRenInfoList& items) {
  std::string pattern = Pattern;
  TStatus check = TStatus::Ok;
  // The pattern is used by this location alone, so a tag error in it does not stop the others.
  if (Location == TNewCaseLocation::Pattern) check = NormalizeAndCheckTags(run, {&pattern});
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    if (!Condition->Matches(item)) continue;
    std::string part = TakePart(item, ApplyTo);
    if (check != TStatus::Ok) {
      // An item that already failed keeps its earlier code. Without a tag error the status is not
      // looked at, so failed items are converted too.
      if (IsOkStatus(item.ErrorCode)) item.SetErrorCode(check);
    } else if (!part.empty()) {
      try {
        part = Transform(run, part, pattern, static_cast<std::int64_t>(i), item);
      } catch (const ERegexError& e) {
        SetRegexError(item, e);
      }
    }
    // Runs on every path after TakePart, including a tag error or an invalid expression, where the
    // part goes back unconverted.
    PutPart(item, ApplyTo, part);
  }
}

TMethodSettings TBatchMethodNewCase::Settings() const {
  using M = TBatchMethodNewCase;
  static constexpr TMethodSetting kSettings[] = {
      ApplyToSetting("applyto", &M::ApplyTo),
      TextSetting("pattern", &M::Pattern),
      BoolSetting("regularexpressions", &M::RegularExpressions),
  };
  return kSettings;
}

// This form has only the combined "casetype" text for type and location; the position start and
// count are not read from it.
void TBatchMethodNewCase::LoadFromStrings(const TKeyValueList& list) {
  // Always applied: a text without "casetype" means lower case everywhere.
  const TLegacyCaseType legacy = kLegacyValues[StrToChoice(kLegacyCaseTypes, list.Value("casetype"))];
  CaseType = legacy.Type;
  Location = legacy.Location;
  TBatchMethod::LoadFromStrings(list);
}

void TBatchMethodNewCase::LoadFromJSON(const json& object) {
  TBatchMethod::LoadFromJSON(object);
  CaseType = static_cast<TNewCaseType>(StrToChoice(kCaseTypes, JSONText(object, "newcasetype")));
  Location = static_cast<TNewCaseLocation>(StrToChoice(kLocations, JSONText(object, "newcaselocation")));
  const std::string legacyText = JSONText(object, "casetype");
  // The older key wins over the two newer ones: "newcasetype" "upper" together with "casetype"
  // "invert" ends as Inverse on the whole part. The test for empty matters, because an absent text
  // would otherwise select lower case everywhere and undo the values just loaded.
  if (!legacyText.empty()) {
    const TLegacyCaseType legacy = kLegacyValues[StrToChoice(kLegacyCaseTypes, legacyText)];
    CaseType = legacy.Type;
    Location = legacy.Location;
  }
  PosStart = JSONText(object, "posstart");
  PosCount = JSONText(object, "poscount");
}

json TBatchMethodNewCase::SaveToJSON() const {
  json object = TBatchMethod::SaveToJSON();
  // Only the two newer keys are written, so no "casetype" overrides them when the file is loaded
  // again.
  object["newcasetype"] = ChoiceToStr(kCaseTypes, static_cast<int>(CaseType));
  object["newcaselocation"] = ChoiceToStr(kLocations, static_cast<int>(Location));
  // The base class has written these from the table; they are removed where they have no effect,
  // so a pattern left over from another location is not saved.
  if (Location != TNewCaseLocation::Pattern) {
    object.erase("pattern");
    object.erase("regularexpressions");
  }
  if (Location == TNewCaseLocation::Position) {
    object["posstart"] = PosStart;
    object["poscount"] = PosCount;
  }
  return object;
}

}  // namespace brix
