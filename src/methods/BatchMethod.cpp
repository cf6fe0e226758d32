// The shared part of every method: activation, both stored forms (the shared
// keys and the method's settings table), the apply-to texts, the line-break
// escapes, and the decoder of the key/value text. The decoder and the escapes
// run in linear time, since a method text can carry long values.
#include "methods/BatchMethod.h"

#include <cstdio>
#include <string_view>

#include "common/Exceptions.h"
#include "common/IntegerText.h"
#include "common/JsonValues.h"
#include "common/StrUtils.h"
#include "common/Unicode.h"

namespace brix {

namespace {

using json = nlohmann::json;

constexpr std::string_view kEscapedQuote = "$?$34$:$";
constexpr std::string_view kEscapedSemicolon = "$?$59$:$";
constexpr std::string_view kEscapedCR = "$?$13$:$";
constexpr std::string_view kEscapedLF = "$?$10$:$";

// Every occurrence of from, left to right and without overlaps, in one pass.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    result.append(text, pos, hit - pos);
    result.append(to);
    pos = hit + from.size();
  }
  result.append(text, pos, std::string_view::npos);
  return result;
}

// One lambda per setting kind for std::visit.
template <class... F>
struct TOverloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 14).
template <class... F>
TOverloaded(F...) -> TOverloaded<F...>;

}  // namespace

// ---------------------------------------------------------------------------
// TKeyValueList

std::string TKeyValueList::Value(const std::string& name) const {
  const auto it = index_.find(LowerCaseASCII(name));
  return it == index_.end() ? std::string() : pairs_[it->second].second;
}

bool TKeyValueList::Has(const std::string& name) const { return index_.count(LowerCaseASCII(name)) != 0; }

void TKeyValueList::Set(const std::string& name, const std::string& value) {
  const auto [it, added] = index_.try_emplace(LowerCaseASCII(name), pairs_.size());
  if (added)
    pairs_.emplace_back(name, value);
  else
    pairs_[it->second] = {name, value};
}

// ---------------------------------------------------------------------------
// Decoder

namespace {

// Positions are 0-based byte offsets; text.find with a start at or past the
// end finds nothing, so no position can run past the text.
void DecodeKeyValueString(TKeyValueList& list, std::string_view text) {
  constexpr std::string_view kOpener = ":\"";
  constexpr std::string_view kCloser = "\";";
  constexpr std::size_t npos = std::string_view::npos;
  list.Clear();
  const std::size_t length = text.size();
  if (length <= 4) return;
  // The last closer search: the starts of the searches only grow, so a closer
  // found at or after a later start is still the first one, and none found
  // stays none. This keeps a text full of openers without closers linear.
  std::size_t closerFrom = 0;
  std::size_t closerAt = text.find(kCloser, 0);
  std::size_t p = 0;
  bool more = true;
  while (more) {
    while (p + 1 < length && text[p] == ' ') ++p;
    std::size_t e = text.find(kOpener, p);
    if (e != npos && e > p) {
      const std::string_view name = text.substr(p, e - p);
      const std::size_t valueStart = e + 2;
      if (valueStart < closerFrom || (closerAt != npos && closerAt < valueStart)) {
        closerFrom = valueStart;
        closerAt = text.find(kCloser, valueStart);
      }
      if (closerAt != npos) {
        std::string value(text.substr(valueStart, closerAt - valueStart));
        if (!value.empty()) {
          value = ReplaceAll(value, kEscapedQuote, "\"");
          value = ReplaceAll(value, kEscapedSemicolon, ";");
          list.Set(std::string(name), value);
        }
        p = closerAt;
      } else {
        p = e;  // no closer: the pair is dropped
      }
      // An opener at the second byte (a one-byte first name) ends decoding
      // after that pair, as does an empty name or no opener at all.
      more = e >= 2;
    } else {
      more = false;
    }
    p += 2;
  }
}

}  // namespace

void DecodeKeyValueText(TKeyValueList& list, const std::string& text) { DecodeKeyValueString(list, text); }

// ---------------------------------------------------------------------------
// TBatchMethod

TBatchMethod::TBatchMethod() : Condition(std::make_unique<TBatchMethodCondition>()) {}

TBatchMethod::~TBatchMethod() = default;

void TBatchMethod::ApplyIfActive(TRunContext& run, TRenInfoList& items) {
  if (!items.empty() && Active) Apply(run, items);
}

void TBatchMethod::LoadFromText(const std::string& text) {
  TKeyValueList list;
  DecodeKeyValueText(list, text);
  Description = list.Value("methoddescription");
  const std::string active = list.Value("active");
  Active = active.empty() || active == "1";
  LoadFromStrings(list);
}

