// The list-replace method: one table of settings, each run in both stored
// forms (JSON, and the key/value text when the case has no condition); the
// splitting of wildcard lines; the missing replacement line that ends the
// run; an invalid expression that fails only its pair; and the stored forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/Exceptions.h"
#include "common/Regex.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_ListReplace.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

using json = nlohmann::json;
using Lines = std::vector<std::string>;

using ListReplace = testing::MethodTest;

TEST_F(ListReplace, TableInBothStoredForms) {
  // The raw strings are JSON, where two backslashes mean one in the search line. In the second
  // row, a becomes x and the next pair turns that x into y, so swapping pairs changes results.
  // Once some line has a wildcard, a line or piece without one no longer replaces part of a name:
  // a with b* turns ab1 into ay, not xy, and my file* leaves the word my in place. A number after
  // the new name is the expected error code, and a text after it the expected message.
  const std::vector<testing::TMethodCase> cases = {
      // Pairs act in order, each on the result of the one before.
      {R"({"replace": ["a", "b"], "replacewith": ["x", "y"]})", {{"aabb", "xxyy"}}},
      {R"({"replace": ["a", "x"], "replacewith": ["x", "y"]})", {{"a", "y"}}},
      {R"({"replace": ["a/b"], "replacewith": ["x"]})", {{"ab", "ab"}}},  // "/" is no separator here
      {R"({"replace": ["a"], "replacewith": ["x", "y", "z"]})", {{"ab", "xb"}}},
      {R"({"replace": ["a", ""], "replacewith": ["x"]})", {{"ab", "xb"}}},  // an empty line needs no partner
      {R"({"replace": [], "replacewith": []})", {{"ab", "ab"}}},
      {R"({"replace": ["IMG"], "replacewith": ["x"]})", {{"img_IMG", "x_x"}}},
      {R"({"replace": ["IMG"], "replacewith": ["x"], "casesensitive": true})", {{"img_IMG", "img_x"}}},
      {R"({"replace": ["<"], "replacewith": ["x"]})", {{"a<b", "axb"}}},  // plain lines are not tag-checked
      // Wildcard lines: split at "\" and at blanks, quotes keep a line whole.
      {R"({"replace": ["IMG_*\\DSC_*"], "replacewith": ["photo_"]})", {{"DSC_0001", "photo_"}}},
      {R"({"replace": ["IMG_*\\DSC_*"], "replacewith": ["photo_"]})", {{"IMG_1 DSC_2", "photo_"}}},
      {R"({"replace": ["a*\\b*", "c*\\d*"], "replacewith": ["1", "2"]})", {{"xd9", "x2"}}},
      {R"({"replace": ["a*\\b*", "c*\\d*"], "replacewith": ["1", "2"]})", {{"xb9", "x1"}}},
      {R"({"replace": ["my file*"], "replacewith": ["x"]})", {{"my file1", "my x"}}},
      {R"({"replace": ["\"my file*\""], "replacewith": ["x"]})", {{"my file1", "x"}}},
      {R"({"replace": ["a", "b*"], "replacewith": ["x", "y"]})", {{"ab1", "ay"}}},
      {R"({"replace": ["_*"], "replacewith": [""]})", {{"IMG_0042.jpg", "IMG.jpg"}}},
      // Regular expressions: every match, back-references, the lone "$".
      {R"j({"replace": ["(\\d+)-(\\d+)", "x"], "replacewith": ["\\2-\\1", "y"], "regularexpressions": true})j",
       {{"12-34x", "34-12y"}}},
      {R"({"replace": ["a"], "replacewith": ["$$"], "regularexpressions": true})", {{"banana", "bnn"}}},
      {R"({"replace": ["img"], "replacewith": ["x"], "regularexpressions": true})", {{"IMG_1", "x_1"}}},
      {R"({"replace": ["img"], "replacewith": ["x"], "regularexpressions": true, "casesensitive": true})",
       {{"IMG_1", "IMG_1"}}},
      {R"({"replace": ["(", "a"], "replacewith": ["z", "b"], "regularexpressions": true})",
       {{"aa", "bb", 117, "missing closing parenthesis"}}},
      // Tags in any line, expanded per item.
      {R"({"replace": ["q", "<EXT>"], "replacewith": ["", "E"], "applyto": "nameandextension"})",
       {{"a.txt", "a.E"}}},
      {R"({"replace": ["a"], "replacewith": ["<ext>"]})", {{"a.txt", "txt.txt"}}},
      {R"({"replace": ["a"], "replacewith": ["x", "<"]})", {{"a", "a", 116}}},
      {R"({"replace": ["<"], "replacewith": ["x"], "regularexpressions": true})", {{"a<", "a<", 116}}},
      {R"({"replace": ["a*\\<"], "replacewith": ["x"]})", {{"a<", "a<", 116}}},
      // A failed tag check comes before any missing replacement line.
      {R"({"replace": ["a", "b"], "replacewith": ["<"]})", {{"ab", "ab", 116}}},
      // Apply-to parts.
      {R"({"replace": ["e"], "replacewith": ["E"], "applyto": "extension"})", {{"free.jpeg", "free.jpEg"}}},
      {R"({"replace": ["jpeg"], "replacewith": [""], "applyto": "extension"})", {{"photo.jpeg", "photo."}}},
      {R"({"replace": ["."], "replacewith": ["_"]})",
       {{.OldName = "Holiday.2020", .NewName = "Holiday_2020", .Folder = true}}},
      // Conditions.
      {R"({"replace": ["1"], "replacewith": ["2"], "condition": {"active": true, "pattern": "_1", "match": "endswith"}})",
       {{"IMG_1.jpg", "IMG_2.jpg"}}},
      {R"({"replace": ["1"], "replacewith": ["2"], "condition": {"active": true, "pattern": "png", "field": "newext"}})",
       {{"IMG_1.jpg", "IMG_1.jpg"}}},
  };
  testing::ExpectMethodCases("listreplace", cases);
}

