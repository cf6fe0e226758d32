// Name-collision rules: the rule table and its key lookup, and what each rule
// does to the colliding item and to the later items with the same target.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/NameCollisionRule.h"

namespace brix {
namespace {

// Items built by hand: old folder and name, new folder and name.
class CollisionItems {
 public:
  // The old path is the plain join of oldPath and oldName, so folders are given with their closing
  // slash ("/s/" and "a.jpg" make "/s/a.jpg"). The returned reference stays valid while more items
  // are added, because each item lives in its own heap allocation and only the pointers move when
  // the vectors grow. Tests use it to set a status or sub-seconds right after adding.
  TRenInfo& Add(const std::string& oldPath, const std::string& oldName, const std::string& newPath,
                const std::string& newName) {
    auto item = std::make_unique<TRenInfo>(oldPath + oldName, true);
    item->SetNewPath(newPath);
    item->NewName = newName;
    // Ownership is handed over first. The raw pointer for list_ is then read from owned_, since
    // item is null after the move. Both vectors keep the same order, so an index into this class
    // is also the index a rule expects in Resolve.
    owned_.push_back(std::move(item));
    list_.push_back(owned_.back().get());
    return *owned_.back();
  }
  // The pointers in the list do not own the items, so a CollisionItems object has to outlive the
  // work of the rules given this list.
  std::vector<TRenInfo*>* List() { return &list_; }
  // There is no range check; i must be below the number of items added.
  TRenInfo& operator[](size_t i) { return *owned_[i]; }

 private:
  std::vector<std::unique_ptr<TRenInfo>> owned_;
  std::vector<TRenInfo*> list_;
};

// Builds a rule by key as a run would, through the manager, then gives it its list and texts. An
// unknown key gives the fail rule rather than an error, so a mistyped key in a test shows up as
// wrong results, not as a missing rule.
std::unique_ptr<TNameCollisionRule> MakeRule(const std::string& key, std::vector<TRenInfo*>* items,
                                             const std::string& separator = "_",
                                             const std::string& pattern = "") {
  TNameCollisionRuleManager manager;
  auto rule = manager.CreateRule(manager.SelectRule(key));
  rule->SetItems(items);
  // These follow CreateRule because it fills both texts from the manager, whose own are empty.
  // Without the two assignments a test would number "x.jpg" without the default "_" in between.
  rule->Separator = separator;
  rule->Pattern = pattern;
  return rule;
}

TEST(NameCollisionRuleManager, TableRowsInOrder) {
  TNameCollisionRuleManager manager;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"fail", "Fail"},
      {"ignore", "Ignore"},
      {"append_number", "Append number"},
      {"append_imgsubsec", "Append image sub second"},
      {"append_pattern", "Append pattern"},
      {"newname", "New name"},
  };
  // An ASSERT, not an EXPECT: with fewer rows than expected the loop below would index past the
  // end of Rules, so the test has to stop here.
  ASSERT_EQ(manager.Rules.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(manager.Rules[i].Key, expected[i].first);
    EXPECT_EQ(manager.Rules[i].Caption, expected[i].second);
  }
  EXPECT_EQ(manager.Separator, "");
  EXPECT_EQ(manager.Pattern, "");
}

TEST(NameCollisionRuleManager, SelectRuleLowerCasesAndFallsBackToFail) {
  TNameCollisionRuleManager manager;
  // Only letter case is forgiven. A leading space, or a space where the key has an underscore,
  // makes the key unknown, and unknown and empty keys both select "fail".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fail", "fail"},
      {"Append_Number", "append_number"},
      {"IGNORE", "ignore"},
      {"append_imgsubsec", "append_imgsubsec"},
      {"Append_Pattern", "append_pattern"},
      {"NewName", "newname"},
      {"overwrite", "fail"},
      {"", "fail"},
      {" ignore", "fail"},
      {"append number", "fail"},
  };
  for (const auto& [key, selected] : cases) EXPECT_EQ(manager.SelectRule(key).Key, selected) << key;
}

