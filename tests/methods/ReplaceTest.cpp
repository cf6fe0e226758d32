// The replace method: one table of settings, each run in both stored forms
// (JSON, and the key/value text when the case has no condition), then the
// rules that span several items (the stop at the first invalid expression,
// per-item tags, the tag check's status), the condition's compile error and
// the stored forms themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/Regex.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_Replace.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"
#include "tags/CounterTags.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

using json = nlohmann::json;

using Replace = testing::MethodTest;

// Each row gives the settings as JSON, then the items with their old name and expected new name,
// and a status and message where a failure is expected. The replacement works on the apply-to part
// alone, which is the name without its extension unless "applyto" says otherwise. That is why "o"
// turns photo.jpog into ph0t0.jpog. Naming the extension always writes a dot back, even when
// nothing matched or nothing is left: "photo" becomes "photo." and photo.jpeg with its extension
// emptied becomes "photo.".
TEST_F(Replace, TableInBothStoredForms) {
  // Without "occurrence" every match is replaced; a positive number picks one match counted from
  // 1, so 2 turns banana into banxna. A number past the last match, or a negative one, changes
  // nothing. A wildcard span is the shortest from the left: "a*n" in banana takes "an" and gives
  // bXana, while a "*" at the end runs to the end of the part. One term with a "*" puts the others
  // in wildcard mode too, so with "a*b/c" the "c" is also replaced once.
  const std::vector<testing::TMethodCase> cases = {
      // Terms, occurrences and letter case.
      {R"({"replace": "a/b", "replacewith": "x"})", {{"aabb", "xxxx"}}},
      {R"({"replace": "a\\b", "replacewith": "x"})", {{"aabb", "xxxx"}}},  // "\" separates terms too
      {R"({"replace": "a", "replacewith": "x", "occurrence": 2})", {{"banana", "banxna"}}},
      {R"({"replace": "a", "replacewith": "x", "occurrence": 4})", {{"banana", "banana"}}},
      {R"({"replace": "a", "replacewith": "x", "occurrence": -1})", {{"banana", "banana"}}},
      {R"({"replace": "a", "replacewith": "x", "occurrence": 2147483647})", {{"banana", "banana"}}},
      {R"({"replace": "IMG", "replacewith": "x"})", {{"img_IMG.jpg", "x_x.jpg"}}},
      {R"({"replace": "IMG", "replacewith": "x", "casesensitive": true})", {{"img_IMG.jpg", "img_x.jpg"}}},
      {R"({"replace": "IMG", "replacewith": "x", "occurrence": 2})", {{"img_IMG", "img_x"}}},
      {R"({"replace": "é", "replacewith": "e"})", {{"CAFÉ", "CAFe"}}},
      {R"({"replace": "/", "replacewith": "x"})", {{"ab", "ab"}}},
      {R"({"replace": "", "replacewith": "x"})", {{"ab", "ab"}}},
      {R"({"replace": "a//b", "replacewith": "x"})", {{"ab", "xx"}}},  // the empty term is skipped
      // Wildcards: the first span only, whatever the occurrence; every term
      // in wildcard mode.
      {R"({"replace": "IMG_*_edit", "replacewith": "photo"})",
       {{"IMG_0042_edit_v2_edit.jpg", "photo_v2_edit.jpg"}}},
      {R"({"replace": "a*n", "replacewith": "X", "occurrence": 2})", {{"banana", "bXana"}}},
      {R"({"replace": "_*", "replacewith": ""})", {{"IMG_0042.jpg", "IMG.jpg"}}},
      {R"({"replace": "a*b/c", "replacewith": "x"})", {{"cab", "cx"}}},
      // Regular expressions.
      {R"j({"replace": "(\\d+)-(\\d+)", "replacewith": "\\2-\\1", "regularexpressions": true})j",
       {{"12-34", "34-12"}}},
      {R"j({"replace": "(\\d+)-(\\d+)", "replacewith": "$2-$1", "regularexpressions": true})j",
       {{"12-34", "34-12"}}},
      {R"({"replace": "\\d", "replacewith": "#", "regularexpressions": true})", {{"a1b2c3", "a#b#c#"}}},
      {R"({"replace": "\\d", "replacewith": "#", "regularexpressions": true, "occurrence": 2})",
       {{"a1b2c3", "a1b#c3"}}},
      {R"({"replace": "\\d", "replacewith": "#", "regularexpressions": true, "occurrence": -3})",
       {{"a1b2c3", "a1b2c3"}}},
      {R"({"replace": "a", "replacewith": "$$", "regularexpressions": true})", {{"banana", "bnn"}}},
      {R"({"replace": "a", "replacewith": "$", "regularexpressions": true})", {{"banana", "b$n$n$"}}},
      {R"({"replace": "img", "replacewith": "x", "regularexpressions": true})", {{"IMG_1", "x_1"}}},
      {R"({"replace": "img", "replacewith": "x", "regularexpressions": true, "casesensitive": true})",
       {{"IMG_1", "IMG_1"}}},
      {R"({"replace": "a/b", "replacewith": "x", "regularexpressions": true})", {{"ab", "ab"}}},  // no terms
      {R"({"replace": "a", "replacewith": "x", "regularexpressions": true})",
       {{"\xFF"
         "a.txt",
         "\xFF"
         "x.txt"}}},
      {R"({"replace": "(", "replacewith": "x", "regularexpressions": true})",
       {{"a(b", "a(b", 117, "missing closing parenthesis"}}},
      // Apply-to parts.
      {R"({"replace": "o", "replacewith": "0"})", {{"photo.jpog", "ph0t0.jpog"}}},
      {R"({"replace": "jpeg", "replacewith": "jpg", "applyto": "extension"})", {{"photo.jpeg", "photo.jpg"}}},
      {R"({"replace": "o", "replacewith": "0", "applyto": "extension"})", {{"photo.jpog", "photo.jp0g"}}},
      {R"({"replace": ".", "replacewith": "_", "applyto": "nameandextension"})", {{"a.b.c", "a_b_c"}}},
      {R"({"replace": ".", "replacewith": "_", "applyto": "extension"})",
       {{.OldName = "Holiday.2020", .NewName = "Holiday_2020", .Folder = true}}},
      {R"({"replace": "jpeg", "replacewith": "", "applyto": "extension"})", {{"photo.jpeg", "photo."}}},
      {R"({"replace": "x", "replacewith": "y", "applyto": "extension"})", {{"photo", "photo."}}},
      // Tags: expanded per item, unbalanced ones stop the method.
      {R"({"replace": "a", "replacewith": "[<EXT>]"})", {{"a.txt", "[txt].txt"}}},
      {R"({"replace": "<ext>", "replacewith": "E"})", {{"txt-txt.txt", "E-E.txt"}}},
      {R"({"replace": "a", "replacewith": "x<"})", {{"abc", "abc", 116}}},
      {R"({"replace": "b/a<", "replacewith": "x"})", {{"abc", "abc", 116}}},
      {R"({"replace": "a<", "replacewith": "x", "regularexpressions": true})", {{"abc", "abc", 116}}},
      // Conditions, each match kind.
      {R"({"replace": "1", "replacewith": "2", "condition": {"active": true, "pattern": "MG_", "match": "contains"}})",
       {{"img_1.jpg", "img_2.jpg"}}},
      {R"({"replace": "1", "replacewith": "2", "condition": {"active": true, "pattern": "dsc", "match": "contains"}})",
       {{"img_1.jpg", "img_1.jpg"}}},
      {R"({"replace": "1", "replacewith": "2", "condition": {"active": true, "pattern": "IMG", "match": "startswith"}})",
       {{"img_1.jpg", "img_2.jpg"}}},
      {R"({"replace": "1", "replacewith": "2", "condition": {"active": true, "pattern": "_1", "match": "endswith"}})",
       {{"img_1.jpg", "img_2.jpg"}}},
      {R"({"replace": "1", "replacewith": "2", "condition": {"active": true, "pattern": "img", "match": "endswith"}})",
       {{"img_1.jpg", "img_1.jpg"}}},
      {R"({"replace": "1", "replacewith": "2", "condition": {"active": true, "pattern": "IMG_1", "match": "equals"}})",
       {{"img_1.jpg", "img_2.jpg"}}},
      {R"({"replace": "1", "replacewith": "2", "condition": {"active": true, "pattern": "^i.g_\\d$", "match": "regex"}})",
       {{"img_1.jpg", "img_2.jpg"}}},
      {R"({"replace": "1", "replacewith": "2",
          "condition": {"active": true, "pattern": "^i.g_\\d$", "match": "regex", "notmatching": true}})",
       {{"img_1.jpg", "img_1.jpg"}}},
      {R"({"replace": "1", "replacewith": "2",
          "condition": {"active": true, "pattern": "JPG", "field": "ext", "match": "equals"}})",
       {{"img_1.jpg", "img_2.jpg"}}},
      {R"({"replace": "1", "replacewith": "2",
          "condition": {"active": true, "pattern": "/photos/", "field": "path", "match": "equals"}})",
       {{"img_1.jpg", "img_2.jpg"}}},
      {R"({"replace": "1", "replacewith": "2", "condition": {"active": false, "pattern": "x", "notmatching": true}})",
       {{"img_1.jpg", "img_2.jpg"}}},
      // A condition that does not match spares the item the tag check's code.
      {R"({"replace": "1", "replacewith": "<", "condition": {"active": true, "pattern": "x"}})",
       {{"img_1.jpg", "img_1.jpg"}}},
  };
  // The method's name is passed apart from the rows, whose JSON has no "methodname" member.
  testing::ExpectMethodCases("replace", cases);
}

