// The reader framework; see MetaData.h.
#include "metadata/MetaData.h"

#include <algorithm>
#include <optional>

#include "common/IntegerText.h"
#include "common/StrUtils.h"
#include "common/SystemCalls.h"

namespace brix {

namespace {

std::unordered_map<std::string, TMetaKey>& Catalog() {
  static std::unordered_map<std::string, TMetaKey> catalog;
  return catalog;
}

void RegisterKey(const std::string& lowerKey, std::string_view key, TMetaKinds kinds) {
  auto [it, added] = Catalog().try_emplace(lowerKey);
  if (added) it->second.Name = std::string(key);
  it->second.Kinds = static_cast<TMetaKinds>(it->second.Kinds | kinds);
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

const std::unordered_map<std::string, TMetaKey>& MetaKeyCatalog() { return Catalog(); }
void ResetMetaKeyCatalogForTesting() { Catalog().clear(); }

// ---- TMetaDataDictionary ----

void TMetaDataDictionary::AddValue(std::string_view key, std::string value) {
  std::string lower = LowerCaseASCII(key);
  auto [it, added] = values_.try_emplace(lower, std::move(value));
  if (added) RegisterKey(it->first, key, Kinds);
}

const std::string* TMetaDataDictionary::Find(const std::string& lowerKey) const {
  auto it = values_.find(lowerKey);
  return it == values_.end() ? nullptr : &it->second;
}

void TMetaDataDictionary::Replace(const std::string& lowerKey, std::string value) {
  values_[lowerKey] = std::move(value);
}

// ---- TMetaDataList ----

void TMetaDataList::Insert(std::unique_ptr<TMetaData> reader) {
  // Appending and then sorting stably is inserting after the last reader of
  // a smaller or equal priority.
  auto at =
      std::upper_bound(readers_.begin(), readers_.end(), reader->Priority,
                       [](std::int32_t p, const std::unique_ptr<TMetaData>& r) { return p < r->Priority; });
  readers_.insert(at, std::move(reader));
}

// ---- TMetaData ----

std::string TMetaData::NormalizeKey(std::string_view key) const {
  if (const std::size_t colon = key.find(':'); colon != std::string_view::npos) key.remove_prefix(colon + 1);
  if (key == "#comment") return "";
  std::string result;
  result.reserve(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c == '-' || c == '_') continue;
    if (i == 0 || key[i - 1] == '-' || key[i - 1] == '_') {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    result += c;
  }
  return result;
}

void TMetaData::SetValue(std::string_view key, std::string_view value) {
  while (!value.empty() && IsBlankOrControl(value.back())) value.remove_suffix(1);
  if (key.empty() || value.empty()) return;
  Values.AddValue(key, std::string(value));
}

void TMetaData::SetIntValue(std::string_view key, std::int32_t value) {
  if (value == 0 || key.empty()) return;
  Values.AddValue(key, std::to_string(value));
}

void TMetaData::LoadFromStream(TStream& /*stream*/) {}

void TMetaData::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName);
  LoadFromStream(stream);
}

std::string TMetaData::LookUp(const std::string& lowerKey) const {
  if (const std::string* own = Values.Find(lowerKey)) return *own;
  for (std::size_t i = 0; i < Children.Count(); ++i) {
    std::string value = Children[i].LookUp(lowerKey);
    if (!value.empty()) return value;
  }
  return "";
}

std::string TMetaData::GetValue(std::string_view key) const { return LookUp(LowerCaseASCII(key)); }

std::int32_t TMetaData::GetIntValue(std::string_view key) const { return StrToIntDef(GetValue(key), 0); }

TDateTime TMetaData::GetDateValue(std::string_view key) const { return ParseMetaDate(GetValue(key)); }

std::string TMetaData::GetFirstValue(std::initializer_list<std::string_view> keys) const {
  for (std::string_view key : keys) {
    std::string value = GetValue(key);
    if (!value.empty()) return value;
  }
  return "";
}

std::int32_t TMetaData::GetFirstIntValue(std::initializer_list<std::string_view> keys) const {
  return StrToIntDef(GetFirstValue(keys), 0);
}

void TMetaData::SetKinds(TMetaKinds kinds) {
  Kinds = kinds;
  Values.Kinds = kinds;
  Children.Kinds = kinds;
}

namespace {

std::optional<int> Part(std::string_view text, std::size_t from, std::size_t length) {
  std::int32_t value;
  try {
    value = StrToIntStrict(text.substr(from, length));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

TDateTime TMetaData::ParseMetaDate(std::string_view text) {
  if (text.size() == 10) {
    const int year = StrToIntStrict(text.substr(0, 4));
    const int month = StrToIntStrict(text.substr(5, 2));
    const int day = StrToIntStrict(text.substr(8, 2));
    TDateTime result;
    if (!TryEncodeDateTime(year, month, day, 0, 0, 0, 0, result))
      throw EConvertError("Invalid date: \"" + std::string(text) + "\"");
    return result;
  }
  if (text.size() < 19) return 0;
  bool utc = false;
  if (text.size() >= 3 && LowerCaseASCII(text.substr(0, 3)) == "utc") {
    utc = true;
    text.remove_prefix(3);
  }
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  // After the prefix and the blanks went, the text may be too short.
  if (text.size() < 19) return 0;
  const auto year = Part(text, 0, 4), month = Part(text, 5, 2), day = Part(text, 8, 2);
  const auto hour = Part(text, 11, 2), minute = Part(text, 14, 2), second = Part(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return 0;
  TDateTime result;
  if (!TryEncodeDateTime(*year, *month, *day, *hour, *minute, *second, 0, result)) return 0;
  if (utc) {
    const std::optional<std::int64_t> offset = SystemCalls().UtcOffsetAt(SystemCalls().RealTime().Sec);
    if (offset) result += static_cast<double>(*offset) / 86400.0;
  }
  return result;
}

}  // namespace brix
