// The new-name method: one table of settings, each run in both stored forms
// (JSON, and the key/value text when the case has no condition) on small
// lists of items, plus the stored forms themselves and the errors that leave
// Apply.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/Regex.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_NewName.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using NewName = testing::MethodTest;

TEST_F(NewName, AppliesTheMaskToTheChosenPart) {
  const std::vector<testing::TMethodCase> cases = {
      // The apply-to parts.
      {R"({"mask": "x"})", {{"photo.jpeg", "x.jpeg"}}},
      {R"({"mask": "x", "applyto": "name"})", {{"photo.jpeg", "x.jpeg"}}},
      {R"({"mask": "png", "applyto": "extension"})", {{"photo.jpeg", "photo.png"}}},
      {R"({"mask": ".png", "applyto": "Extension"})", {{"photo.jpeg", "photo.png"}}},
      {R"({"mask": ".png", "applyto": "EXTENSION"})", {{"photo.jpeg", "photo.png"}}},
      {R"({"mask": "x.y", "applyto": "nameandextension"})", {{"photo.jpeg", "x.y"}}},
      {R"({"mask": "b", "applyto": "name"})", {{"a.tar.gz", "b.gz"}}},
      {R"({"mask": "txt", "applyto": "extension"})", {{"README", "README.txt"}}},
      // Folders get the whole mask whatever the apply-to part.
      {R"({"mask": "<name>_x"})", {{.OldName = "Holiday.2020", .NewName = "Holiday.2020_x", .Folder = true}}},
      {R"({"mask": "<name>_x", "applyto": "name"})",
       {{.OldName = "Holiday.2020", .NewName = "Holiday.2020_x", .Folder = true}}},
      {R"({"mask": "x", "applyto": "extension"})",
       {{.OldName = "Holiday.2020", .NewName = "x", .Folder = true}}},
      // An empty mask changes nothing and sets no status.
      {R"({"mask": ""})", {{"photo.jpeg", "photo.jpeg"}}},
      {R"({})", {{"photo.jpeg", "photo.jpeg"}}},
      {R"({"applyto": "extension"})", {{"photo.jpeg", "photo.jpeg"}}},
      // A mask that expands to nothing (an unknown field gives ""): only the
      // extension stays, the whole name goes, or a trailing dot is left.
      {R"({"mask": "<nosuchfield>"})", {{"photo.jpeg", ".jpeg"}}},
      {R"({"mask": "<nosuchfield>", "applyto": "nameandextension"})", {{"photo.jpeg", ""}}},
      {R"({"mask": "<nosuchfield>", "applyto": "extension"})", {{"photo.jpeg", "photo."}}},
      // Tags are expanded for every item with its own values and index.
      {R"({"mask": "<name>_<inc nr:001>"})",
       {{"b.jpg", "b_001.jpg"}, {"a.png", "a_002.png"}, {"c", "c_003"}}},
      {R"({"mask": "<NAME>-<Ext>"})", {{"a.tar.gz", "a.tar-gz.gz"}}},
      // A tag that fails for an item marks that item only and stays as written.
      {R"({"mask": "n<inc nr:abc>"})", {{"photo.jpeg", "n<inc nr:abc>.jpeg", 116}}},
      // Unbalanced tags: 116 on the items still at 100 or below, no name changes.
      {R"({"mask": "<name"})",
       {{"a.jpg", "a.jpg", 116},
        {.OldName = "b.jpg", .NewName = "b.jpg", .Status = 105, .StatusBefore = 105},
        {.OldName = "c.jpg", .NewName = "c.jpg", .Status = 115, .StatusBefore = 115},
        {.OldName = "d.jpg", .NewName = "d.jpg", .Status = 116, .StatusBefore = 0}}},
      {R"({"mask": "a>b"})", {{.OldName = "Folder", .NewName = "Folder", .Status = 116, .Folder = true}}},
      // Conditions (JSON only): non-matching items are left alone, also by the tag check.
      {R"({"mask": "x", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "JPG"}})",
       {{"a.jpg", "x.jpg"}, {"b.png", "b.png"}}},
      {R"({"mask": "<name", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})",
       {{"a.jpg", "a.jpg", 116}, {"b.png", "b.png"}}},
      {R"({"mask": "x", "condition": {"active": true, "pattern": "^b", "match": "regex", "notmatching": true}})",
       {{"a.jpg", "x.jpg"}, {"B.jpg", "B.jpg"}}},
      {R"({"mask": "x", "condition": {"active": false, "pattern": "zzz"}})", {{"a.jpg", "x.jpg"}}},
      // An inactive method is not applied.
      {R"({"mask": "x", "active": false})", {{"photo.jpeg", "photo.jpeg"}}},
  };
  testing::ExpectMethodCases("newname", cases);
}