// A search expression that does not compile is recorded on its item and ends the loop;
// ApplyIfActive itself returns normally.
TEST_F(Replace, InvalidExpressionStopsTheMethodAtItsItem) {
  TRunContext run;
  // The expression is the item's own name: valid for the first, not for the
  // second; the third would change if the method went on.
  TBatchMethodReplace method;
  // The tag is expanded before the expression is compiled, so each item has its own expression:
  // "a1", then "(", then "b". The last one would match b.txt and make it x.txt, which is how a
  // loop that went on would show.
  method.Replace = "<name>";
  method.ReplaceWith = "x";
  method.RegularExpressions = true;
  TRenInfo a("/p/a1.txt", true), bad("/p/(.txt", true), b("/p/b.txt", true);
  a.NewName = "a1.txt";
  bad.NewName = "(.txt";
  b.NewName = "b.txt";
  // The list holds plain pointers, so the items must outlive the call.
  TRenInfoList items{&a, &bad, &b};
  method.ApplyIfActive(run, items);
  EXPECT_EQ(a.NewName, "x.txt");
  EXPECT_EQ(a.ErrorCode, TStatus::Ok);
  EXPECT_EQ(bad.NewName, "(.txt");
  EXPECT_EQ(bad.ErrorCode, TStatus::RegexError);
  EXPECT_EQ(bad.ErrorMessage, "missing closing parenthesis");
  // The item after the failure keeps both its name and its Ok status: nothing on it tells that it
  // was never worked on.
  EXPECT_EQ(b.NewName, "b.txt");
  EXPECT_EQ(b.ErrorCode, TStatus::Ok);
}

