// The new-name method: one table of settings (in both stored forms) applied
// to small lists of items, plus the stored forms themselves and the errors
// that leave Apply.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/Exceptions.h"
#include "common/Regex.h"
#include "engine/PublishedRun.h"
#include "engine/RenInfo.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_NewName.h"
#include "support/ExpectThrow.h"
#include "support/TestEnv.h"
#include "tags/CounterTags.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

class NewName : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() { testing::ResetProgramState(); }
};

struct TItemSpec {
  std::string Path;
  bool IsFile = true;
  std::int32_t Status = 100;  // before the method
};

struct TItemResult {
  std::string NewName;
  std::int32_t Status;
};

// Items as the batch run hands them to the methods: the new name starts as
// the old file name.
std::vector<std::unique_ptr<TRenInfo>> MakeItems(const std::vector<TItemSpec>& specs) {
  std::vector<std::unique_ptr<TRenInfo>> items;
  for (const TItemSpec& s : specs) {
    auto item = std::make_unique<TRenInfo>(s.Path, s.IsFile);
    item->NewName = s.Path.substr(s.Path.rfind('/') + 1);
    item->ErrorCode = static_cast<TStatus>(s.Status);
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<TItemResult> ApplyTo(TBatchMethod& method, const std::vector<TItemSpec>& specs) {
  std::vector<std::unique_ptr<TRenInfo>> items = MakeItems(specs);
  TRenInfoList list;
  for (auto& item : items) list.push_back(item.get());
  PublishedRun().BatchItemCount = static_cast<std::int64_t>(list.size());
  method.ApplyIfActive(list, true);
  std::vector<TItemResult> results;
  for (auto& item : items) results.push_back({item->NewName, StatusNumber(item->ErrorCode)});
  return results;
}

bool operator==(const TItemResult& a, const TItemResult& b) {
  return a.NewName == b.NewName && a.Status == b.Status;
}
std::ostream& operator<<(std::ostream& os, const TItemResult& r) {
  return os << "{\"" << r.NewName << "\", " << r.Status << "}";
}

const std::vector<TItemSpec> kPhoto = {{"/p/photo.jpeg"}};

struct TCase {
  const char* Json;  // the method's own keys and its condition
  const char* Ini;   // the same settings as a key/value text; nullptr where JSON alone can say it
  std::vector<TItemSpec> Items;
  std::vector<TItemResult> Expected;
};

TEST_F(NewName, AppliesTheMaskToTheChosenPart) {
  const TCase cases[] = {
      // The apply-to parts.
      {R"({"mask": "x"})", R"(mask:"x";)", kPhoto, {{"x.jpeg", 100}}},
      {R"({"mask": "x", "applyto": "name"})", R"(mask:"x";applyto:"name";)", kPhoto, {{"x.jpeg", 100}}},
      {R"({"mask": "png", "applyto": "extension"})",
       R"(mask:"png";applyto:"extension";)",
       kPhoto,
       {{"photo.png", 100}}},
      {R"({"mask": ".png", "applyto": "Extension"})",
       R"(mask:".png";applyto:"EXTENSION";)",
       kPhoto,
       {{"photo.png", 100}}},
      {R"({"mask": "x.y", "applyto": "nameandextension"})",
       R"(mask:"x.y";applyto:"nameandextension";)",
       kPhoto,
       {{"x.y", 100}}},
      {R"({"mask": "b", "applyto": "name"})", R"(mask:"b";)", {{"/p/a.tar.gz"}}, {{"b.gz", 100}}},
      {R"({"mask": "txt", "applyto": "extension"})",
       R"(mask:"txt";applyto:"extension";)",
       {{"/p/README"}},
       {{"README.txt", 100}}},
      // Folders get the whole mask whatever the apply-to part.
      {R"({"mask": "<name>_x", "applyto": "name"})",
       R"(mask:"<name>_x";)",
       {{"/p/Holiday.2020", false}},
       {{"Holiday.2020_x", 100}}},
      {R"({"mask": "x", "applyto": "extension"})",
       R"(mask:"x";applyto:"extension";)",
       {{"/p/Holiday.2020", false}},
       {{"x", 100}}},
      // An empty mask changes nothing and sets no status.
      {R"({"mask": ""})", R"(mask:"";)", kPhoto, {{"photo.jpeg", 100}}},
      {R"({})", R"(applyto:"extension";)", kPhoto, {{"photo.jpeg", 100}}},
      // A mask that expands to nothing (an unknown field gives ""): only the
      // extension stays, the whole name goes, or a trailing dot is left.
      {R"({"mask": "<nosuchfield>"})", R"(mask:"<nosuchfield>";)", kPhoto, {{".jpeg", 100}}},
      {R"({"mask": "<nosuchfield>", "applyto": "nameandextension"})",
       R"(mask:"<nosuchfield>";applyto:"nameandextension";)",
       kPhoto,
       {{"", 100}}},
      {R"({"mask": "<nosuchfield>", "applyto": "extension"})",
       R"(mask:"<nosuchfield>";applyto:"extension";)",
       kPhoto,
       {{"photo.", 100}}},
      // Tags are expanded for every item with its own values and index.
      {R"({"mask": "<name>_<inc nr:001>"})",
       R"(mask:"<name>_<inc nr:001>";)",
       {{"/p/b.jpg"}, {"/p/a.png"}, {"/p/c"}},
       {{"b_001.jpg", 100}, {"a_002.png", 100}, {"c_003", 100}}},
      {R"({"mask": "<NAME>-<Ext>"})", R"(mask:"<NAME>-<Ext>";)", {{"/p/a.tar.gz"}}, {{"a.tar-gz.gz", 100}}},
      // A tag that fails for an item marks that item only and stays as written.
      {R"({"mask": "n<inc nr:abc>"})", R"(mask:"n<inc nr:abc>";)", kPhoto, {{"n<inc nr:abc>.jpeg", 116}}},
      // Unbalanced tags: 116 on the items still at 100 or below, no name changes.
      {R"({"mask": "<name"})",
       R"(mask:"<name";)",
       {{"/p/a.jpg"}, {"/p/b.jpg", true, 105}, {"/p/c.jpg", true, 115}, {"/p/d.jpg", true, 0}},
       {{"a.jpg", 116}, {"b.jpg", 105}, {"c.jpg", 115}, {"d.jpg", 116}}},
      {R"({"mask": "a>b"})", R"(mask:"a>b";)", {{"/p/Folder", false}}, {{"Folder", 116}}},
      // Conditions (JSON only): non-matching items are left alone, also by the tag check.
      {R"({"mask": "x", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "JPG"}})",
       nullptr,
       {{"/p/a.jpg"}, {"/p/b.png"}},
       {{"x.jpg", 100}, {"b.png", 100}}},
      {R"({"mask": "<name", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})",
       nullptr,
       {{"/p/a.jpg"}, {"/p/b.png"}},
       {{"a.jpg", 116}, {"b.png", 100}}},
      {R"({"mask": "x", "condition": {"active": true, "pattern": "^b", "match": "regex", "notmatching": true}})",
       nullptr,
       {{"/p/a.jpg"}, {"/p/B.jpg"}},
       {{"x.jpg", 100}, {"B.jpg", 100}}},
      {R"({"mask": "x", "condition": {"active": false, "pattern": "zzz"}})",
       nullptr,
       {{"/p/a.jpg"}},
       {{"x.jpg", 100}}},
      // An inactive method is not applied.
      {R"({"mask": "x", "active": false})", R"(active:"0";mask:"x";)", kPhoto, {{"photo.jpeg", 100}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Json);
    TBatchMethodNewName fromJson;
    fromJson.LoadFromJSON(nlohmann::json::parse(c.Json));
    EXPECT_EQ(ApplyTo(fromJson, c.Items), c.Expected);
    if (c.Ini == nullptr) continue;
    ResetTagParser();
    TBatchMethodNewName fromIni;
    fromIni.LoadFromText(std::string("methodname:\"newname\";") + c.Ini);
    EXPECT_EQ(ApplyTo(fromIni, c.Items), c.Expected) << c.Ini;
  }
}

TEST_F(NewName, LaterMethodsSeeTheCurrentNewName) {
  TBatchMethodNewName ext, name;
  ext.Mask = "<nosuchfield>";
  ext.ApplyTo = kApplyToExtension;
  name.Mask = "x";
  std::vector<std::unique_ptr<TRenInfo>> items = MakeItems({{"/p/photo.jpeg"}});
  TRenInfoList list{items[0].get()};
  ext.Apply(list, false);
  EXPECT_EQ(items[0]->NewName, "photo.");
  name.Apply(list, false);
  EXPECT_EQ(items[0]->NewName, "x.");  // the trailing dot stays until the run cleans it
  ext.Mask = "png";
  ext.Apply(list, false);
  EXPECT_EQ(items[0]->NewName, "x.png");
  name.Mask = "<name>";  // tags read the old name, not the new one
  name.Apply(list, false);
  EXPECT_EQ(items[0]->NewName, "photo.png");
}

TEST_F(NewName, InvalidExpressionInTheConditionLeavesApply) {
  TBatchMethodNewName method;
  method.LoadFromJSON(nlohmann::json::parse(
      R"({"mask": "x", "condition": {"active": true, "match": "regex", "pattern": "("}})"));
  std::vector<std::unique_ptr<TRenInfo>> items = MakeItems(kPhoto);
  TRenInfoList list{items[0].get()};
  EXPECT_THROW(method.Apply(list, false), ERegexError);
  EXPECT_EQ(items[0]->NewName, "photo.jpeg");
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