void TBatchMethod::LoadFromStrings(const TKeyValueList& list) {
  for (const TMethodSetting& setting : Settings()) {
    const std::string value = list.Value(std::string(setting.Key));
    std::visit(TOverloaded{
                   [&](const TTextSetting& s) { this->*s.Member = value; },
                   [&](const TBoolSetting& s) { this->*s.Member = value == "1"; },
                   [&](const TIntegerSetting& s) { this->*s.Member = StrToIntDef(value, s.Default); },
                   [&](const TApplyToSetting& s) { this->*s.Member = StrToApplyTo(value); },
                   [&](const TLinesSetting& s) { this->*s.Member = TextToList(UnescapeLineBreaks(value)); },
               },
               setting.Kind);
  }
  SettingsLoaded();
}

void TBatchMethod::SaveToStrings(TKeyValueList& list) const {
  for (const TMethodSetting& setting : Settings()) {
    const std::string value =
        std::visit(TOverloaded{
                       [&](const TTextSetting& s) { return this->*s.Member; },
                       [&](const TBoolSetting& s) { return std::string(this->*s.Member ? "1" : "0"); },
                       [&](const TIntegerSetting& s) { return std::to_string(this->*s.Member); },
                       [&](const TApplyToSetting& s) { return ApplyToToStr(this->*s.Member); },
                       [&](const TLinesSetting& s) { return EscapeLineBreaks(ListText(this->*s.Member)); },
                   },
                   setting.Kind);
    list.Set(std::string(setting.Key), value);
  }
}

void TBatchMethod::LoadFromJSON(const json& object) {
  Description = JSONText(object, "description");
  Active = JSONBool(object, "active", true);
  const json* condition = JSONMember(object, "condition");
  if (condition != nullptr && condition->is_object()) Condition->LoadFromJSON(*condition);

  for (const TMethodSetting& setting : Settings()) {
    const std::string_view key = setting.Key;
    std::visit(
        TOverloaded{
            [&](const TTextSetting& s) { this->*s.Member = JSONText(object, key); },
            [&](const TBoolSetting& s) { this->*s.Member = JSONBool(object, key); },
            [&](const TIntegerSetting& s) { this->*s.Member = JSONInt(object, key, s.Default); },
            [&](const TApplyToSetting& s) { this->*s.Member = StrToApplyTo(JSONText(object, key)); },
            [&](const TLinesSetting& s) { JSONArrayToStrings(JSONMember(object, key), this->*s.Member); },
        },
        setting.Kind);
  }
  SettingsLoaded();
}

json TBatchMethod::SaveToJSON() const {
  json object = json::object();
  object["methodname"] = GetMethodName();
  if (!Description.empty()) object["description"] = Description;
  object["active"] = Active;
  if (Condition->Active()) object["condition"] = Condition->SaveToJSON();

  for (const TMethodSetting& setting : Settings()) {
    object[std::string(setting.Key)] =
        std::visit(TOverloaded{
                       [&](const TTextSetting& s) { return json(this->*s.Member); },
                       [&](const TBoolSetting& s) { return json(this->*s.Member); },
                       [&](const TIntegerSetting& s) { return json(this->*s.Member); },
                       [&](const TApplyToSetting& s) { return json(ApplyToToStr(this->*s.Member)); },
                       [&](const TLinesSetting& s) { return StringsToJSONArray(this->*s.Member); },
                   },
                   setting.Kind);
  }
  return object;
}

std::string TBatchMethod::ApplyToToStr(int value) {
  switch (value) {
    case kApplyToName: return "name";
    case kApplyToExtension: return "extension";
    case kApplyToNameAndExtension: return "nameandextension";
    default: break;
  }
  char message[64];
  std::snprintf(message, sizeof message, "Unknown ApplyTo (%d)", value);
  throw Exception(message);
}

TApplyTo TBatchMethod::StrToApplyTo(const std::string& text) {
  const std::string lower = LowerCaseASCII(text);
  if (lower.empty() || lower == "name") return kApplyToName;
  if (lower == "extension") return kApplyToExtension;
  if (lower == "nameandextension") return kApplyToNameAndExtension;
  throw Exception("ApplyTo not recognized (" + lower + ")");
}

std::string TBatchMethod::EscapeLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\r')
      result.append(kEscapedCR);
    else if (c == '\n')
      result.append(kEscapedLF);
    else
      result.push_back(c);
  }
  return result;
}

std::string TBatchMethod::UnescapeLineBreaks(const std::string& text) {
  return ReplaceAll(ReplaceAll(text, kEscapedCR, "\r"), kEscapedLF, "\n");
}

std::string TBatchMethod::ListText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> TBatchMethod::TextToList(const std::string& text) { return SplitLines(text); }

void TBatchMethod::JSONArrayToStrings(const json* array, std::vector<std::string>& list) {
  brix::JSONArrayToStrings(array, list);
}

json TBatchMethod::StringsToJSONArray(const std::vector<std::string>& list) {
  json array = json::array();
  for (const std::string& line : list) array.push_back(line);
  return array;
}

}  // namespace brix
