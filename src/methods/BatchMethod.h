// The base of every rename method and of the output-folder method: a
// description, an active flag and a condition, the virtual operations every
// method implements, and both stored forms of a method's settings (JSON
// objects and the older key/value text), read and written from the table of
// settings each method declares once.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "methods/BatchMethodCondition.h"

namespace brix {

class TRenInfo;
class TRunContext;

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

class TBatchMethod;

// One setting of a method: its key (the same in both stored forms) and the
// member that holds it, wrapped in its kind. The kind decides how the value
// is read and written:
//   text      key/value as it stands; JSON string, else "".
//   Boolean   key/value true only for "1", written "1"/"0"; JSON true/false,
//             else false.
//   integer   key/value through StrToIntDef, written in decimal; JSON a whole
//             number in the signed 32-bit range (JSONInt); else the default.
//   apply-to  the texts of StrToApplyTo and ApplyToToStr in both forms.
//   lines     key/value the lines each followed by CR LF, line breaks
//             escaped; JSON an array of strings (absent: empty; another
//             type throws EInvalidCast).
// Members are held as members of TBatchMethod so one table type serves every
// method; build entries with the *Setting helpers below, which take the
// method's own member pointers.
struct TTextSetting {
  std::string TBatchMethod::*Member;
};
struct TBoolSetting {
  bool TBatchMethod::*Member;
};
struct TIntegerSetting {
  std::int32_t TBatchMethod::*Member;
  std::int32_t Default;
};
struct TApplyToSetting {
  TApplyTo TBatchMethod::*Member;
};
struct TLinesSetting {
  std::vector<std::string> TBatchMethod::*Member;
};

struct TMethodSetting {
  std::string_view Key;
  std::variant<TTextSetting, TBoolSetting, TIntegerSetting, TApplyToSetting, TLinesSetting> Kind;
};
using TMethodSettings = std::span<const TMethodSetting>;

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
  // Changes the items' new names, folders or dates, expanding its tags for
  // the run.
  virtual void Apply(TRunContext& run, TRenInfoList& items) = 0;
  virtual std::string GetMethodName() const = 0;
  virtual std::string GetSummary() const = 0;

  // The method's own settings in key order: the four operations below read
  // and write exactly these, in this order. None by default.
  virtual TMethodSettings Settings() const { return {}; }
  // The method's own keys of the key/value form.
  virtual void LoadFromStrings(const TKeyValueList& list);
  virtual void SaveToStrings(TKeyValueList& list) const;
  // The shared keys, then the method's own.
  virtual void LoadFromJSON(const nlohmann::json& object);
  virtual nlohmann::json SaveToJSON() const;

  // Called by the base class at the end of either form's loading of the
  // method's own settings (LoadFromStrings, LoadFromJSON): puts right what both forms may leave
  // empty or out of range. Nothing by default.
  virtual void SettingsLoaded() {}

  // Calls Apply when the list is not empty and the method is active.
  void ApplyIfActive(TRunContext& run, TRenInfoList& items);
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
  // A list's text: every line followed by CR LF.
  static std::string ListText(const std::vector<std::string>& lines);
  // Splits at CR LF, CR or LF; a final line break adds no empty line.
  static std::vector<std::string> TextToList(const std::string& text);
  // Null (absent) leaves the list empty.
  static void JSONArrayToStrings(const nlohmann::json* array, std::vector<std::string>& list);
  static nlohmann::json StringsToJSONArray(const std::vector<std::string>& list);
};

using TBatchMethodList = std::vector<std::unique_ptr<TBatchMethod>>;

// Entries of a method's settings table, from the method's own members:
//   static constexpr TMethodSetting kSettings[] = {
//       TextSetting("mask", &TBatchMethodNewName::Mask), ...};
// The member is named relative to the base, which is sound because a table
// is only ever applied to the object whose Settings() returned it.
template <class M, class T>
constexpr T TBatchMethod::*AsMethodMember(T M::*member) {
  static_assert(std::is_base_of_v<TBatchMethod, M>, "a setting must be a member of a method");
  return static_cast<T TBatchMethod::*>(member);
}
template <class M>
constexpr TMethodSetting TextSetting(std::string_view key, std::string M::*member) {
  return {key, TTextSetting{AsMethodMember(member)}};
}
template <class M>
constexpr TMethodSetting BoolSetting(std::string_view key, bool M::*member) {
  return {key, TBoolSetting{AsMethodMember(member)}};
}
template <class M>
constexpr TMethodSetting IntegerSetting(std::string_view key, std::int32_t M::*member,
                                        std::int32_t fallback) {
  return {key, TIntegerSetting{AsMethodMember(member), fallback}};
}
template <class M>
constexpr TMethodSetting ApplyToSetting(std::string_view key, TApplyTo M::*member) {
  return {key, TApplyToSetting{AsMethodMember(member)}};
}
template <class M>
constexpr TMethodSetting LinesSetting(std::string_view key, std::vector<std::string> M::*member) {
  return {key, TLinesSetting{AsMethodMember(member)}};
}

// Fills the list with the name=value pairs of a key/value text:
// name:"value"; pairs, with "$?$34$:$" and "$?$59$:$" standing for a double
// quote and a semicolon inside values. Never fails.
void DecodeKeyValueText(TKeyValueList& list, const std::string& text);

}  // namespace brix