TEST_F(NewName, LaterMethodsSeeTheCurrentNewName) {
  TRunContext run;
  TBatchMethodNewName ext, name;
  ext.Mask = "<nosuchfield>";
  ext.ApplyTo = kApplyToExtension;
  name.Mask = "x";
  TRenInfo item("/p/photo.jpeg", true);
  item.NewName = "photo.jpeg";
  TRenInfoList list{&item};
  ext.Apply(run, list);
  EXPECT_EQ(item.NewName, "photo.");
  name.Apply(run, list);
  EXPECT_EQ(item.NewName, "x.");  // the trailing dot stays until the run cleans it
  ext.Mask = "png";
  ext.Apply(run, list);
  EXPECT_EQ(item.NewName, "x.png");
  name.Mask = "<name>";  // tags read the old name, not the new one
  name.Apply(run, list);
  EXPECT_EQ(item.NewName, "photo.png");
}

TEST_F(NewName, InvalidExpressionInTheConditionLeavesApply) {
  TRunContext run;
  TBatchMethodNewName method;
  method.LoadFromJSON(nlohmann::json::parse(
      R"({"mask": "x", "condition": {"active": true, "match": "regex", "pattern": "("}})"));
  TRenInfo item("/p/photo.jpeg", true);
  item.NewName = "photo.jpeg";
  TRenInfoList list{&item};
  EXPECT_THROW(method.Apply(run, list), ERegexError);
  EXPECT_EQ(item.NewName, "photo.jpeg");
}

TEST_F(NewName, StoredForms) {
  TBatchMethodNewName method;
  method.LoadFromText(
      "methodname:\"newname\";methoddescription:\"d\";mask:\"<name>$?$59$:$x\";tagpage:\"7\";"
      "applyto:\"Extension\";");
  EXPECT_EQ(method.Mask, "<name>;x");
  EXPECT_EQ(method.TagPage, 7);
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_EQ(method.GetSummary(), "<name>;x");
  EXPECT_EQ(method.GetMethodName(), "newname");
  EXPECT_EQ(method.GetDisplayName(), "New Name");

  TKeyValueList list;
  method.SaveToStrings(list);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Pairs()[0], (std::pair<std::string, std::string>("mask", "<name>;x")));
  EXPECT_EQ(list.Pairs()[1], (std::pair<std::string, std::string>("tagpage", "7")));
  EXPECT_EQ(list.Pairs()[2], (std::pair<std::string, std::string>("applyto", "extension")));

  const nlohmann::json saved = method.SaveToJSON();
  EXPECT_EQ(saved, nlohmann::json::parse(R"({"methodname": "newname", "description": "d", "active": true,
                                             "mask": "<name>;x", "tagpage": 7, "applyto": "extension"})"));
  TBatchMethodNewName reloaded;
  reloaded.LoadFromJSON(saved);
  EXPECT_EQ(reloaded.SaveToJSON(), saved);

  // A tag page that is not a number reads as 0; mistyped JSON keys keep their defaults.
  method.LoadFromText("methodname:\"newname\";tagpage:\"7a\";");
  EXPECT_EQ(method.TagPage, 0);
  EXPECT_EQ(method.Mask, "");
  EXPECT_EQ(method.ApplyTo, kApplyToName);
  method.LoadFromJSON(nlohmann::json::parse(R"({"mask": 5, "tagpage": "7", "applyto": 2})"));
  EXPECT_EQ(method.Mask, "");
  EXPECT_EQ(method.TagPage, 0);
  EXPECT_EQ(method.ApplyTo, kApplyToName);
}

TEST_F(NewName, UnknownApplyToStopsTheLoad) {
  TBatchMethodNewName method;
  EXPECT_THROW_MSG(method.LoadFromJSON(nlohmann::json::parse(R"({"applyto": "Both"})")), Exception,
                   "ApplyTo not recognized (both)");
  EXPECT_THROW_MSG(method.LoadFromText("methodname:\"newname\";applyto:\"name \";"), Exception,
                   "ApplyTo not recognized (name )");
}

TEST_F(NewName, TheFactoryMakesItByEveryName) {
  for (const char* name : {"newname", "TRenMethod_NewName", "New Name"}) {
    std::unique_ptr<TBatchMethod> method = TBatchMethodPersist::CreateMethod(name);
    ASSERT_NE(dynamic_cast<TBatchMethodNewName*>(method.get()), nullptr) << name;
  }
}

}  // namespace
}  // namespace brix
