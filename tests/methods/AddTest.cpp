// The add method: one table of settings run in both stored forms (positions
// as numbers, found texts and expressions, forwards and backwards, in
// characters and in bytes, the extension's own dot), plus the stored forms
// and a position number that leaves Apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/IntegerText.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_Add.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using Add = testing::MethodTest;

TEST_F(Add, InsertsTheTextAtThePosition) {
  const std::vector<testing::TMethodCase> cases = {
      // Numbers forwards: 1 is the start, past the end appends.
      {R"({"position": "1", "add": "X"})", {{"photo", "Xphoto"}}},
      {R"({"position": "", "add": "X"})", {{"photo", "Xphoto"}}},
      {R"({"position": "3", "add": "X"})", {{"photo", "phXoto"}}},
      {R"({"position": "6", "add": "X"})", {{"photo", "photoX"}}},
      {R"({"position": "99", "add": "X"})", {{"photo", "photoX"}}},
      {R"({"position": "0", "add": "X"})", {{"photo", "photo"}}},
      {R"({"add": ""})", {{"photo", "photo"}}},
      // Backwards: before the n-th character from the end; 0 appends, one
      // past the start resolves to 0 and adds nothing, further prepends.
      {R"({"position": "1", "add": "X", "backwards": true})", {{"photo", "photXo"}}},
      {R"({"position": "0", "add": "X", "backwards": true})", {{"photo", "photoX"}}},
      {R"({"position": "6", "add": "X", "backwards": true})", {{"photo", "photo"}}},
      {R"({"position": "7", "add": "X", "backwards": true})", {{"photo", "Xphoto"}}},
      // Texts: after the first occurrence, or backwards where the last one
      // begins; a text not found adds nothing.
      {R"({"position": "o", "add": "X"})", {{"photo", "phoXto"}}},
      {R"({"position": "O", "add": "X"})", {{"photo", "phoXto"}}},
      {R"({"position": "o", "add": "X", "backwards": true})", {{"photo", "photXo"}}},
      {R"({"position": "z", "add": "X"})", {{"photo", "photo"}}},
      {R"({"position": "z", "add": "X", "backwards": true})", {{"photo", "photo"}}},
      // Characters, not bytes, forwards and backwards.
      {R"({"position": "4", "add": "-"})", {{"caf\xC3\xA9", "caf-\xC3\xA9"}}},
      {R"({"position": "1", "add": "-", "backwards": true})", {{"caf\xC3\xA9", "caf-\xC3\xA9"}}},
      {R"({"position": "o", "add": "-", "backwards": true})", {{"caf\xC3\xA9 photo", "caf\xC3\xA9 phot-o"}}},
      {R"({"position": "\u00e9", "add": "-"})", {{"caf\xC3\xA9s", "caf\xC3\xA9-s"}}},
      // Expressions count bytes: 0 (also when nothing matches) is the start,
      // a position inside a character splits it, past the end appends.
      {R"({"position": "0", "add": "X", "regularexpressions": true})", {{"photo", "Xphoto"}}},
      {R"({"position": "z", "add": "X", "regularexpressions": true})", {{"photo", "Xphoto"}}},
      {R"({"position": "h.", "add": "X", "regularexpressions": true})", {{"photo", "phoXto"}}},
      {R"({"position": "2", "add": "-", "regularexpressions": true})", {{"\xC3\xA9x", "\xC3-\xA9x"}}},
      {R"({"position": "9", "add": "-", "regularexpressions": true})", {{"\xC3\xA9x", "\xC3\xA9x-"}}},
      {R"({"position": "x", "add": "-", "regularexpressions": true, "backwards": true})",
       {{"\xC3\xA9x", "\xC3\xA9x-"}}},
      // Tags in the text and the position, per item.
      {R"({"position": "<ext>", "add": "_<ext>_"})",
       {{"jpg-a.jpg", "jpg_jpg_-a.jpg"}, {"b-png.png", "b-png_png_.png"}}},
      // The extension part goes back with a dot of its own.
      {R"({"position": "1", "add": ".", "applyto": "extension"})", {{"a.jpg", "a..jpg"}}},
      {R"({"position": "1", "add": "txt", "applyto": "extension"})", {{"a", "a.txt"}}},
      {R"({"position": "99", "add": "2", "applyto": "extension"})", {{"a.mp", "a.mp2"}}},
      {R"({"position": "99", "add": "_x", "applyto": "nameandextension"})", {{"a.jpg", "a.jpg_x"}}},
      {R"({"position": "99", "add": "_x", "applyto": "extension"})",
       {{.OldName = "Holiday.2020", .NewName = "Holiday.2020_x", .Folder = true}}},
      // Unbalanced tags in the text or the position: 116 on the items at 100
      // or below; nothing is inserted.
      {R"({"position": "1", "add": "<name"})",
       {{"abc", "abc", 116}, {.OldName = "def", .NewName = "def", .Status = 115, .StatusBefore = 115}}},
      {R"({"position": "a>", "add": "X"})", {{"abc", "abc", 116}}},
      // An invalid expression: 117 without the engine's prefix; the part
      // goes back unchanged, also for the extension.
      {R"({"position": "(", "add": "X", "regularexpressions": true, "applyto": "extension"})",
       {{"abc.jpg", "abc.jpg", 117, "missing closing parenthesis"},
        {"d", "d.", 117, "missing closing parenthesis"}}},
      // Conditions (JSON only).
      {R"({"position": "1", "add": "X", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})",
       {{"a.jpg", "Xa.jpg"}, {"b.png", "b.png"}}},
  };
  testing::ExpectMethodCases("add", cases);
}

TEST_F(Add, APositionNumberBeyondThe32BitRangeLeavesApply) {
  TRunContext run;
  TBatchMethodAdd method;
  method.Position = "2147483648";
  method.Add = "X";
  TRenInfo item("/p/abc", true);
  item.NewName = "abc";
  TRenInfoList list{&item};
  EXPECT_THROW_MSG(method.Apply(run, list), EConvertError, "\"2147483648\" is an invalid integer");
  EXPECT_EQ(item.NewName, "abc");
  method.Position = "2147483647";
  method.Backwards = true;
  method.Apply(run, list);
  EXPECT_EQ(item.NewName, "Xabc");
}

TEST_F(Add, StoredForms) {
  TBatchMethodAdd method;
  method.LoadFromText(
      "methodname:\"add\";position:\"\";add:\"<ext>$?$59$:$\";backwards:\"1\";applyto:\"NameAndExtension\";"
      "regularexpressions:\"yes\";");
  EXPECT_EQ(method.Position, "1");
  EXPECT_EQ(method.Add, "<ext>;");
  EXPECT_TRUE(method.Backwards);
  EXPECT_EQ(method.ApplyTo, kApplyToNameAndExtension);
  EXPECT_FALSE(method.RegularExpressions);
  EXPECT_EQ(method.GetSummary(), "1:<ext>;");
  EXPECT_EQ(method.GetDisplayName(), "Add");

  const std::vector<std::pair<std::string, std::string>> pairs = {{"position", "1"},
                                                                  {"add", "<ext>;"},
                                                                  {"backwards", "1"},
                                                                  {"applyto", "nameandextension"},
                                                                  {"regularexpressions", "0"}};
  EXPECT_EQ(testing::SavedPairs(method), pairs);
  EXPECT_EQ(method.SaveToJSON(), nlohmann::json::parse(R"({"methodname": "add", "active": true,
      "position": "1", "add": "<ext>;", "backwards": true, "applyto": "nameandextension",
      "regularexpressions": false})"));
}

}  // namespace
}  // namespace brix
