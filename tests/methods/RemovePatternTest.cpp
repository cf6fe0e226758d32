// The remove-pattern method: one table of settings, each run in both stored
// forms (JSON, and the key/value text when the case has no condition), an
// invalid expression that fails only its own item, and the stored forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/Regex.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_RemovePattern.h"
#include "support/MethodTesting.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

using json = nlohmann::json;

using RemovePattern = testing::MethodTest;

TEST_F(RemovePattern, TableInBothStoredForms) {
  // Without expressions, "/" and "\" both part the pattern into alternatives, so "copy/(1)" takes
  // "copy" and "(1)" out of "copy of x (1)" and leaves " of x ". A "*" takes a whole run: "_*"
  // cuts "IMG_0042_x" from its first "_" to the end of the name, and "a*b/c" removes just the
  // first "ab" of "cabcab". As an expression, "a/b" is not parted, so "ab" stays. Unbalanced tags
  // give 116 even when they stand after a "/".
  const std::vector<testing::TMethodCase> cases = {
      {R"j({"pattern": "copy/(1)"})j", {{"copy of x (1)", " of x "}}},
      {R"j({"pattern": "copy\\(1)"})j", {{"copy of x (1)", " of x "}}},
      {R"({"pattern": "img"})", {{"IMG_img.jpg", "_.jpg"}}},
      {R"({"pattern": "img", "casesensitive": true})", {{"IMG_img.jpg", "IMG_.jpg"}}},
      {R"({"pattern": "É"})", {{"cafés", "cafs"}}},
      {R"({"pattern": "_*"})", {{"IMG_0042_x.jpg", "IMG.jpg"}}},
      {R"({"pattern": "a*b/c"})", {{"cabcab", "ccab"}}},
      {R"({"pattern": "*"})", {{"abc", ""}}},
      {R"({"pattern": "/"})", {{"abc", "abc"}}},
      {R"({"pattern": ""})", {{"abc", "abc"}}},
      {R"({"pattern": "\\s+", "regularexpressions": true})", {{"a  b c", "abc"}}},
      {R"({"pattern": "\\d", "regularexpressions": true})", {{"a1b22.mp3", "ab.mp3"}}},
      {R"({"pattern": "img", "regularexpressions": true})", {{"IMG_1", "_1"}}},
      {R"({"pattern": "img", "regularexpressions": true, "casesensitive": true})", {{"IMG_1", "IMG_1"}}},
      {R"({"pattern": "_<ext>", "regularexpressions": true})", {{"a_txt_b.txt", "a_b.txt"}}},
      {R"({"pattern": "a/b", "regularexpressions": true})", {{"ab", "ab"}}},
      {R"({"pattern": "(", "regularexpressions": true})",
       {{"a(b", "a(b", 117, "missing closing parenthesis"}}},
      {R"({"pattern": "a", "regularexpressions": true})",
       {{"\xFF"
         "a.txt",
         "\xFF.txt"}}},
      {R"({"pattern": "e", "applyto": "extension"})", {{"photo.jpeg", "photo.jpg"}}},
      {R"({"pattern": "jpeg", "applyto": "extension"})", {{"photo.jpeg", "photo."}}},
      {R"({"pattern": ".", "applyto": "nameandextension"})", {{"a.b.c", "abc"}}},
      {R"({"pattern": "."})", {{.OldName = "Holiday.2020", .NewName = "Holiday2020", .Folder = true}}},
      {R"({"pattern": "a<"})", {{"abc", "abc", 116}}},
      {R"({"pattern": "b/<", "regularexpressions": true})", {{"abc", "abc", 116}}},
      {R"({"pattern": "1", "condition": {"active": true, "pattern": "img", "match": "startswith"}})",
       {{"IMG_1", "IMG_"}}},
      {R"({"pattern": "1", "condition": {"active": true, "pattern": "_\\d$", "match": "regex", "notmatching": true}})",
       {{"IMG_1", "IMG_1"}}},
      {R"({"pattern": "1", "condition": {"active": true, "pattern": "img_1.jpg", "field": "newname", "match": "equals"}})",
       {{"IMG_1.jpg", "IMG_.jpg"}}},
  };
  // The condition on "newname" compares the name with its extension, "IMG_1.jpg", although the
  // removal works on the name part alone. With "notmatching" the expression does match "IMG_1", so
  // that item is skipped.
  testing::ExpectMethodCases("removepattern", cases);
}

// The tag is expanded for each item from its old name, so one method yields "(" for the first item
// and "b" for the second. The removal then works on the new name, which is why old and new names
// differ here.
TEST_F(RemovePattern, InvalidExpressionFailsOnlyItsItem) {
  TRunContext run;
  TBatchMethodRemovePattern method;
  method.Pattern = "<name>";
  method.RegularExpressions = true;
  TRenInfo bad("/p/(.txt", true), next("/p/b.txt", true);
  bad.NewName = "x(.txt";
  next.NewName = "xb.txt";
  TRenInfoList items{&bad, &next};
  method.ApplyIfActive(run, items);
  EXPECT_EQ(bad.ErrorCode, TStatus::RegexError);
  // The text comes without the "TRegExpr compile: " prefix that the remove method keeps in its
  // message.
  EXPECT_EQ(bad.ErrorMessage, "missing closing parenthesis");
  EXPECT_EQ(bad.NewName, "x(.txt");
  EXPECT_EQ(next.ErrorCode, TStatus::Ok);
  EXPECT_EQ(next.NewName, "x.txt");
}

// Unlike a bad pattern, which becomes status 117 on its item, a bad expression in the condition
// reaches the caller as an exception.
TEST_F(RemovePattern, ConditionWithInvalidExpressionLeavesApply) {
  TBatchMethodRemovePattern method;
  method.Pattern = "a";
  testing::ExpectBadConditionRaises(method, "[");
}

TEST_F(RemovePattern, StoredForms) {
  TBatchMethodRemovePattern method;
  // A ";" ends a field in this form, so one inside a value is stored as "$?$59$:$" and turned back
  // on loading.
  method.LoadFromText(
      "methodname:\"removepattern\";pattern:\"a$?$59$:$b\";casesensitive:\"1\";regularexpressions:\"yes\";"
      "applyto:\"NAMEANDEXTENSION\";");
  EXPECT_EQ(method.Pattern, "a;b");
  EXPECT_TRUE(method.CaseSensitive);
  // "yes" does not count as true here, while "1" does.
  EXPECT_FALSE(method.RegularExpressions);
  EXPECT_EQ(method.ApplyTo, kApplyToNameAndExtension);
  EXPECT_EQ(method.GetSummary(), "a;b");

  TKeyValueList list;
  method.SaveToStrings(list);
  // The pairs are compared in order, so a changed writing order fails the test too.
  std::vector<std::pair<std::string, std::string>> expected = {{"pattern", "a;b"},
                                                               {"casesensitive", "1"},
                                                               {"regularexpressions", "0"},
                                                               {"applyto", "nameandextension"}};
  EXPECT_EQ(list.Pairs(), expected);

  const json saved = method.SaveToJSON();
  // No "description" key is expected, since the loaded text gave none.
  EXPECT_EQ(saved, json::parse(R"({"methodname": "removepattern", "active": true, "pattern": "a;b",
      "casesensitive": true, "regularexpressions": false, "applyto": "nameandextension"})"));
  TBatchMethodRemovePattern reloaded;
  reloaded.LoadFromJSON(saved);
  EXPECT_EQ(reloaded.SaveToJSON(), saved);

  TBatchMethodRemovePattern defaults;
  // Mistyped values fall back to the defaults without an error. The text "1" means true in the
  // key/value form, but in JSON it is not a boolean and reads as false.
  defaults.LoadFromJSON(json::parse(R"({"pattern": ["x"], "casesensitive": "1", "applyto": 1})"));
  EXPECT_EQ(defaults.Pattern, "");
  EXPECT_FALSE(defaults.CaseSensitive);
  EXPECT_EQ(defaults.ApplyTo, kApplyToName);

  // Whichever name creates the method, it reports "removepattern", the name that is also saved.
  for (const char* name : {"removepattern", "TRenMethod_RemovePattern", "Remove pattern"}) {
    std::unique_ptr<TBatchMethod> created = TBatchMethodPersist::CreateMethod(name);
    EXPECT_NE(dynamic_cast<TBatchMethodRemovePattern*>(created.get()), nullptr) << name;
    EXPECT_EQ(created->GetMethodName(), "removepattern");
    EXPECT_EQ(created->GetDisplayName(), "Remove pattern");
  }
}

}  // namespace
}  // namespace brix
