// Helpers for the rename-method tests: the key/value text that stores the
// same settings as a JSON object, and the runner of a table of method cases
// (settings, items before, items after) in both stored forms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace brix {
class TBatchMethod;
}  // namespace brix

namespace brix::testing {

// The key/value text of a method whose settings are the JSON members:
// strings as they stand, Booleans "1"/"0", numbers in decimal, and an array
// as its lines, each followed by CR LF, with the breaks escaped.
std::string KeyValueText(const std::string& id, const nlohmann::json& settings);

// One item of a method case: the item "/photos/<OldName>" (a folder when
// asked) whose new name starts as its old name, with its status before the
// method; and the new name, status and message the method leaves it with.
struct TItemCase {
  std::string OldName;
  std::string NewName;
  std::int32_t Status = 100;
  std::string Message{};
  bool Folder = false;
  std::int32_t StatusBefore = 100;
};

// The method's settings as a JSON object text, and the items of one run.
// JsonOnly: the key/value form cannot hold these settings.
struct TMethodCase {
  std::string Settings;
  std::vector<TItemCase> Items;
  bool JsonOnly = false;
};

// For every case: the method made by id and loaded from the JSON settings,
// then (unless the case is JSON only, or its settings hold a condition,
// which the key/value form cannot store) loaded from the same settings as a key/value text; each is
// applied once to the case's items, from a fresh program state, and every
// item's new name, status and message is checked. A failure names the
// method, the form, the settings and the item, and traces back to the caller.
void ExpectMethodCases(const std::string& id, const std::vector<TMethodCase>& cases,
                       std::source_location caller = std::source_location::current());

// The key/value pairs the method saves, in their order.
std::vector<std::pair<std::string, std::string>> SavedPairs(const TBatchMethod& method);

// Gives the method an active condition whose regular expression does not
// compile and applies it to the item "a.txt": the expression's ERegexError
// (with that message, when one is given) reaches the caller, and the item
// keeps its name and status.
void ExpectBadConditionRaises(TBatchMethod& method, const std::string& pattern,
                              const std::string& message = "");

// The fixture of the method tests (every test starts from a fresh program
// state, see TestMain.cpp).
class MethodTest : public ::testing::Test {};

}  // namespace brix::testing