// The replacement text is expanded anew for each item, so the counter moves on from one item to
// the next within a single call.
TEST_F(Replace, TagsGiveEachItemItsOwnValue) {
  TRunContext run;
  TBatchMethodReplace method;
  method.Replace = "IMG";
  method.ReplaceWith = "<Inc Nr:1>";
  std::vector<TRenInfo> owned;
  // The list below keeps pointers into this vector. Without the reserve, a later emplace_back
  // could move the items and leave those pointers dangling, so the number must not be less than
  // the count of names.
  owned.reserve(3);
  TRenInfoList items;
  for (const char* name : {"IMG_a.jpg", "IMG_b.jpg", "IMG_c.jpg"}) {
    owned.emplace_back(std::string("/p/") + name, true);
    owned.back().NewName = name;
    items.push_back(&owned.back());
  }
  // Keep this equal to the number of names in the loop above.
  run.ItemCount = 3;
  method.ApplyIfActive(run, items);
  // "IMG" gives way to the counter's value, which starts at 1 for the first item: IMG_a.jpg
  // becomes 1_a.jpg, and the next two get 2 and 3.
  EXPECT_EQ(owned[0].NewName, "1_a.jpg");
  EXPECT_EQ(owned[1].NewName, "2_b.jpg");
  EXPECT_EQ(owned[2].NewName, "3_c.jpg");
}

