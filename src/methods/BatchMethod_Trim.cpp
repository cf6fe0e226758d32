// The trim method; see BatchMethod_Trim.h. The set and the part are compared
// as code points (an invalid byte is a character of its own), so a
// multi-byte character is removed whole or not at all.
#include "methods/BatchMethod_Trim.h"

#include <array>
#include <unordered_set>
#include <vector>

#include "common/JsonValues.h"
#include "common/StrUtils.h"
#include "common/Unicode.h"
#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"

namespace brix {

namespace {

using json = nlohmann::json;

// Must stay in the order of TTrimLocation, since texts and values are converted by position. The
// first entry is also what an empty text loads as.
constexpr std::array<std::string_view, 4> kLocationTexts = {"start_and_end", "start", "end", "all"};
constexpr TChoiceTexts kLocations{kLocationTexts, "Location"};

// Applied to the set and to the part alike, so both sides compare in the same form. Letters
// outside ASCII are not folded and must match exactly.
std::uint32_t FoldASCII(std::uint32_t c, bool caseSensitive) {
  return !caseSensitive && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

}  // namespace

std::string TBatchMethodTrim::Trim(std::string_view part) const {
  std::unordered_set<std::uint32_t> set;
  // The loop has no step of its own because UTF8NextChar moves pos past the character it returns.
  for (std::size_t pos = 0; pos < Characters.size();)
    set.insert(FoldASCII(UTF8NextChar(Characters, pos), CaseSensitive));

  // Each character's byte range and whether it stays.
  struct TChar {
    std::size_t Begin, End;
    bool Kept;
  };
  std::vector<TChar> chars;
  for (std::size_t pos = 0; pos < part.size();) {
    const std::size_t begin = pos;
    // Must run before the range is stored: it moves pos to the end of the character, which becomes
    // End.
    const bool inSet = set.count(FoldASCII(UTF8NextChar(part, pos), CaseSensitive)) != 0;
    // Normally a character stays when it is not in the set; with InverseMatch it stays when it is.
    chars.push_back({begin, pos, inSet == InverseMatch});
  }

  // With the default set, "_-My.Song-" trimmed at both ends gives first 2 and last 9, so "My.Song"
  // remains. The inner dot stays, because each loop stops at the first kept character.
  std::size_t first = 0;
  std::size_t last = chars.size();  // one past the last character kept
  if (Location == TTrimLocation::Start || Location == TTrimLocation::StartAndEnd)
    while (first < last && !chars[first].Kept) ++first;
  if (Location == TTrimLocation::End || Location == TTrimLocation::StartAndEnd)
    while (last > first && !chars[last - 1].Kept) --last;
  std::string result;
  if (Location != TTrimLocation::All) {
    // When nothing is kept, first meets last and the result is empty; without the test, last - 1
    // could point before the first character.
    if (first < last) result = part.substr(chars[first].Begin, chars[last - 1].End - chars[first].Begin);
    return result;
  }
  for (const TChar& c : chars)
    if (c.Kept) result.append(part.substr(c.Begin, c.End - c.Begin));
  return result;
}

void TBatchMethodTrim::Apply(TRunContext&, TRenInfoList& items) {
  for (TRenInfo* item : items) {
    if (!Condition->Matches(*item)) continue;
    PutPart(*item, ApplyTo, Trim(TakePart(*item, ApplyTo)));
  }
}

TMethodSettings TBatchMethodTrim::Settings() const {
  using M = TBatchMethodTrim;
  // Location and InverseMatch are not in the table; the two JSON methods handle them by hand.
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("characters", &M::Characters),
      ApplyToSetting("applyto", &M::ApplyTo),
      BoolSetting("casesensitive", &M::CaseSensitive),
  };
  return kSettings;
}

void TBatchMethodTrim::LoadFromStrings(const TKeyValueList& list) {
  TBatchMethod::LoadFromStrings(list);
  if (Characters.empty()) Characters = kDefaultCharacters;
}

void TBatchMethodTrim::LoadFromJSON(const json& object) {
  TBatchMethod::LoadFromJSON(object);
  // With an empty set nothing would be trimmed, or with InverseMatch every character would be.
  if (Characters.empty()) Characters = kDefaultCharacters;
  // An object without a location gives the empty text and so StartAndEnd; an unknown text throws.
  Location = static_cast<TTrimLocation>(StrToChoice(kLocations, JSONText(object, "location")));
  InverseMatch = JSONBool(object, "inversematch");
}

json TBatchMethodTrim::SaveToJSON() const {
  json object = TBatchMethod::SaveToJSON();
  object["location"] = ChoiceToStr(kLocations, static_cast<int>(Location));
  object["inversematch"] = InverseMatch;
  return object;
}

}  // namespace brix
