// The trim method: one table of sets and locations (the JSON-only location
// and inverse match, letter case, whole characters, invalid bytes), plus the
// stored forms and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "methods/BatchMethod_Trim.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using json = nlohmann::json;

using Trim = testing::MethodTest;

TEST_F(Trim, TrimsTheSetFromThePart) {
  const std::vector<testing::TMethodCase> cases = {
      // Defaults: " .,_-" from both ends of the name; an empty set is the
      // default set.
      {R"({})", {{"--report_.pdf", "report.pdf"}, {"a b", "a b"}}},
      {R"({"characters": ""})", {{" _a b_ .txt", "a b.txt"}}},
      // A part made only of the set becomes empty.
      {R"({})", {{"__.jpg", ".jpg"}}},
      {R"({"applyto": "nameandextension"})", {{"_._", ""}}},
      {R"({"applyto": "extension"})", {{"a.__jpg__", "a.jpg"}}},
      {R"({"applyto": "name"})", {{.OldName = "_Holiday.2020_", .NewName = "Holiday.2020", .Folder = true}}},
      // Letter case: only A to Z fold, unless case-sensitive.
      {R"({"characters": "x"})", {{"XmasX", "mas"}}},
      {R"({"characters": "x", "casesensitive": true})", {{"XmasxX", "XmasxX"}, {"xXmasx", "Xmas"}}},
      {R"({"characters": "\u00e9"})",
       {{"\xC3\x89"
         "cole\xC3\xA9",
         "\xC3\x89"
         "cole"}}},
      // Whole characters: a set holding "é" removes it whole, "e" leaves it.
      {R"({"characters": "\u00e9"})",
       {{"\xC3\xA9"
         "cole",
         "cole"}}},
      {R"({"characters": "e"})", {{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}}},
      // An invalid byte is a character of its own, never in a set of valid text.
      {R"({})",
       {{"_\xFF"
         "a_",
         "\xFF"
         "a"}}},
      // Whatever the item's status.
      {R"({})", {{.OldName = "_a_", .NewName = "a", .Status = 105, .StatusBefore = 105}}},
      // Locations (JSON only).
      {R"({"location": "all", "applyto": "nameandextension"})",
       {{"big_cat-photo 2.0", "bigcatphoto20"}},
       true},
      {R"({"characters": "x", "location": "start"})", {{"Xmas x", "mas x"}}, true},
      {R"({"characters": "x", "location": "end"})", {{"Xmas x", "Xmas "}}, true},
      {R"({"characters": "x", "location": "START_AND_END"})", {{"Xmas x", "mas "}}, true},
      {R"({"characters": "\u00e9", "location": "all"})", {{"\xC3\xA9t\xC3\xA9 \xC3\xA9", "t "}}, true},
      // Inverse match (JSON only): the characters not in the set go.
      {R"({"characters": "0123456789", "location": "all", "inversematch": true, "applyto": "nameandextension"})",
       {{"IMG_2024.jpg", "2024"}},
       true},
      {R"({"characters": "abc", "inversematch": true})", {{"xxabyacxx.jpg", "abyac.jpg"}}, true},
      // Conditions (JSON only).
      {R"({"condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})",
       {{"_a_.jpg", "a.jpg"}, {"_b_.png", "_b_.png"}}},
  };
  testing::ExpectMethodCases("trim", cases);
}

TEST_F(Trim, StoredForms) {
  // The key/value form has no location or inverse match.
  TBatchMethodTrim method;
  method.LoadFromText(
      "methodname:\"trim\";characters:\"x$?$59$:$\";applyto:\"extension\";casesensitive:\"1\";location:"
      "\"all\";"
      "inversematch:\"1\";");
  EXPECT_EQ(method.Characters, "x;");
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_TRUE(method.CaseSensitive);
  EXPECT_EQ(method.Location, TTrimLocation::StartAndEnd);
  EXPECT_FALSE(method.InverseMatch);
  EXPECT_EQ(method.GetSummary(), "");
  EXPECT_EQ(method.GetDisplayName(), "Trim");

  TKeyValueList list;
  method.SaveToStrings(list);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"characters", "x;"}, {"applyto", "extension"}, {"casesensitive", "1"}};
  EXPECT_EQ(list.Pairs(), pairs);

  method.Location = TTrimLocation::End;
  method.InverseMatch = true;
  const json saved = method.SaveToJSON();
  EXPECT_EQ(saved, json::parse(R"({"methodname": "trim", "active": true, "characters": "x;",
      "location": "end", "applyto": "extension", "casesensitive": true, "inversematch": true})"));
  TBatchMethodTrim loaded;
  loaded.LoadFromJSON(saved);
  EXPECT_EQ(loaded.SaveToJSON(), saved);

  EXPECT_THROW_MSG(loaded.LoadFromJSON(json{{"location", "Middle"}}), Exception,
                   "Location not recognized (middle)");
  loaded.Location = static_cast<TTrimLocation>(9);
  EXPECT_THROW_MSG(loaded.SaveToJSON(), Exception, "Unknown Location (9)");
}

}  // namespace
}  // namespace brix
