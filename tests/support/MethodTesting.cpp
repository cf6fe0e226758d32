// Rename-method test helpers; see MethodTesting.h.
#include "support/MethodTesting.h"

#include <memory>

#include "common/Regex.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod.h"
#include "methods/BatchMethodFilePersist.h"
#include "support/ExpectThrow.h"

namespace brix::testing {

// Writes the settings as key:"value"; pairs after a leading methodname pair, the form LoadFromText
// is given in ExpectMethodCases. Only values are escaped; the id and the keys go in as they are.
std::string KeyValueText(const std::string& id, const nlohmann::json& settings) {
  auto escape = [](const std::string& value) {
    std::string out;
    // The quote and the semicolon delimit pairs, so inside a value they become their character
    // codes: a;b turns into a$?$59$:$b.
    for (char c : value) out += c == '"' ? "$?$34$:$" : c == ';' ? "$?$59$:$" : std::string(1, c);
    return out;
  };
  std::string text = "methodname:\"" + id + "\";";
  for (const auto& [key, value] : settings.items()) {
    std::string v;
    if (value.is_array()) {
      for (const nlohmann::json& line : value) v += line.get<std::string>() + "\r\n";
      // Each line, the last included, ends in CR LF before the breaks are escaped; the quotes and
      // semicolons follow in escape below.
      v = TBatchMethod::EscapeLineBreaks(v);
    } else {
      // A string is taken unquoted, since dump would add JSON quotes; true becomes 1, and a number
      // keeps its JSON spelling.
      v = value.is_string()    ? value.get<std::string>()
          : value.is_boolean() ? (value.get<bool>() ? "1" : "0")
                               : value.dump();
    }
    text += key + ":\"" + escape(v) + "\";";
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> SavedPairs(const TBatchMethod& method) {
  TKeyValueList list;
  method.SaveToStrings(list);
  return list.Pairs();
}

// An empty message checks only the exception type. The method's condition stays active with the
// bad pattern afterwards.
void ExpectBadConditionRaises(TBatchMethod& method, const std::string& pattern, const std::string& message) {
  method.Condition->SetMatchType(TConditionMatchType::Regex);
  method.Condition->SetPattern(pattern);
  method.Condition->SetActive(true);
  TRenInfo item("/p/a.txt", true);
  item.NewName = "a.txt";
  TRenInfoList items{&item};
  TRunContext run;
  if (message.empty()) {
    EXPECT_THROW(method.ApplyIfActive(run, items), ERegexError);
  } else {
    EXPECT_THROW_MSG(method.ApplyIfActive(run, items), ERegexError, message);
  }
  // The exception must leave the item untouched: neither renamed nor marked with an error status.
  EXPECT_EQ(item.NewName, "a.txt");
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);
}

namespace {

// Applies the method to fresh items as the batch run hands them over, and
// checks what it leaves them with.
void ExpectItems(TBatchMethod& method, const std::vector<TItemCase>& cases, const std::string& label) {
  // This vector owns the items while list holds plain pointers to them; those stay valid as the
  // vector grows because each item is allocated on its own.
  std::vector<std::unique_ptr<TRenInfo>> items;
  TRenInfoList list;
  for (const TItemCase& c : cases) {
    items.push_back(std::make_unique<TRenInfo>("/photos/" + c.OldName, !c.Folder));
    items.back()->NewName = c.OldName;
    items.back()->ErrorCode = static_cast<TStatus>(c.StatusBefore);
    list.push_back(items.back().get());
  }
  TRunContext run;
  run.ItemCount = static_cast<std::int64_t>(list.size());
  method.ApplyIfActive(run, list);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TRenInfo& item = *items[i];
    const TItemCase& c = cases[i];
    // Items are counted from 1 in the failure text. The checks below do not stop the test, so one
    // run reports every item that differs.
    const std::string where = label + ", item " + std::to_string(i + 1) + " \"" + c.OldName + "\"";
    EXPECT_EQ(item.NewName, c.NewName) << where;
    EXPECT_EQ(StatusNumber(item.ErrorCode), c.Status) << where;
    EXPECT_EQ(item.ErrorMessage, c.Message) << where;
  }
}

}  // namespace

// Runs each case on a method loaded from JSON and, where allowed, again on a second one loaded
// from the same settings as text. Both must give the same results, and a new method each time
// keeps state from carrying over.
void ExpectMethodCases(const std::string& id, const std::vector<TMethodCase>& cases,
                       std::source_location caller) {
  // Adds the calling test's file and line to each failure, which would otherwise point only into
  // this helper.
  const ::testing::ScopedTrace trace(caller.file_name(), static_cast<int>(caller.line()), "method cases");
  for (const TMethodCase& c : cases) {
    const nlohmann::json settings = nlohmann::json::parse(c.Settings);
    std::unique_ptr<TBatchMethod> fromJson = TBatchMethodPersist::CreateMethod(id);
    fromJson->LoadFromJSON(settings);
    ExpectItems(*fromJson, c.Items, id + " from JSON " + c.Settings);
    // KeyValueText writes one flat pair per key, so cases with a condition, like those marked
    // JsonOnly, end after the JSON pass.
    if (c.JsonOnly || settings.contains("condition")) continue;

    const std::string text = KeyValueText(id, settings);
    std::unique_ptr<TBatchMethod> fromText = TBatchMethodPersist::CreateMethod(id);
    fromText->LoadFromText(text);
    ExpectItems(*fromText, c.Items, id + " from key/value text " + text);
  }
}

}  // namespace brix::testing
