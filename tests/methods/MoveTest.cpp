// The move method: one table of settings run in both stored forms (runs
// moved towards either end, targets at and past the end, relative targets,
// backwards, characters and bytes, tag and expression errors), plus the
// stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_Move.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using Move = testing::MethodTest;

TEST_F(Move, MovesARunWithinThePart) {
  TRunContext run;
  const std::vector<testing::TMethodCase> cases = {
      // Towards the end, towards the start, a short step.
      {R"({"movefrom": "1", "movecount": "2", "moveto": "5"})", {{"abcdef", "cdefab"}}},
      {R"({"movefrom": "5", "movecount": "2", "moveto": "1"})", {{"abcdef", "efabcd"}}},
      {R"({"movefrom": "2", "movecount": "2", "moveto": "3"})", {{"abcdef", "adbcef"}}},
      {R"({})", {{"abc.jpg", "abc.jpg"}}},
      {R"({"movefrom": "", "movecount": "", "moveto": "3"})", {{"abc.jpg", "bca.jpg"}}},
      // A target at or past the end of what remains appends the run.
      {R"({"movefrom": "2", "movecount": "2", "moveto": "4"})", {{"abcdef", "adefbc"}}},
      {R"({"movefrom": "2", "movecount": "2", "moveto": "5"})", {{"abcdef", "adefbc"}}},
      {R"({"movefrom": "2", "movecount": "2", "moveto": "6"})", {{"abcdef", "adefbc"}}},
      {R"({"movefrom": "2", "movecount": "2", "moveto": "99"})", {{"abcdef", "adefbc"}}},
      {R"({"movefrom": "5", "movecount": "9", "moveto": "1"})", {{"abcdef", "efabcd"}}},
      // Relative: the target counts from the run's start (3 from 2 is 4).
      {R"({"movefrom": "2", "movecount": "1", "moveto": "3", "relative": true})", {{"abcdef", "acdbef"}}},
      {R"({"movefrom": "2", "movecount": "1", "moveto": "3"})", {{"abcdef", "acbdef"}}},
      // Backwards: from and to name the last character of the run and of its
      // target; the run is never lost.
      {R"({"movefrom": "1", "movecount": "2", "moveto": "3", "backwards": true})", {{"abcdef", "abefcd"}}},
      {R"({"movefrom": "1", "movecount": "2", "moveto": "6", "backwards": true})", {{"abcdef", "efabcd"}}},
      {R"({"movefrom": "5", "movecount": "3", "moveto": "1", "backwards": true})", {{"abcdef", "abcdef"}}},
      // Whatever resolves to 0 leaves the part unchanged.
      {R"({"movefrom": "0", "movecount": "2", "moveto": "5"})", {{"abcdef", "abcdef"}}},
      {R"({"movefrom": "1", "movecount": "0", "moveto": "5"})", {{"abcdef", "abcdef"}}},
      {R"({"movefrom": "1", "movecount": "2", "moveto": "0"})", {{"abcdef", "abcdef"}}},
      {R"({"movefrom": "z", "movecount": "2", "moveto": "5"})", {{"abcdef", "abcdef"}}},
      {R"({"movefrom": "1", "movecount": "2", "moveto": "z"})", {{"abcdef", "abcdef"}}},
      // Texts: from the character after the text, a count up to a text, a
      // target after a text (counted with the run still in place, so the
      // run lands one further on).
      {R"({"movefrom": "-", "movecount": "_", "moveto": "1"})", {{"photo-2024_x", "2024photo-_x"}}},
      {R"({"movefrom": "1", "movecount": "5", "moveto": "_"})", {{"photo-2024_x", "-2024_xphoto"}}},
      // Characters, not bytes, forwards and backwards.
      {R"({"movefrom": "1", "movecount": "1", "moveto": "9"})",
       {{"\xC3\xA9"
         "abcd",
         "abcd\xC3\xA9"}}},
      {R"({"movefrom": "1", "movecount": "1", "moveto": "4", "backwards": true})",
       {{"caf\xC3\xA9",
         "\xC3\xA9"
         "caf"}}},
      {R"({"movefrom": "\u00e9", "movecount": "1", "moveto": "1"})", {{"caf\xC3\xA9s", "scaf\xC3\xA9"}}},
      // Expressions count bytes from the start (backwards and relative do not
      // change the resolution, the backwards steps of the move still apply)
      // and may split a character.
      {R"({"movefrom": "b", "movecount": "1", "moveto": "1", "regularexpressions": true})",
       {{"abcdef", "cabdef"}}},
      {R"({"movefrom": "4", "movecount": "2", "moveto": "1", "regularexpressions": true, "backwards": true})",
       {{"abcdef", "cdabef"}}},
      {R"({"movefrom": "2", "movecount": "1", "moveto": "9", "regularexpressions": true})",
       {{"\xC3\xA9x", "\xC3x\xA9"}}},
      {R"({"movefrom": "2", "movecount": "1", "moveto": "2", "regularexpressions": true, "relative": true})",
       {{"abcdef", "abcdef"}}},
      // Tags per item.
      {R"({"movefrom": "<ext>", "movecount": "1", "moveto": "99"})",
       {{"jpg-a.jpg", "jpga-.jpg"}, {"png_b.png", "pngb_.png"}}},
      // The apply-to part; folders are worked on whole.
      {R"({"movefrom": "1", "movecount": "1", "moveto": "9", "applyto": "extension"})",
       {{"a.jpeg", "a.pegj"}}},
      {R"({"movefrom": "1", "movecount": "1", "moveto": "99", "applyto": "nameandextension"})",
       {{"a.jpeg", ".jpega"}}},
      {R"({"movefrom": "1", "movecount": "1", "moveto": "99"})",
       {{.OldName = "Holiday.2020", .NewName = "oliday.2020H", .Folder = true}}},
      // Unbalanced tags in any text: 116 on every matching item, whatever
      // its status; nothing moves.
      {R"({"movefrom": "1", "movecount": "<x", "moveto": "5"})",
       {{"abcdef", "abcdef", 116}, {.OldName = "ghi", .NewName = "ghi", .Status = 116, .StatusBefore = 105}}},
      {R"({"movefrom": "x>", "movecount": "1", "moveto": "5"})", {{"abcdef", "abcdef", 116}}},
      // An invalid expression: 117 without the engine's prefix; the part
      // goes back unchanged and the other items go on.
      {R"({"movefrom": "(", "regularexpressions": true})",
       {{"abc", "abc", 117, "missing closing parenthesis"},
        {"def", "def", 117, "missing closing parenthesis"}}},
      // Conditions (JSON only).
      {R"({"movefrom": "1", "movecount": "1", "moveto": "9", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})",
       {{"ab.jpg", "ba.jpg"}, {"ab.png", "ab.png"}}},
  };
  testing::ExpectMethodCases("move", cases);
}

TEST_F(Move, StoredForms) {
  TBatchMethodMove method;
  method.LoadFromText(
      "methodname:\"move\";applyto:\"extension\";movefrom:\"<ext>\";movecount:\"\";moveto:\"3\";relative:"
      "\"1\";"
      "backwards:\"1\";regularexpressions:\"1\";");
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_EQ(method.MoveFrom, "<ext>");
  EXPECT_EQ(method.MoveCount, "1");
  EXPECT_EQ(method.MoveTo, "3");
  EXPECT_TRUE(method.Relative);
  EXPECT_TRUE(method.Backwards);
  EXPECT_TRUE(method.RegularExpressions);
  EXPECT_EQ(method.GetSummary(), "<ext>:3:1");
  EXPECT_EQ(method.GetDisplayName(), "Move");

  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"movefrom", "<ext>"},      {"movecount", "1"}, {"moveto", "3"},
      {"relative", "1"},          {"backwards", "1"}, {"applyto", "extension"},
      {"regularexpressions", "1"}};
  EXPECT_EQ(testing::SavedPairs(method), pairs);
  EXPECT_EQ(method.SaveToJSON(), nlohmann::json::parse(R"({"methodname": "move", "active": true,
      "movefrom": "<ext>", "movecount": "1", "moveto": "3", "relative": true, "backwards": true,
      "applyto": "extension", "regularexpressions": true})"));
}

}  // namespace
}  // namespace brix
