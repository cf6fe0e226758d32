// The remove method: one table of settings run in both stored forms on small
// lists of items (positions and counts as numbers, found texts and
// expressions, forwards and backwards, in characters and in bytes), plus the
// stored forms and the errors that leave Apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/IntegerText.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_Remove.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using Remove = testing::MethodTest;

TEST_F(Remove, RemovesARunFromThePart) {
  const std::vector<testing::TMethodCase> cases = {
      // Numbers forwards; defaults remove the first character.
      {R"({"start": "2", "count": "3"})", {{"abcdef", "aef"}}},
      {R"({})", {{"photo.jpg", "hoto.jpg"}}},
      {R"({"start": "", "count": ""})", {{"photo.jpg", "hoto.jpg"}}},
      {R"({"start": "0", "count": "2"})", {{"abcdef", "abcdef"}}},
      {R"({"start": "7", "count": "2"})", {{"abcdef", "abcdef"}}},
      {R"({"start": "2", "count": "0"})", {{"abcdef", "abcdef"}}},
      {R"({"start": "2", "count": "99"})", {{"abcdef", "a"}}},
      // Backwards: the start is the last character removed.
      {R"({"start": "1", "count": "2", "backwards": true})", {{"abcdef", "abcd"}}},
      {R"({"start": "2", "count": "3", "backwards": true})", {{"abcdef", "abf"}}},
      {R"({"start": "6", "count": "2", "backwards": true})", {{"abcdef", "abcdef"}}},
      // A negative count (a count text found backwards right at its start)
      // removes to the end.
      {R"({"start": "3", "count": "c", "backwards": true})", {{"abcdef", "abcde"}}},
      // Texts: the start is the character after the text found; a count text
      // gives the characters up to it; texts not found resolve to 0.
      {R"({"start": "c", "count": "1"})", {{"abcdef", "abcef"}}},
      {R"({"start": "C", "count": "1"})", {{"abcdef", "abcef"}}},
      {R"({"start": "z", "count": "1"})", {{"abcdef", "abcdef"}}},
      {R"({"start": "b", "count": "e"})", {{"abcdef", "abef"}}},
      {R"({"start": "o", "count": "1", "backwards": true})", {{"photo", "phot"}}},
      // Tags are expanded for every item.
      {R"({"start": "<ext>", "count": "1"})", {{"jpg-photo.jpg", "jpgphoto.jpg"}, {"png-a.png", "pnga.png"}}},
      // Characters, not bytes, forwards and backwards.
      {R"({"start": "4", "count": "1"})", {{"caf\xC3\xA9s.txt", "cafs.txt"}}},
      {R"({"start": "1", "count": "1", "backwards": true})", {{"caf\xC3\xA9.txt", "caf.txt"}}},
      {R"({"start": "o", "count": "1", "backwards": true})", {{"caf\xC3\xA9 photo", "caf\xC3\xA9 phot"}}},
      {R"({"start": "\u00e9", "count": "1"})", {{"caf\xC3\xA9 photo", "caf\xC3\xA9photo"}}},
      {R"({"start": "2", "count": "1"})", {{"a\xFF\xFE", "a\xFE"}}},
      // Expressions count bytes from the start, ignore backwards and may
      // split a character.
      {R"({"start": "\\d", "count": "1", "regularexpressions": true})", {{"ab1cd", "ab1d"}}},
      {R"({"start": "1", "count": "c", "regularexpressions": true})", {{"abcdef", "cdef"}}},
      {R"({"start": "2", "count": "1", "backwards": true, "regularexpressions": true})",
       {{"abcdef", "acdef"}}},
      {R"({"start": "2", "count": "1", "regularexpressions": true})", {{"x\xC3\xA9", "x\xA9"}}},
      {R"({"start": "z", "count": "1", "regularexpressions": true})", {{"abcdef", "abcdef"}}},
      // The apply-to part; folders are worked on whole.
      {R"({"applyto": "extension"})", {{"photo.jpeg", "photo.peg"}}},
      {R"({"start": "1", "count": "9", "applyto": "extension"})", {{"photo.jpeg", "photo."}}},
      {R"({"start": "6", "count": "9", "applyto": "nameandextension"})", {{"photo.jpeg", "photo"}}},
      {R"({"start": "1", "count": "1"})",
       {{.OldName = "Holiday.2020", .NewName = "oliday.2020", .Folder = true}}},
      // Unbalanced tags in start or count: 116 on the items at 100 or below.
      {R"({"start": "<name", "count": "1"})",
       {{"abc", "abc", 116}, {.OldName = "def", .NewName = "def", .Status = 105, .StatusBefore = 105}}},
      {R"({"start": "1", "count": "a>"})", {{"abc", "abc", 116}}},
      // An invalid expression: 117 with the engine's whole message; the name
      // stays and the other items go on.
      {R"({"start": "(", "regularexpressions": true})",
       {{"abc", "abc", 117, "TRegExpr compile: missing closing parenthesis"},
        {.OldName = "def",
         .NewName = "def",
         .Status = 117,
         .Message = "TRegExpr compile: missing closing parenthesis",
         .StatusBefore = 115}}},
      // Nor is the part put back: a name without an extension keeps no dot.
      {R"({"start": "(", "regularexpressions": true, "applyto": "extension"})",
       {{"d", "d", 117, "TRegExpr compile: missing closing parenthesis"}}},
      // Conditions (JSON only).
      {R"({"condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})",
       {{"a1.jpg", "1.jpg"}, {"b1.png", "b1.png"}}},
  };
  testing::ExpectMethodCases("remove", cases);
}

