// The swap method: one table of separators and occurrences run in both
// stored forms (occurrences out of range, separators at the edges, items
// not at 100), plus the stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_Swap.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using Swap = testing::MethodTest;

TEST_F(Swap, SwapsAroundTheSeparator) {
  const std::vector<testing::TMethodCase> cases = {
      {R"({"separator": " - "})", {{"Artist - Title.mp3", "Title - Artist.mp3"}}},
      {R"({"separator": "_", "occurrence": 1})", {{"a_b_c", "b_c_a"}}},
      {R"({"separator": "_", "occurrence": 2})", {{"a_b_c", "c_a_b"}}},
      {R"({"separator": "_", "occurrence": 3})", {{"a_b_c", "a_b_c"}}},
      {R"({"separator": "_", "occurrence": 10})", {{"1_2_3_4_5_6_7_8_9_10_11", "11_1_2_3_4_5_6_7_8_9_10"}}},
      // An occurrence outside 1 to 10 loads as 1.
      {R"({"separator": "_", "occurrence": 0})", {{"a_b_c", "b_c_a"}}},
      {R"({"separator": "_", "occurrence": 11})", {{"a_b_c", "b_c_a"}}},
      {R"({"separator": "_", "occurrence": -2})", {{"a_b_c", "b_c_a"}}},
      {R"({"separator": "_"})", {{"a_b_c", "b_c_a"}}},
      // Separators at the edges; none found; no separator at all.
      {R"({"separator": "_"})", {{"_abc", "abc_"}, {"abc_", "_abc"}, {"abc", "abc"}}},
      {R"({})", {{"a_b", "a_b"}}},
      // Matched exactly, byte for byte, without overlaps.
      {R"({"separator": "X"})", {{"axb", "axb"}}},
      {R"({"separator": "aa", "occurrence": 2})", {{"aaaab", "baaaa"}, {"aaab", "aaab"}}},
      {R"({"separator": "\u00e9"})",
       {{"caf\xC3\xA9-th\xC3\xA9",
         "-th\xC3\xA9\xC3\xA9"
         "caf"}}},
      // The apply-to part; folders are worked on whole.
      {R"({"separator": "-", "applyto": "extension"})", {{"a.x-y", "a.y-x"}}},
      {R"({"separator": ".", "applyto": "nameandextension"})", {{"a.jpg", "jpg.a"}}},
      {R"({"separator": "."})", {{.OldName = "Holiday.2020", .NewName = "2020.Holiday", .Folder = true}}},
      // Only items at exactly 100 change.
      {R"({"separator": "_"})",
       {{.OldName = "a_b", .NewName = "a_b", .Status = 115, .StatusBefore = 115},
        {.OldName = "c_d", .NewName = "c_d", .Status = 105, .StatusBefore = 105}}},
      // Conditions (JSON only).
      {R"({"separator": "_", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})",
       {{"a_b.jpg", "b_a.jpg"}, {"a_b.png", "a_b.png"}}},
  };
  testing::ExpectMethodCases("swap", cases);
}

TEST_F(Swap, AnOccurrenceBelowOneIsSetToOneWhenApplied) {
  TRunContext run;
  TBatchMethodSwap method;
  method.Separator = "_";
  method.Occurrence = -4;
  TRenInfo item("/p/a_b_c", true);
  item.NewName = "a_b_c";
  TRenInfoList list{&item};
  method.Apply(run, list);
  EXPECT_EQ(item.NewName, "b_c_a");
  EXPECT_EQ(method.Occurrence, 1);
}

TEST_F(Swap, StoredForms) {
  TBatchMethodSwap method;
  method.LoadFromText(
      "methodname:\"swap\";separator:\" $?$59$:$ \";applyto:\"nameandextension\";occurrence:\"x\";");
  EXPECT_EQ(method.Separator, " ; ");
  EXPECT_EQ(method.ApplyTo, kApplyToNameAndExtension);
  EXPECT_EQ(method.Occurrence, 1);
  EXPECT_EQ(method.GetSummary(), "");
  EXPECT_EQ(method.GetDisplayName(), "Swap");
  method.LoadFromText("methodname:\"swap\";occurrence:\"7\";");
  EXPECT_EQ(method.Occurrence, 7);

  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"separator", ""}, {"applyto", "name"}, {"occurrence", "7"}};
  EXPECT_EQ(testing::SavedPairs(method), pairs);
  EXPECT_EQ(method.SaveToJSON(), nlohmann::json::parse(R"({"methodname": "swap", "active": true,
      "separator": "", "applyto": "name", "occurrence": 7})"));
}

}  // namespace
}  // namespace brix