TEST(ListReplaceText, WildcardLinesSplitLikeDelimitedText) {
  // In these literals each pair of backslashes is one. A backslash separates pieces even when
  // nothing stands beside it, so doubled, leading and trailing ones give empty pieces, while runs
  // of blanks around it give none. Inside quotes both separators are plain text and a doubled
  // quote means one quote. A closing quote ends its piece without a separator, so "ab"cd* gives ab
  // and cd*, and an unclosed quote runs to the end of the line.
  const std::pair<std::string, Lines> cases[] = {
      {"IMG_*\\DSC_*", {"IMG_*", "DSC_*"}},
      {"my file*", {"my", "file*"}},
      {"\"my file*\"", {"my file*"}},
      {"\"a\\b*\"\\c", {"a\\b*", "c"}},
      {"\"say \"\"hi\"\"*\"", {"say \"hi\"*"}},
      {"\"open*", {"open*"}},
      {"\"ab\"cd*", {"ab", "cd*"}},
      {"a\\\\b*", {"a", "", "b*"}},
      {"a*\\", {"a*", ""}},
      {"\\a*", {"", "a*"}},
      {"  a*  \\  b*  ", {"a*", "b*"}},
      {"*", {"*"}},
  };
  for (const auto& [line, pieces] : cases)
    EXPECT_EQ(TBatchMethodListReplace::SplitWildcardLine(line), pieces) << line;
}

TEST_F(ListReplace, MissingReplacementLineEndsTheRun) {
  TRunContext run;
  struct Case {
    Lines search, replacements;
    bool regex;
    std::string message;
  };
  // The line number in the message counts from 1 and refers to the search list, not to the pieces
  // of a split line. The check doesn't depend on a match: zzz is not in the name, yet its missing
  // partner still raises. With no replacements at all, the first line is the one reported.
  const Case cases[] = {
      {{"a", "b"}, {"x"}, false, "List replace: search line 2 has no replacement line"},
      {{"a", "zzz"}, {"x"}, false, "List replace: search line 2 has no replacement line"},  // absent text too
      {{"a", "b"}, {"x"}, true, "List replace: search line 2 has no replacement line"},
      {{"a", "q*"}, {"x"}, false, "List replace: search line 2 has no replacement line"},  // split line
      {{"a*", "b"}, {}, false, "List replace: search line 1 has no replacement line"},
  };
  for (const Case& c : cases) {
    TBatchMethodListReplace method;
    method.Replace = c.search;
    method.ReplaceWith = c.replacements;
    method.RegularExpressions = c.regex;
    // Made anew for each case, because pairs ahead of the missing one may already have changed the
    // name when the exception leaves the call.
    TRenInfo item("/p/ab.txt", true);
    item.NewName = "ab.txt";
    TRenInfoList items{&item};
    // This error leaves ApplyIfActive as an exception and so stops the caller. An invalid search
    // expression is instead noted on the item, and the work goes on.
    EXPECT_THROW_MSG(method.ApplyIfActive(run, items), Exception, c.message);
  }

  // A line whose tags expand to nothing needs no partner.
  TBatchMethodListReplace method;
  // The unknown tag passes the tag check and expands to empty text, and an empty search line is
  // skipped before its partner is looked up. So the check for a partner has to come after
  // expansion, per item: testing the raw lines up front would raise here.
  method.Replace = {"a", "<nosuchtag>"};
  method.ReplaceWith = {"x"};
  TRenInfo item("/p/ab.txt", true);
  item.NewName = "ab.txt";
  TRenInfoList items{&item};
  method.ApplyIfActive(run, items);
  EXPECT_EQ(item.NewName, "xb.txt");
}

