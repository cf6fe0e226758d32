// The list method: one table of lists run in both stored forms (more items
// than lines and the reverse, statuses replaced by each line's tag check,
// the apply-to parts, tags per item, the line breaks), plus the stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "methods/BatchMethod_NameList.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using List = testing::MethodTest;

TEST_F(List, GivesEachItemItsLine) {
  const std::vector<testing::TMethodCase> cases = {
      // Fewer lines than items: the later items keep their names and
      // statuses. An item that failed earlier is OK again with a valid line.
      {R"({"newnames": "one\r\ntwo\r\nthree\r\n"})",
       {{"a.jpg", "one.jpg"},
        {.OldName = "b.jpg", .NewName = "two.jpg", .StatusBefore = 105},
        {"c.png", "three.png"},
        {.OldName = "d.jpg", .NewName = "d.jpg", .Status = 105, .StatusBefore = 105},
        {"e.jpg", "e.jpg"}}},
      // More lines than items: the extra lines are ignored.
      {R"({"newnames": "one\ntwo\nthree"})", {{"a.jpg", "one.jpg"}}},
      // Lines end at CR LF, CR or LF; a final break adds no empty line.
      {R"({"newnames": "x\ry\nz\r\n"})", {{"a", "x"}, {"b", "y"}, {"c", "z"}, {"d", "d"}}},
      // An empty line empties the part; a whole empty name is left for the
      // run's checks.
      {R"({"newnames": "\nb", "applyto": "nameandextension"})", {{"a.jpg", ""}, {"c.jpg", "b"}}},
      {R"({"newnames": "\n", "applyto": "name"})", {{"a.jpg", ".jpg"}}},
      // A line with unbalanced tags gives its own item 116 and leaves it; the
      // other items go on.
      {R"({"newnames": "one\n<name\nthree"})",
       {{"a.jpg", "one.jpg"},
        {.OldName = "b.jpg", .NewName = "b.jpg", .Status = 116, .StatusBefore = 105},
        {"c.jpg", "three.jpg"}}},
      // Tags are expanded for each line's own item.
      {R"({"newnames": "<ext>-1\n<ext>-2"})", {{"a.jpg", "jpg-1.jpg"}, {"b.png", "png-2.png"}}},
      // The apply-to part: the line alone gives the new part; an extension
      // gets exactly one dot.
      {R"({"newnames": ".txt\npng\ntxt", "applyto": "extension"})",
       {{"a.jpg", "a.txt"}, {"b.jpg", "b.png"}, {"c", "c.txt"}}},
      {R"({"newnames": "x.y", "applyto": "nameandextension"})", {{"a.jpg", "x.y"}}},
      {R"({"newnames": "New", "applyto": "name"})",
       {{.OldName = "Holiday.2020", .NewName = "New", .Folder = true}}},
      {R"({"newnames": "\u00e9t\u00e9"})", {{"a.jpg", "\xC3\xA9t\xC3\xA9.jpg"}}},
      // No condition is tested (JSON only), and a JSON array counts as no list.
      {R"({"newnames": "x", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "png"}})",
       {{"a.jpg", "x.jpg"}}},
      {R"({"newnames": ["x", "y"]})", {{"a.jpg", "a.jpg"}}, true},
  };
  testing::ExpectMethodCases("list", cases);
}

TEST_F(List, StoredForms) {
  TBatchMethodNameList method;
  method.LoadFromText(
      "methodname:\"list\";applyto:\"extension\";newnames:\"a$?$13$:$$?$10$:$b$?$59$:$c$?$10$:$d$?$13$:$\";");
  EXPECT_EQ(method.NewNames, (std::vector<std::string>{"a", "b;c", "d"}));
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_EQ(method.GetSummary(), "a\r\nb;c\r\nd\r\n");
  EXPECT_EQ(method.GetDisplayName(), "List");

  TKeyValueList list;
  method.SaveToStrings(list);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"applyto", "extension"}, {"newnames", "a$?$13$:$$?$10$:$b;c$?$13$:$$?$10$:$d$?$13$:$$?$10$:$"}};
  EXPECT_EQ(list.Pairs(), pairs);
  const nlohmann::json saved = method.SaveToJSON();
  EXPECT_EQ(saved, nlohmann::json::parse(R"({"methodname": "list", "active": true, "applyto": "extension",
      "newnames": "a\r\nb;c\r\nd\r\n"})"));
  TBatchMethodNameList loaded;
  loaded.LoadFromJSON(saved);
  EXPECT_EQ(loaded.NewNames, method.NewNames);
}

}  // namespace
}  // namespace brix