TEST(NameCollisionRuleManager, CreateRuleMakesTheRowsClassWithTheManagersTexts) {
  TNameCollisionRuleManager manager;
  manager.Separator = "-";
  manager.Pattern = "p";
  // The second argument only carries a type: decltype(typed) is a pointer to the expected class,
  // and the null pointer passed in is not dereferenced. The cast gives null when the row creates
  // an unrelated class, which fails the check and names the key.
  auto check = [&](const std::string& key, auto* typed) {
    auto rule = manager.CreateRule(manager.SelectRule(key));
    EXPECT_NE(dynamic_cast<decltype(typed)>(rule.get()), nullptr) << key;
    EXPECT_EQ(rule->Separator, "-");
    EXPECT_EQ(rule->Pattern, "p");
  };
  check("fail", static_cast<TNameCollisionRuleFail*>(nullptr));
  check("ignore", static_cast<TNameCollisionRuleIgnore*>(nullptr));
  check("append_number", static_cast<TNameCollisionRuleAppendNumber*>(nullptr));
  check("append_imgsubsec", static_cast<TNameCollisionRuleAppendImgSubsec*>(nullptr));
  check("append_pattern", static_cast<TNameCollisionRuleAppendPattern*>(nullptr));
  check("newname", static_cast<TNameCollisionRuleNewName*>(nullptr));

  // A rule constructed directly starts with "_" as its separator, unlike one from a manager with
  // untouched texts, which gets an empty one.
  TNameCollisionRuleFail constructed;
  EXPECT_EQ(constructed.Separator, "_");
  EXPECT_EQ(constructed.Pattern, "");
}

TEST(NameCollisionRule, FailSetsTheCollisionStatusOnly) {
  TRunContext run;
  CollisionItems items;
  items.Add("/s/", "a.jpg", "/d/", "x.jpg");
  items.Add("/s/", "b.jpg", "/d/", "x.jpg");
  auto rule = MakeRule("fail", items.List());
  // The last argument is the position of the item in the list and has to match the item passed.
  // Here the second item shares the target and still stays Ok: this rule marks just the item it is
  // called for.
  rule->Resolve(run, items[0], 0);
  EXPECT_EQ(items[0].ErrorCode, TStatus::NameCollision);
  EXPECT_EQ(items[0].NewName, "x.jpg");
  EXPECT_EQ(items[1].ErrorCode, TStatus::Ok);
}

TEST(NameCollisionRule, AppendNumberNumbersTheItemAndLaterSameTargets) {
  TRunContext run;
  CollisionItems items;
  items.Add("/s/", "z.jpg", "/d/", "x.jpg");  // before index: left alone
  items.Add("/s/", "a.jpg", "/d/", "x.jpg");
  items.Add("/s/", "b.png", "/d/", "y.jpg");  // another target
  items.Add("/s/", "c.jpg", "/d/", "X.JPG");  // another target: names are case-sensitive
  items.Add("/s/", "d.jpg", "/e/", "x.jpg");  // another folder
  items.Add("/s/", "e.jpg", "/d/", "x.jpg");
  auto rule = MakeRule("append_number", items.List());
  // Starting at index 1 leaves the first item with "x.jpg" although it has the same target. The
  // number counts matching items, not positions: index 1 gets 001 and index 5 gets 002, with the
  // three items between them skipped. A match needs the same new folder and the same new name.
  rule->Resolve(run, items[1], 1);

  // Status 100 is Ok and 130 is CollisionResolved.
  const std::vector<std::pair<std::string, int>> expected = {
      {"x.jpg", 100}, {"x_001.jpg", 130}, {"y.jpg", 100}, {"X.JPG", 100}, {"x.jpg", 100}, {"x_002.jpg", 130},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(items[i].NewName, expected[i].first) << i;
    EXPECT_EQ(StatusNumber(items[i].ErrorCode), expected[i].second) << i;
  }
}

