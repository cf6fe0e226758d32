// The base of every rename method and of the output-folder method: a
// description, an active flag and a condition, the virtual operations every
// method implements, and the shared parts of the two stored forms of a
// method's settings (JSON objects and the older key/value text).
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/BatchMethodCondition.h"

namespace brix {

class TRenInfo;

// Ordered name=value pairs of a decoded key/value text. Names compare without
// regard to ASCII case; setting a name that is already there replaces it.
class TKeyValueList {
 public:
  std::string Value(const std::string& name) const;  // "" when absent
  bool Has(const std::string& name) const;
  void Set(const std::string& name, const std::string& value);
  void Clear() {
    pairs_.clear();
    index_.clear();
  }
  std::size_t Count() const { return pairs_.size(); }
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  // Lower-cased name -> position in pairs_, so a long text decodes in linear time.
  std::unordered_map<std::string, std::size_t> index_;
};

// The part of an item's new name that a rename method changes.
using TApplyTo = std::uint8_t;
inline constexpr TApplyTo kApplyToName = 0;
inline constexpr TApplyTo kApplyToExtension = 1;
inline constexpr TApplyTo kApplyToNameAndExtension = 2;

using TRenInfoList = std::vector<TRenInfo*>;

class TBatchMethod {
 public:
  TBatchMethod();
  virtual ~TBatchMethod();
  TBatchMethod(const TBatchMethod&) = delete;
  TBatchMethod& operator=(const TBatchMethod&) = delete;

  std::string Description;
  bool Active = true;
  std::unique_ptr<TBatchMethodCondition> Condition;

  virtual std::string GetDisplayName() const = 0;
  // Changes the items' new names, folders or dates.
  virtual void Apply(TRenInfoList& items, bool testMode) = 0;
  virtual void LoadFromStrings(const TKeyValueList& list) = 0;
  virtual void SaveToStrings(TKeyValueList& list) const = 0;
  virtual std::string GetMethodName() const = 0;
  virtual std::string GetSummary() const = 0;
  // Reads the shared keys; methods override it, call it first, then read
  // their own keys.
  virtual void LoadFromJSON(const nlohmann::json& object);
  // The shared keys; methods override it and add their own keys.
  virtual nlohmann::json SaveToJSON() const;

  // Calls Apply when the list is not empty and the method is active.
  void ApplyIfActive(TRenInfoList& items, bool testMode);
  // Reads one key/value text: the shared keys, then LoadFromStrings.
  void LoadFromText(const std::string& text);

  // "name", "extension", "nameandextension"; another value throws
  // "Unknown ApplyTo (%d)".
  static std::string ApplyToToStr(int value);
  // Lower-cased first; "" is name; another text throws
  // "ApplyTo not recognized (%s)".
  static TApplyTo StrToApplyTo(const std::string& text);
  static std::string EscapeLineBreaks(const std::string& text);
  static std::string UnescapeLineBreaks(const std::string& text);
  // Null (absent) leaves the list empty.
  static void JSONArrayToStrings(const nlohmann::json* array, std::vector<std::string>& list);
  static nlohmann::json StringsToJSONArray(const std::vector<std::string>& list);
};

using TBatchMethodList = std::vector<std::unique_ptr<TBatchMethod>>;

// Fills the list with the name=value pairs of a key/value text:
// name:"value"; pairs, with "$?$34$:$" and "$?$59$:$" standing for a double
// quote and a semicolon inside values. Never fails.
void DecodeKeyValueText(TKeyValueList& list, const std::string& text);

}  // namespace brix
