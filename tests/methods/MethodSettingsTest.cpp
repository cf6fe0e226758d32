// The settings tables of every method the factory makes: keys that cannot
// clash in either stored form, defaults that agree with a new method, and
// settings that come back unchanged through each form and from one form to
// the other. A value other than the default is chosen for every kind, so a
// setting missing from a table, or of the wrong kind, shows.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/StrUtils.h"
#include "methods/BatchMethodFilePersist.h"

namespace brix {
namespace {

using json = nlohmann::json;
using Pairs = std::vector<std::pair<std::string, std::string>>;

template <class... F>
struct TOverloaded : F... {
  using F::operator()...;
};

// A value other than the default, for each kind: in the JSON form, and as the
// key/value form stores it.
std::pair<json, std::string> SampleValue(const TMethodSetting& setting) {
  return std::visit(
      TOverloaded{
          [](const TTextSetting&) {
            return std::pair<json, std::string>("a;\"b\" <name>", "a;\"b\" <name>");
          },
          [](const TBoolSetting&) { return std::pair<json, std::string>(true, "1"); },
          [](const TIntegerSetting& s) {
            // A value every method keeps as it stands (a swap occurrence
            // outside 1 to 10 loads as 1).
            const std::int32_t value = s.Default == 7 ? 8 : 7;
            return std::pair<json, std::string>(value, std::to_string(value));
          },
          [](const TApplyToSetting&) { return std::pair<json, std::string>("extension", "extension"); },
          [](const TLinesSetting&) {
            return std::pair<json, std::string>(json::array({"a", "", "b;\"c\""}),
                                                "a$?$13$:$$?$10$:$$?$13$:$$?$10$:$b;\"c\"$?$13$:$$?$10$:$");
          },
      },
      setting.Kind);
}

class MethodSettings : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<TBatchMethod> Make() const { return TBatchMethodPersist::CreateMethod(GetParam()); }
};

// The methods whose stored forms come from their settings table (a method
// that reads and writes its settings itself has tests of its own).
class MethodSettingsTable : public MethodSettings {};

std::vector<std::string> TableMethodIds() {
  std::vector<std::string> ids;
  for (const std::string& id : TBatchMethodPersist::AvailableMethodIds())
    if (!TBatchMethodPersist::CreateMethod(id)->Settings().empty()) ids.push_back(id);
  return ids;
}

TEST_P(MethodSettingsTable, KeysAreUniqueLowerCaseAndNotShared) {
  const std::set<std::string> shared = {"methodname", "methoddescription", "description", "active",
                                        "condition"};
  std::set<std::string> seen;
  for (const TMethodSetting& setting : Make()->Settings()) {
    const std::string key(setting.Key);
    EXPECT_FALSE(key.empty());
    // The key/value form looks keys up without regard to case.
    EXPECT_EQ(key, LowerCaseASCII(key));
    EXPECT_TRUE(seen.insert(key).second) << "duplicate key " << key;
    EXPECT_EQ(shared.count(key), 0u) << key << " is a shared key";
  }
  EXPECT_FALSE(seen.empty());
}

TEST_P(MethodSettings, LoadingNothingGivesANewMethodsDefaults) {
  const json fresh = Make()->SaveToJSON();
  std::unique_ptr<TBatchMethod> fromJson = Make();
  fromJson->LoadFromJSON(json::object());
  EXPECT_EQ(fromJson->SaveToJSON(), fresh);
  std::unique_ptr<TBatchMethod> fromText = Make();
  fromText->LoadFromText("methodname:\"" + GetParam() + "\";");
  EXPECT_EQ(fromText->SaveToJSON(), fresh);
}

// The table methods whose two forms hold the same settings.
class SameInBothForms : public MethodSettings {};

TEST_P(SameInBothForms, BothFormsComeBackUnchanged) {
  json stored = {{"methodname", GetParam()},
                 {"description", "d"},
                 {"active", false},
                 {"condition",
                  {{"active", true},
                   {"pattern", "x"},
                   {"field", "newext"},
                   {"match", "endswith"},
                   {"notmatching", true}}}};
  TKeyValueList pairs;
  for (const TMethodSetting& setting : Make()->Settings()) {
    auto [jsonValue, text] = SampleValue(setting);
    stored[std::string(setting.Key)] = jsonValue;
    pairs.Set(std::string(setting.Key), text);
  }

  // JSON -> method -> JSON.
  std::unique_ptr<TBatchMethod> fromJson = Make();
  fromJson->LoadFromJSON(stored);
  EXPECT_EQ(fromJson->SaveToJSON(), stored);

  // Key/value -> method -> key/value, keys in table order.
  std::unique_ptr<TBatchMethod> fromText = Make();
  fromText->LoadFromStrings(pairs);
  TKeyValueList saved;
  fromText->SaveToStrings(saved);
  EXPECT_EQ(saved.Pairs(), pairs.Pairs());

  // The two forms hold the same settings.
  TKeyValueList fromJsonPairs;
  fromJson->SaveToStrings(fromJsonPairs);
  EXPECT_EQ(fromJsonPairs.Pairs(), pairs.Pairs());
  json expected = stored;
  expected.erase("description");
  expected.erase("condition");
  expected["active"] = true;
  EXPECT_EQ(fromText->SaveToJSON(), expected);
}

std::string IdName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// Methods whose forms differ by design: the new-case type and location come
// from one older key in the key/value form, the list is one string in JSON,
// trim's location and inverse match exist only in JSON, and the key/value
// form has one renumber number for two. Their own tests cover both forms.
std::vector<std::string> IdsWithTheSameForms() {
  std::vector<std::string> ids;
  for (const std::string& id : TableMethodIds())
    if (id != "newcase" && id != "list" && id != "trim" && id != "renumber") ids.push_back(id);
  return ids;
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, MethodSettings,
                         ::testing::ValuesIn(TBatchMethodPersist::AvailableMethodIds()), IdName);
INSTANTIATE_TEST_SUITE_P(EveryMethod, SameInBothForms, ::testing::ValuesIn(IdsWithTheSameForms()), IdName);
INSTANTIATE_TEST_SUITE_P(EveryMethod, MethodSettingsTable, ::testing::ValuesIn(TableMethodIds()), IdName);

}  // namespace
}  // namespace brix