TEST(NameCollisionRule, AppendNumberWithoutExtensionAndPastThreeDigits) {
  TRunContext run;
  CollisionItems single;
  single.Add("/s/", "a", "/d/", "x");
  // With an empty separator the number follows the name directly, and without an extension nothing
  // comes after it. The temporary rule lives until the end of the statement, so Resolve has
  // finished before it is destroyed.
  MakeRule("append_number", single.List(), "")->Resolve(run, single[0], 0);
  EXPECT_EQ(single[0].NewName, "x001");

  CollisionItems many;
  // Numbering starts at 1, so index 998 gets 999 and index 999 gets 1000. Three digits are a
  // minimum width: the number grows instead of being cut or starting again.
  for (int i = 0; i < 1000; ++i) many.Add("/s/", "f" + std::to_string(i) + ".jpg", "/d/", "x.jpg");
  MakeRule("append_number", many.List())->Resolve(run, many[0], 0);
  EXPECT_EQ(many[998].NewName, "x_999.jpg");
  EXPECT_EQ(many[999].NewName, "x_1000.jpg");
}

TEST(NameCollisionRule, IgnoreGivesLaterSameTargetsTheirOldNamesBack) {
  TRunContext run;
  CollisionItems items;
  items.Add("/s/", "a.jpg", "/d/", "x.jpg");
  items.Add("/s/", "b.jpg", "/d/", "x.jpg");
  items.Add("/s/", "c.png", "/d/", "X.jpg");   // another target: names are case-sensitive
  items.Add("/t/", "my.dir", "/d/", "x.jpg");  // a folder item: its name keeps its "extension"
  auto rule = MakeRule("ignore", items.List());
  // The item passed in keeps the target and its Ok status. The later items with that target go
  // back to both their old folder and their old name, so restoring only the name would leave them
  // in "/d/" and fail below.
  rule->Resolve(run, items[0], 0);

  EXPECT_EQ(items[0].NewName, "x.jpg");
  EXPECT_EQ(items[0].NewPath(), "/d/");
  EXPECT_EQ(items[0].ErrorCode, TStatus::Ok);
  EXPECT_EQ(items[1].NewName, "b.jpg");
  EXPECT_EQ(items[1].NewPath(), "/s/");
  EXPECT_EQ(items[1].ErrorCode, TStatus::Ignored);
  EXPECT_EQ(items[2].NewName, "X.jpg");
  EXPECT_EQ(items[2].ErrorCode, TStatus::Ok);
  EXPECT_EQ(items[3].NewName, "my.dir");
  EXPECT_EQ(items[3].NewPath(), "/t/");
  EXPECT_EQ(items[3].ErrorCode, TStatus::Ignored);
}

// An item a method already failed on must stay failed: turned into 127 or 130
// it would count as OK (and, numbered, even be renamed).
TEST(NameCollisionRule, FailedItemsKeepTheirStatusAndName) {
  TRunContext run;
  for (const std::string key : {"ignore", "append_number", "append_imgsubsec"}) {
    CollisionItems items;
    items.Add("/s/", "a.jpg", "/d/", "x.jpg");
    items.Add("/s/", "b.jpg", "/d/", "x.jpg").SetErrorCode(TStatus::TagError);
    // This item comes after the failed one, so it shows that the rule passes over a failure and
    // carries on with the rest of the list.
    items.Add("/s/", "c.jpg", "/d/", "x.jpg");
    MakeRule(key, items.List())->Resolve(run, items[0], 0);
    EXPECT_EQ(items[1].ErrorCode, TStatus::TagError) << key;
    EXPECT_EQ(items[1].NewName, "x.jpg") << key;
    EXPECT_EQ(items[2].ErrorCode, key == "ignore" ? TStatus::Ignored : TStatus::CollisionResolved) << key;
  }
  CollisionItems items;
  items.Add("/s/", "a.jpg", "/d/", "x.jpg");
  items.Add("/s/", "b.jpg", "/d/", "x.jpg").SetErrorCode(TStatus::TagError);
  items.Add("/s/", "c.jpg", "/d/", "x.jpg");
  MakeRule("append_number", items.List())->Resolve(run, items[0], 0);
  EXPECT_EQ(items[2].NewName, "x_002.jpg");  // the failed item takes no number
}