// The tag check marks an item only if the condition lets it through and its status is still Ok.
// The three items cover the three outcomes: marked, failed earlier, and left out by the condition.
TEST_F(Replace, TagErrorReachesOnlyMatchingItemsStillOk) {
  TRunContext run;
  TBatchMethodReplace method;
  method.Replace = "a";
  // The tag has no closing ">", which makes the text unbalanced.
  method.ReplaceWith = "<inc nr";
  method.Condition->SetPattern("keep");
  // Turns the condition round: a.txt and b.txt take part, and keep.txt is left out.
  method.Condition->NotMatching = true;
  method.Condition->SetActive(true);
  TRenInfo ok("/p/a.txt", true), failed("/p/b.txt", true), skipped("/p/keep.txt", true);
  ok.NewName = "a.txt";
  failed.NewName = "b.txt";
  // A code other than TagError, so that an overwritten status would be noticed.
  failed.ErrorCode = TStatus::ScriptError;
  skipped.NewName = "keep.txt";
  TRenInfoList items{&ok, &failed, &skipped};
  method.ApplyIfActive(run, items);
  EXPECT_EQ(ok.ErrorCode, TStatus::TagError);
  EXPECT_EQ(ok.NewName, "a.txt");
  EXPECT_EQ(failed.ErrorCode, TStatus::ScriptError);
  EXPECT_EQ(skipped.ErrorCode, TStatus::Ok);

  // With valid settings, an item that already failed is still worked on.
  method.ReplaceWith = "x";
  // The item "ok" still carries TagError from the first call and is renamed all the same. The name
  // part of b.txt has no "a", so it stays, and its ScriptError shows that a good run does not
  // clear an earlier status.
  method.ApplyIfActive(run, items);
  EXPECT_EQ(ok.NewName, "x.txt");
  EXPECT_EQ(failed.NewName, "b.txt");
  EXPECT_EQ(failed.ErrorCode, TStatus::ScriptError);
}

// Unlike a bad search expression, which becomes an item's status, a bad expression in the
// condition leaves the method as an exception.
TEST_F(Replace, ConditionWithInvalidExpressionLeavesApply) {
  TBatchMethodReplace method;
  method.Replace = "a";
  method.ReplaceWith = "x";
  // The message has the prefix "TRegExpr compile: " here, while the status message of a bad search
  // expression is the bare reason.
  testing::ExpectBadConditionRaises(method, "(", "TRegExpr compile: missing closing parenthesis");
}

