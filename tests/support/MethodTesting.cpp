// Rename-method test helpers; see MethodTesting.h.
#include "support/MethodTesting.h"

#include "engine/RenInfo.h"
#include "methods/BatchMethodFilePersist.h"
#include "support/TestEnv.h"

namespace brix::testing {

std::string KeyValueText(const std::string& id, const nlohmann::json& settings) {
  auto escape = [](const std::string& value) {
    std::string out;
    for (char c : value) out += c == '"' ? "$?$34$:$" : c == ';' ? "$?$59$:$" : std::string(1, c);
    return out;
  };
  std::string text = "methodname:\"" + id + "\";";
  for (const auto& [key, value] : settings.items()) {
    std::string v;
    if (value.is_array()) {
      for (const nlohmann::json& line : value) v += line.get<std::string>() + "\r\n";
      v = TBatchMethod::EscapeLineBreaks(v);
    } else {
      v = value.is_string()    ? value.get<std::string>()
          : value.is_boolean() ? (value.get<bool>() ? "1" : "0")
                               : value.dump();
    }
    text += key + ":\"" + escape(v) + "\";";
  }
  return text;
}

std::vector<std::unique_ptr<TBatchMethod>> MethodsFromBothForms(const std::string& id,
                                                                const std::string& otherName,
                                                                const nlohmann::json& settings) {
  std::vector<std::unique_ptr<TBatchMethod>> methods;
  methods.push_back(TBatchMethodPersist::CreateMethod(id));
  methods.back()->LoadFromJSON(settings);
  if (!settings.contains("condition")) {
    methods.push_back(TBatchMethodPersist::CreateMethod(otherName));
    methods.back()->LoadFromText(KeyValueText(id, settings));
  }
  return methods;
}

TOutcome ApplyToOne(TBatchMethod& method, const std::string& oldName, bool folder) {
  TRenInfo item("/photos/" + oldName, !folder);
  item.NewName = oldName;
  TRenInfoList items{&item};
  method.ApplyIfActive(items, false);
  return {item.NewName, item.ErrorCode, item.ErrorMessage};
}

void MethodTest::SetUp() { ResetProgramState(); }
void MethodTest::TearDown() { ResetProgramState(); }

}  // namespace brix::testing