TEST(NameCollisionRule, ListRulesWithoutAListLeaveEverythingAlone) {
  TRunContext run;
  CollisionItems items;
  items.Add("/s/", "a.jpg", "/d/", "x.jpg");
  // One item serves all three rules. That works because each has to leave it untouched, and the
  // checks inside the loop catch a change before the next rule runs. Even the item passed directly
  // to Resolve keeps its name when there is no list.
  for (const std::string key : {"ignore", "append_number", "append_imgsubsec"}) {
    MakeRule(key, nullptr)->Resolve(run, items[0], 0);
    EXPECT_EQ(items[0].NewName, "x.jpg");
    EXPECT_EQ(items[0].ErrorCode, TStatus::Ok);
  }
}

TEST(NameCollisionRule, PatternRulesChangeOnlyTheItem) {
  TRunContext run;
  struct Case {
    std::string key, separator, pattern, newName, expectedName;
    int expectedStatus;
  };
  // The addition goes before the last dot, so "x.tar.gz" becomes "x.tar_abc.gz". An empty pattern
  // still adds the separator, giving "x_.jpg". The newname rule replaces the part before the
  // extension and does not use the separator.
  const std::vector<Case> cases = {
      {"append_pattern", "_", "", "x.jpg", "x_.jpg", 130},
      {"append_pattern", "-", "abc", "x.jpg", "x-abc.jpg", 130},
      {"append_pattern", "_", "abc", "x", "x_abc", 130},
      {"append_pattern", "_", "abc", "x.tar.gz", "x.tar_abc.gz", 130},
      {"newname", "_", "abc", "x.jpg", "abc.jpg", 130},
      {"newname", "_", "abc", "x", "abc", 130},
  };
  for (const Case& c : cases) {
    CollisionItems items;
    items.Add("/s/", "a.jpg", "/d/", c.newName);
    items.Add("/s/", "b.jpg", "/d/", c.newName);
    MakeRule(c.key, items.List(), c.separator, c.pattern)->Resolve(run, items[0], 0);
    EXPECT_EQ(items[0].NewName, c.expectedName) << c.key << " " << c.pattern;
    EXPECT_EQ(StatusNumber(items[0].ErrorCode), c.expectedStatus) << c.key;
    // Unlike the numbering rules, these leave a later item with the same target as it was.
    EXPECT_EQ(items[1].NewName, c.newName) << c.key;
    EXPECT_EQ(items[1].ErrorCode, TStatus::Ok) << c.key;
  }
}

// What a rule adds becomes part of a name, and is cleaned as every new name
// is: control characters (C0, DEL, C1 written as UTF-8) go, then the dots at
// the end. Bytes that are not UTF-8, and printable characters, stay.
TEST(NameCollisionRule, RulesCleanWhatTheyAdd) {
  TRunContext run;
  struct Case {
    std::string key, separator, pattern, oldName, newName, expectedName;
  };
  // In the first row the line feed and escape go but "[31m" is printable and stays. Byte 85 alone
  // is not UTF-8 and stays, while C2 85 encodes a C1 control and goes. Controls have to go before
  // dots: in "abc." followed by 01 the control would otherwise shield the dot. With ".txt" behind
  // it that dot is no longer at the end, hence "abc..txt". Some literals are split because a hex
  // escape would swallow a following digit or "b".
  const std::vector<Case> cases = {
      {"append_number", "\n\x1b[31m", "", "a.txt", "x.txt", "x[31m001.txt"},
      {"append_number", "\x01", "", "a.txt", "x.txt", "x001.txt"},
      {"append_imgsubsec", "\n\x1b", "", "a.jpg", "x.jpg", "x00.jpg"},
      {"append_number", "-\x7f\xc2\x85-", "", "a.txt", "x.txt", "x--001.txt"},
      {"append_number", "\x85\xc2\xa0", "", "a.txt", "x.txt",
       "x\x85\xc2\xa0"
       "001.txt"},
      {"append_pattern", "_\t",
       "a\x7f\xc2\x9f"
       "b.",
       "a", "x", "x_ab"},
      {"append_pattern", "\x1b", "\xc2\x80", "a.txt", "x.txt", "x.txt"},
      {"newname", "_", "abc.\x01", "a", "x", "abc"},
      {"newname", "_", "abc.\x01", "a.txt", "x.txt", "abc..txt"},
      // A tag value may hold what the pattern does not: the old name here.
      {"newname", "_", "<name>", "a\nb\x1b.txt", "x.txt", "ab.txt"},
      {"append_pattern", ".", "<name>", "a\x01", "x", "x.a"},
  };
  for (const Case& c : cases) {
    CollisionItems items;
    items.Add("/s/", c.oldName, "/d/", c.newName);
    items.Add("/s/", "other", "/d/", c.newName);
    MakeRule(c.key, items.List(), c.separator, c.pattern)->Resolve(run, items[0], 0);
    EXPECT_EQ(items[0].NewName, c.expectedName) << c.key << " " << c.separator << " " << c.pattern;
    // The status is CollisionResolved even where cleaning leaves nothing to add and "x.txt" keeps
    // its name.
    EXPECT_EQ(items[0].ErrorCode, TStatus::CollisionResolved) << c.key;
  }
}