TEST_F(Replace, StoredForms) {
  // Key/value text: only "1" is true, a count that is not a number is 0.
  TBatchMethodReplace method;
  // A character that would end a value or a pair is stored as its decimal code between "$?$" and
  // "$:$": 59 is ";" and 34 is the double quote. So the stored search text reads back as a;b/c.
  // The apply-to name is read in either letter case.
  method.LoadFromText(
      "methodname:\"replace\";replace:\"a$?$59$:$b/c\";replacewith:\"$?$34$:$x\";casesensitive:\"true\";"
      "regularexpressions:\"1\";applyto:\"Extension\";occurrence:\"x\";");
  EXPECT_EQ(method.Replace, "a;b/c");
  EXPECT_EQ(method.ReplaceWith, "\"x");
  EXPECT_FALSE(method.CaseSensitive);
  EXPECT_TRUE(method.RegularExpressions);
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_EQ(method.Occurrence, 0);
  // The summary is the search text and the replacement joined by ":", with the search terms left
  // unsplit.
  EXPECT_EQ(method.GetSummary(), "a;b/c:\"x");

  TKeyValueList list;
  // A negative count is stored as it is, neither clamped nor refused.
  method.Occurrence = -2;
  method.SaveToStrings(list);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"replace", "a;b/c"},        {"replacewith", "\"x"},   {"casesensitive", "0"},
      {"regularexpressions", "1"}, {"applyto", "extension"}, {"occurrence", "-2"}};
  // The order of the pairs counts in this comparison. The values stand here in plain form, with
  // ";" and the quote not yet encoded.
  EXPECT_EQ(list.Pairs(), expected);

  // JSON: members of another type read as their defaults.
  TBatchMethodReplace fromJson;
  // A value of the wrong type is not converted, however close it looks: the number 1 is not true,
  // the text "true" is not true, and "3" is not 3.
  fromJson.LoadFromJSON(json::parse(
      R"({"replace": 5, "replacewith": "y", "casesensitive": 1, "regularexpressions": "true",
          "applyto": "NameAndExtension", "occurrence": "3", "active": false})"));
  EXPECT_EQ(fromJson.Replace, "");
  EXPECT_EQ(fromJson.ReplaceWith, "y");
  EXPECT_FALSE(fromJson.CaseSensitive);
  EXPECT_FALSE(fromJson.RegularExpressions);
  EXPECT_EQ(fromJson.ApplyTo, kApplyToNameAndExtension);
  EXPECT_EQ(fromJson.Occurrence, 0);
  EXPECT_FALSE(fromJson.Active);

  const json saved = method.SaveToJSON();
  // The order of JSON members does not matter here. The method's condition was never set up, and
  // no "condition" member is written.
  EXPECT_EQ(saved, json::parse(R"({"methodname": "replace", "active": true, "replace": "a;b/c",
      "replacewith": "\"x", "casesensitive": false, "regularexpressions": true, "applyto": "extension",
      "occurrence": -2})"));
  TBatchMethodReplace reloaded;
  reloaded.LoadFromJSON(saved);
  EXPECT_EQ(reloaded.SaveToJSON(), saved);

  // All three spellings create the same class, which then reports "replace" as its name.
  for (const char* name : {"replace", "TRenMethod_Replace", "Replace"}) {
    std::unique_ptr<TBatchMethod> created = TBatchMethodPersist::CreateMethod(name);
    EXPECT_NE(dynamic_cast<TBatchMethodReplace*>(created.get()), nullptr) << name;
    EXPECT_EQ(created->GetMethodName(), "replace");
    EXPECT_EQ(created->GetDisplayName(), "Replace");
  }

  // An unknown apply-to name fails the load instead of falling back to a default. The message
  // shows the value in lower case, so "Bogus" appears as "bogus".
  TBatchMethodReplace bad;
  EXPECT_THROW_MSG(bad.LoadFromJSON(json::parse(R"({"applyto": "Bogus"})")), Exception,
                   "ApplyTo not recognized (bogus)");
}

// These helpers need no run or items. The empty text has no terms at all, while "/" has two empty
// ones. Empty terms are kept by the split and skipped only when the method runs, and tags come
// through unexpanded.
TEST(ReplaceTerms, SplitAndTemplates) {
  EXPECT_EQ(SplitSearchTerms(""), std::vector<std::string>{});
  EXPECT_EQ(SplitSearchTerms("a/b\\c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitSearchTerms("/"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(SplitSearchTerms("a//<x>"), (std::vector<std::string>{"a", "", "<x>"}));
  // Only a backslash right before a digit becomes "$". The one before "x" and the one at the end
  // stay as they are.
  EXPECT_EQ(BackslashGroupsToDollars("\\2-\\1\\x\\"), "$2-$1\\x\\");
  // The input is two backslashes and a 1. The first backslash does not escape the second: it is
  // kept, and the second still turns into "$", giving a backslash followed by $1.
  EXPECT_EQ(BackslashGroupsToDollars("\\\\1"), "\\$1");
}

}  // namespace
}  // namespace brix
