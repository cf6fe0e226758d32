// The renumber method: one table of settings run in both stored forms
// (absolute sequences and their automatic width, relative changes, signs,
// widths), plus the stored forms, the cap on a manual width, and the numbers
// beyond 64 bits that end the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/IntegerText.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_Renumber.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using json = nlohmann::json;

using Renumber = testing::MethodTest;

// Items "<prefix><n>.jpg" for n from 1 to count, each renamed to
// "<prefix><numbers[n-1]>.jpg".
std::vector<testing::TItemCase> Sequence(const std::string& prefix, const std::vector<std::string>& numbers) {
  std::vector<testing::TItemCase> items;
  for (std::size_t n = 0; n < numbers.size(); ++n)
    items.push_back({prefix + std::to_string(n + 1) + ".jpg", prefix + numbers[n] + ".jpg"});
  return items;
}

TEST_F(Renumber, RewritesTheChosenNumber) {
  // Twelve items whose first four the condition skips: the fifth still
  // gets 05.
  std::vector<testing::TItemCase> skipped;
  for (int n = 1; n <= 12; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    if (n <= 4)
      skipped.push_back({"a" + std::to_string(n) + ".png", "a" + std::to_string(n) + ".png"});
    else
      skipped.push_back({"b0.jpg", "b" + number + ".jpg"});
  }

  // In the relative rows "newnumber" and "numberdifference" are equal, as
  // the key/value form's one number fills both.
  const std::vector<testing::TMethodCase> cases = {
      // Absolute: the automatic width is that of count - skip + new number.
      {R"({})", Sequence("img", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"})},
      {R"({"skip": 2})", Sequence("x", {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19"})},
      {R"({"newnumber": 98})", Sequence("x", {"098", "099", "100"})},
      {R"({"zeropad": "manual", "numberlength": 4})", Sequence("x", {"0001"})},
      {R"({"zeropad": "manual", "numberlength": 0})", Sequence("x", {"1", "2"})},
      {R"({"zeropad": "manual", "numberlength": -3})", Sequence("x", {"1", "2"})},
      {R"({"zeropad": "no", "newnumber": 9})", Sequence("x", {"09", "10"})},
      {R"({"change": "sideways", "zeropad": "sideways", "newnumber": 7})", Sequence("x", {"7"})},
      // The "-" stands before the zeros.
      {R"({"newnumber": -5, "zeropad": "manual", "numberlength": 3})", Sequence("x", {"-005", "-004"})},
      // i counts every item of the list, also those the condition skips.
      {R"({"condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})", skipped},
      // Relative: read by value (leading zeros are fine), the width of the
      // digits found, growing when needed.
      {R"({"change": "relative", "newnumber": 1, "numberdifference": 1})",
       {{"track 09", "track 10"}, {"track 9", "track 10"}, {"track 007", "track 008"}, {"track", "track"}}},
      {R"({"change": "Relative", "newnumber": 10, "numberdifference": 10})", {{"a5b7", "a15b7"}}},
      {R"({"change": "relative", "newnumber": -5, "numberdifference": -5})", {{"photo 3", "photo -2"}}},
      {R"({"change": "relative", "newnumber": 1, "numberdifference": 1})",
       {{"a0000000000000000000012", "a0000000000000000000013"}}},
      {R"({"change": "relative", "newnumber": 1, "numberdifference": 1, "zeropad": "no"})", {{"007", "008"}}},
      {R"({"change": "relative", "newnumber": 1, "numberdifference": 1, "zeropad": "manual", "numberlength": 0})",
       {{"007", "8"}}},
      // Negative numbers: a "-" right before the digits is the number's.
      {R"({"change": "relative", "newnumber": 1, "numberdifference": 1, "negativenumbers": true, "numberposition": 2})",
       {{"2024-05-06", "2024-04-06"}}},
      {R"({"change": "relative", "newnumber": 1, "numberdifference": 1, "numberposition": 2})",
       {{"2024-05-06", "2024-06-06"}}},
      // The lowest 64-bit value is written from its decimal text.
      {R"({"change": "relative", "newnumber": -1, "numberdifference": -1, "negativenumbers": true})",
       {{"x-9223372036854775807", "x-9223372036854775808"}}},
      // Which number: a position past the last number, or below 1, changes
      // nothing; only ASCII digits are numbers.
      {R"({"numberposition": 3})", {{"a1b2", "a1b2"}}},
      {R"({"numberposition": 0})", {{"a1b2", "a1b2"}}},
      {R"({"numberposition": 2, "newnumber": 7})", {{"a1b2", "a1b7"}}},
      {R"({"newnumber": 5})", {{"\xD9\xA3-1", "\xD9\xA3-5"}}},
      // The apply-to part, whatever the item's status.
      {R"({"applyto": "extension", "newnumber": 4})", {{"photo.mp3", "photo.mp4"}}},
      {R"({"applyto": "nameandextension", "numberposition": 2, "newnumber": 4})",
       {{.OldName = "a1.mp3", .NewName = "a1.mp4", .Status = 105, .StatusBefore = 105}}},
      {R"({"newnumber": 4})", {{.OldName = "Holiday.2020", .NewName = "Holiday.4", .Folder = true}}},
  };
  testing::ExpectMethodCases("renumber", cases);
}

TEST_F(Renumber, ManualWidthIsCappedAt256) {
  TRunContext run;
  TBatchMethodRenumber method;
  method.ZeroPad = TRenumberZeroPad::Manual;
  method.NumberLength = 2000000000;
  TRenInfo item("/p/a1", true);
  item.NewName = "a1";
  TRenInfoList list{&item};
  method.Apply(run, list);
  EXPECT_EQ(item.NewName, "a" + std::string(255, '0') + "1");
}

TEST_F(Renumber, NumbersBeyond64BitsEndTheRun) {
  TRunContext run;
  TBatchMethodRenumber method;
  method.Change = TRenumberChange::Relative;
  TRenInfo item("/p/a99999999999999999999", true);
  item.NewName = "a99999999999999999999";
  TRenInfoList list{&item};
  EXPECT_THROW_MSG(method.Apply(run, list), EConvertError, "\"99999999999999999999\" is an invalid integer");
  item.NewName = "a9223372036854775807";
  EXPECT_THROW_MSG(method.Apply(run, list), EConvertError, "Integer overflow");
  method.NegativeNumbers = true;
  method.NumberDifference = -1;
  item.NewName = "a-9223372036854775808";
  EXPECT_THROW_MSG(method.Apply(run, list), EConvertError, "Integer overflow");
  EXPECT_EQ(item.NewName, "a-9223372036854775808");
}

TEST_F(Renumber, StoredForms) {
  // The key/value form's "newnumber" fills both numbers.
  TBatchMethodRenumber method;
  method.LoadFromText(
      "methodname:\"renumber\";numberposition:\"2\";change:\"relative\";newnumber:\"10\";skip:\"3\";"
      "zeropad:\"NO\";numberlength:\"x\";negativenumbers:\"1\";applyto:\"extension\";");
  EXPECT_EQ(method.NumberPosition, 2);
  EXPECT_EQ(method.Change, TRenumberChange::Relative);
  EXPECT_EQ(method.NewNumber, 10);
  EXPECT_EQ(method.NumberDifference, 10);
  EXPECT_EQ(method.Skip, 3);
  EXPECT_EQ(method.ZeroPad, TRenumberZeroPad::No);
  EXPECT_EQ(method.NumberLength, 3);
  EXPECT_TRUE(method.NegativeNumbers);
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_EQ(method.GetSummary(), "");
  EXPECT_EQ(method.GetDisplayName(), "Renumber");

  // It writes the number the change kind uses.
  method.NewNumber = 4;
  TKeyValueList list;
  method.SaveToStrings(list);
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"numberposition", "2"}, {"change", "relative"}, {"newnumber", "10"},      {"skip", "3"},
      {"zeropad", "no"},       {"numberlength", "3"},  {"applyto", "extension"}, {"negativenumbers", "1"}};
  EXPECT_EQ(list.Pairs(), pairs);
  method.Change = TRenumberChange::Absolute;
  method.SaveToStrings(list);
  EXPECT_EQ(list.Value("newnumber"), "4");

  const json saved = method.SaveToJSON();
  EXPECT_EQ(saved, json::parse(R"({"methodname": "renumber", "active": true, "numberposition": 2,
      "change": "absolute", "newnumber": 4, "numberdifference": 10, "skip": 3, "zeropad": "no",
      "numberlength": 3, "applyto": "extension", "negativenumbers": true})"));
  TBatchMethodRenumber loaded;
  loaded.LoadFromJSON(saved);
  EXPECT_EQ(loaded.SaveToJSON(), saved);
}

}  // namespace
}  // namespace brix