// Photos taken in the same second part by their sub-seconds, each its own,
// at least two digits as <img subsec> writes them ("00" without any): the
// item and the later items with its target, as append_number numbers them.
TEST(NameCollisionRule, AppendImgSubsecGivesEachSameTargetItsSubSeconds) {
  TRunContext run;
  CollisionItems items;
  items.Add("/s/", "z.jpg", "/d/", "x.jpg");  // before index: left alone
  items.Add("/s/", "a.jpg", "/d/", "x.jpg").MutableMeta().MutableMedia().Subsecond = 12;
  items.Add("/s/", "b.jpg", "/d/", "x.jpg").MutableMeta().MutableMedia().Subsecond = 57;
  items.Add("/s/", "c.jpg", "/d/", "y.jpg").MutableMeta().MutableMedia().Subsecond = 1;  // another target
  items.Add("/s/", "d.jpg", "/d/", "x.jpg").MutableMeta().MutableMedia().Subsecond = 5;
  items.Add("/s/", "e.jpg", "/d/", "x.jpg").MutableMeta().MutableMedia().Subsecond = 123;
  items.Add("/s/", "f.jpg", "/d/", "x.jpg");  // no sub-seconds
  items.Add("/s/", "g.jpg", "/d/", "x.jpg").SetErrorCode(TStatus::TagError);
  items.Add("/s/", "h", "/d/", "x");  // another target, without extension
  items[8].MutableMeta().MutableMedia().Subsecond = 57;
  auto rule = MakeRule("append_imgsubsec", items.List(), "-");
  // The first call covers the items from index 1 on that go to "x.jpg". The item with target "x"
  // is not among them and keeps its name until the second call, made with its own index.
  rule->Resolve(run, items[1], 1);
  rule->Resolve(run, items[8], 8);

  // A value of 5 is padded to "05" and 123 is written in full. The item that had failed keeps
  // "x.jpg" and its status 116, TagError.
  const std::vector<std::pair<std::string, int>> expected = {
      {"x.jpg", 100},     {"x-12.jpg", 130}, {"x-57.jpg", 130}, {"y.jpg", 100}, {"x-05.jpg", 130},
      {"x-123.jpg", 130}, {"x-00.jpg", 130}, {"x.jpg", 116},    {"x-57", 130},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(items[i].NewName, expected[i].first) << i;
    EXPECT_EQ(StatusNumber(items[i].ErrorCode), expected[i].second) << i;
  }
  // Equal sub-seconds part nothing: an item that has them already is left
  // as it is for the checks to fail.
  CollisionItems same;
  same.Add("/s/", "a.jpg", "/d/", "x.jpg").MutableMeta().MutableMedia().Subsecond = 57;
  same.Add("/s/", "b.jpg", "/d/", "x.jpg").MutableMeta().MutableMedia().Subsecond = 57;
  auto sameRule = MakeRule("append_imgsubsec", same.List());
  // This call already renames both items to "x_57.jpg". The next one must not append again, which
  // would give "x_57_57.jpg", so both end with the same name and still collide.
  sameRule->Resolve(run, same[0], 0);
  sameRule->Resolve(run, same[1], 1);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(same[i].NewName, "x_57.jpg") << i;
    EXPECT_EQ(same[i].ErrorCode, TStatus::CollisionResolved) << i;
  }
}

}  // namespace
}  // namespace brix