TEST_F(ListReplace, InvalidExpressionFailsOnlyItsItemAndPair) {
  TRunContext run;
  TBatchMethodListReplace method;
  // The tag is expanded for each item and its text is used as an expression without escaping. For
  // the first item it gives (1, whose parenthesis never closes; for the second it gives b1, which
  // is valid. Whether this pair works is thus known only per item.
  method.Replace = {"<name>", "\\d"};
  method.ReplaceWith = {"N", "#"};
  method.RegularExpressions = true;
  TRenInfo bad("/p/(1.txt", true), next("/p/b1.txt", true);
  bad.NewName = "(1.txt";
  next.NewName = "b1.txt";
  TRenInfoList items{&bad, &next};
  method.ApplyIfActive(run, items);
  EXPECT_EQ(bad.ErrorCode, TStatus::RegexError);
  EXPECT_EQ(bad.ErrorMessage, "missing closing parenthesis");
  // The second pair still ran after the first had failed: the digit 1 became #. The error stays on
  // the item although a later pair succeeded.
  EXPECT_EQ(bad.NewName, "(#.txt");
  EXPECT_EQ(next.ErrorCode, TStatus::Ok);
  // The first pair turned b1 into N, which leaves no digit for the second. The failure of the item
  // before has no effect here.
  EXPECT_EQ(next.NewName, "N.txt");
}

TEST_F(ListReplace, ConditionWithInvalidExpressionLeavesApply) {
  TBatchMethodListReplace method;
  method.Replace = {"a"};
  method.ReplaceWith = {"x"};
  // The repeat count has a minimum of 2 above its maximum of 1, which makes the expression
  // invalid. A condition belongs to the whole method, not to one pair, so unlike a bad search line
  // it is expected to raise.
  testing::ExpectBadConditionRaises(method, "a{2,1}");
}

TEST_F(ListReplace, StoredForms) {
  TBatchMethodListReplace method;
  // The replace value is unescaped to a, CR LF, b;, CR LF, and then split into two lines, the
  // final break adding none. The other list uses a bare LF and has no final break, to show that
  // either style is read.
  method.LoadFromText(
      "methodname:\"listreplace\";replace:\"a$?$13$:$$?$10$:$b$?$59$:$$?$13$:$$?$10$:$\";"
      "replacewith:\"x$?$10$:$y\";casesensitive:\"1\";regularexpressions:\"0\";applyto:\"extension\";");
  EXPECT_EQ(method.Replace, (Lines{"a", "b;"}));
  EXPECT_EQ(method.ReplaceWith, (Lines{"x", "y"}));
  EXPECT_TRUE(method.CaseSensitive);
  EXPECT_FALSE(method.RegularExpressions);
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  // The summary is both lists as text with a colon between them. Each line ends in CR LF, so the
  // colon starts a line of its own.
  EXPECT_EQ(method.GetSummary(), "a\r\nb;\r\n:x\r\ny\r\n");

  TKeyValueList list;
  method.SaveToStrings(list);
  // Saving normalizes the breaks: y came in after a bare LF with nothing behind it, and now each
  // line ends in an escaped CR LF. The semicolon of b; is left as it is, since just the line
  // breaks are escaped here. The pairs must also keep this order.
  std::vector<std::pair<std::string, std::string>> expected = {
      {"replace", "a$?$13$:$$?$10$:$b;$?$13$:$$?$10$:$"},
      {"replacewith", "x$?$13$:$$?$10$:$y$?$13$:$$?$10$:$"},
      {"casesensitive", "1"},
      {"regularexpressions", "0"},
      {"applyto", "extension"}};
  EXPECT_EQ(list.Pairs(), expected);

  const json saved = method.SaveToJSON();
  EXPECT_EQ(saved, json::parse(R"({"methodname": "listreplace", "active": true, "replace": ["a", "b;"],
      "replacewith": ["x", "y"], "casesensitive": true, "regularexpressions": false, "applyto": "extension"})"));
  TBatchMethodListReplace reloaded;
  reloaded.LoadFromJSON(saved);
  EXPECT_EQ(reloaded.SaveToJSON(), saved);

  // A missing list is empty; a list of another type fails the load.
  reloaded.LoadFromJSON(json::parse(R"({"replacewith": ["z"]})"));
  // The object still held a and b; from the load before, so the empty list shows that a missing
  // key clears the setting and does not leave it alone.
  EXPECT_EQ(reloaded.Replace, Lines{});
  EXPECT_EQ(reloaded.ReplaceWith, Lines{"z"});
  EXPECT_THROW_MSG(reloaded.LoadFromJSON(json::parse(R"({"replace": "a"})")), EInvalidCast,
                   "Invalid type cast");

  // The factory accepts three spellings for the same method: the name that is saved, a second
  // class-like name, and the display name. Whichever was used, the object reports listreplace, so
  // saving it writes that one.
  for (const char* name : {"listreplace", "TRenMethod_ListReplace", "List replace"}) {
    std::unique_ptr<TBatchMethod> created = TBatchMethodPersist::CreateMethod(name);
    EXPECT_NE(dynamic_cast<TBatchMethodListReplace*>(created.get()), nullptr) << name;
    EXPECT_EQ(created->GetMethodName(), "listreplace");
    EXPECT_EQ(created->GetDisplayName(), "List replace");
  }
}

}  // namespace
}  // namespace brix