TEST_F(Remove, NumbersBeyondThe32BitRangeLeaveApply) {
  TRunContext run;
  TBatchMethodRemove method;
  method.Start = "2147483648";
  TRenInfo item("/p/abc", true);
  item.NewName = "abc";
  TRenInfoList list{&item};
  EXPECT_THROW_MSG(method.Apply(run, list), EConvertError, "\"2147483648\" is an invalid integer");
  method.Start = "1";
  method.Count = "99999999999";
  EXPECT_THROW_MSG(method.Apply(run, list), EConvertError, "\"99999999999\" is an invalid integer");
  EXPECT_EQ(item.NewName, "abc");
  // The largest numbers are taken and clamped to the part.
  method.Start = "1";
  method.Count = "2147483647";
  method.Apply(run, list);
  EXPECT_EQ(item.NewName, "");
  item.NewName = "abc";
  method.Backwards = true;
  method.Start = "2147483647";
  method.Apply(run, list);
  EXPECT_EQ(item.NewName, "abc");
}

TEST_F(Remove, StoredForms) {
  TBatchMethodRemove method;
  method.LoadFromText(
      "methodname:\"remove\";start:\"<ext>\";count:\"\";backwards:\"1\";applyto:\"extension\";"
      "regularexpressions:\"true\";");
  EXPECT_EQ(method.Start, "<ext>");
  EXPECT_EQ(method.Count, "1");
  EXPECT_TRUE(method.Backwards);
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_FALSE(method.RegularExpressions);
  EXPECT_EQ(method.GetSummary(), "<ext>:1");
  EXPECT_EQ(method.GetDisplayName(), "Remove");

  const std::vector<std::pair<std::string, std::string>> pairs = {{"start", "<ext>"},
                                                                  {"count", "1"},
                                                                  {"backwards", "1"},
                                                                  {"applyto", "extension"},
                                                                  {"regularexpressions", "0"}};
  EXPECT_EQ(testing::SavedPairs(method), pairs);
  EXPECT_EQ(method.SaveToJSON(), nlohmann::json::parse(R"({"methodname": "remove", "active": true,
      "start": "<ext>", "count": "1", "backwards": true, "applyto": "extension", "regularexpressions": false})"));
}

}  // namespace
}  // namespace brix
