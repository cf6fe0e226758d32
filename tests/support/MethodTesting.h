// Helpers for the rename-method tests: the key/value text that stores the
// same settings as a JSON object, a method loaded from both stored forms,
// and one application of a method to one item.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/BatchMethod.h"
#include "engine/ItemStatus.h"

namespace brix::testing {

// The key/value text of a method whose settings are the JSON members:
// strings as they stand, Booleans "1"/"0", numbers in decimal, and an array
// as its lines, each followed by CR LF, with the breaks escaped.
std::string KeyValueText(const std::string& id, const nlohmann::json& settings);

// The method made by id and loaded from the JSON settings, then (unless the
// settings hold a condition, which the key/value form cannot store) the
// same method made by its other name and loaded from the key/value text.
std::vector<std::unique_ptr<TBatchMethod>> MethodsFromBothForms(const std::string& id,
                                                                const std::string& otherName,
                                                                const nlohmann::json& settings);

struct TOutcome {
  std::string NewName;
  TStatus Status = TStatus::Ok;
  std::string Message;
};

// Applies the method to one item "/photos/<oldName>" (a folder when asked)
// whose new name is its old name.
TOutcome ApplyToOne(TBatchMethod& method, const std::string& oldName, bool folder = false);

// A fixture that starts and ends every test from a fresh program state.
class MethodTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace brix::testing
