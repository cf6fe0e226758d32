// The new-case method: one table of settings (the older "casetype" in both
// stored forms, the JSON-only type, location and range), plus the stored
// forms, their errors, and a range number that leaves Apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/IntegerText.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_NewCase.h"
#include "support/ExpectThrow.h"
#include "support/MethodTesting.h"

namespace brix {
namespace {

using json = nlohmann::json;

using NewCase = testing::MethodTest;

TEST_F(NewCase, ChangesTheCaseOfThePart) {
  const std::vector<testing::TMethodCase> cases = {
      // Everywhere. Without "casetype" the key/value form means lower case.
      {R"({})", {{"PHOTO.JPG", "photo.JPG"}, {"CAF\xC3\x89", "caf\xC3\xA9"}}},
      {R"({"casetype": "uppercase"})",
       {{"photo.jpg", "PHOTO.jpg"},
        {"stra\xC3\x9F"
         "e",
         "STRA\xE1\xBA\x9E"
         "E"}}},
      {R"({"casetype": "UpperCase", "applyto": "extension"})", {{"a.jpg", "a.JPG"}}},
      {R"({"casetype": "uppercase", "applyto": "nameandextension"})", {{"a.jpg", "A.JPG"}}},
      {R"({"casetype": "uppercase", "applyto": "name"})",
       {{.OldName = "Holiday.2020", .NewName = "HOLIDAY.2020", .Folder = true}}},
      // Inverse swaps byte by byte; "ß" grows to the three-byte "ẞ" in upper
      // case, so a name holding it is left as it is.
      {R"({"casetype": "invert"})",
       {{"Photo", "pHOTO"},
        {"\xC3\x89"
         "a",
         "\xC3\xA9"
         "A"},
        {"Stra\xC3\x9F"
         "e",
         "Stra\xC3\x9F"
         "e"}}},
      // An empty part is left alone, and put back: the extension part leaves
      // a trailing dot for the run's cleaning.
      {R"({"casetype": "uppercase", "applyto": "extension"})", {{"photo", "photo."}}},
      // First letter: single bytes, so a letter outside ASCII keeps its case.
      {R"({"casetype": "uppercase_firstletter"})",
       {{"photo", "Photo"}, {"\xC3\xA9lan", "\xC3\xA9lan"}, {"1abc", "1abc"}}},
      {R"({"casetype": "lowercase_firstletter"})", {{"PHOTO.JPG", "pHOTO.JPG"}}},
      // First letter of every word, after any byte of the word separators.
      {R"({"casetype": "uppercase_firstletter_word"})",
       {{"my_holiday photo (2)", "My_Holiday Photo (2)"},
        {"a \xC3\xA9t\xC3\xA9 b", "A \xC3\xA9t\xC3\xA9 B"}}},
      {R"({"casetype": "lowercase_firstletter_word"})", {{"MY FILE", "mY fILE"}}},
      // Pattern: every case variant becomes the converted pattern itself.
      {R"({"casetype": "uppercase_pattern", "pattern": "world"})",
       {{"hello World wORLD", "hello WORLD WORLD"}}},
      {R"({"casetype": "lowercase_pattern", "pattern": "\u00c9T\u00c9"})",
       {{"\xC3\xA9T\xC3\xA9-\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9-\xC3\xA9t\xC3\xA9"}}},
      {R"({"casetype": "uppercase_pattern", "pattern": "<ext>"})",
       {{"jpg-photo.jpg", "JPG-photo.jpg"}, {"png-a.png", "PNG-a.png"}}},
      {R"({"casetype": "uppercase_pattern", "pattern": ""})", {{"abc", "abc"}}},
      {R"({"newcasetype": "inverse", "newcaselocation": "pattern", "pattern": "World"})",
       {{"world WORLD", "wORLD wORLD"}},
       true},
      // Pattern as an expression, matched ignoring case; inverse acts as upper.
      {R"({"casetype": "uppercase_pattern", "pattern": "\\d[a-z]", "regularexpressions": true})",
       {{"12ab3C", "12Ab3C"}}},
      {R"({"casetype": "lowercase_pattern", "pattern": "[a-z]+", "regularexpressions": true})",
       {{"ABC-DEF", "abc-def"}}},
      {R"({"newcasetype": "inverse", "newcaselocation": "pattern", "pattern": "b.", "regularexpressions": true})",
       {{"abcd", "aBCd"}},
       true},
      // A match whose conversion is a lone "$" is deleted.
      {R"({"casetype": "uppercase_pattern", "pattern": "\\$", "regularexpressions": true})", {{"a$b", "ab"}}},
      // An invalid expression: 117 without the engine's prefix, the name
      // stays, the other items go on.
      {R"({"casetype": "uppercase_pattern", "pattern": "(", "regularexpressions": true})",
       {{"abc", "abc", 117, "missing closing parenthesis"},
        {"def", "def", 117, "missing closing parenthesis"}}},
      // Unbalanced tags in the pattern: 116 on the items whose status counts
      // as success; only the pattern location checks them.
      {R"({"casetype": "uppercase_pattern", "pattern": "<name"})",
       {{"abc", "abc", 116},
        {.OldName = "def", .NewName = "def", .Status = 116, .StatusBefore = 115},
        {.OldName = "ghi", .NewName = "ghi", .Status = 105, .StatusBefore = 105}}},
      {R"({"casetype": "uppercase", "pattern": "<name"})", {{"abc", "ABC"}}},
      // Position (JSON only): a number or a text found ignoring case, in
      // characters; 0, a text not found or a count of 0 change nothing.
      {R"({"newcasetype": "upper", "newcaselocation": "position", "posstart": "3", "poscount": "2"})",
       {{"abcdef", "abCDef"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\x89\xC3\x89"},
        {"a", "a"}},
       true},
      {R"({"newcasetype": "upper", "newcaselocation": "position", "posstart": "C", "poscount": "e"})",
       {{"abcdef", "abcDef"}},
       true},
      {R"({"newcasetype": "upper", "newcaselocation": "position", "posstart": "3", "poscount": "99"})",
       {{"abcdef", "abCDEF"}},
       true},
      {R"({"newcasetype": "upper", "newcaselocation": "position", "posstart": "0", "poscount": "2"})",
       {{"abcdef", "abcdef"}},
       true},
      {R"({"newcasetype": "upper", "newcaselocation": "position", "posstart": "z", "poscount": "2"})",
       {{"abcdef", "abcdef"}},
       true},
      {R"({"newcasetype": "upper", "newcaselocation": "position", "posstart": "2", "poscount": "0"})",
       {{"abcdef", "abcdef"}},
       true},
      // The range texts are not tag-expanded: "<ext>" is searched for as it stands.
      {R"({"newcasetype": "upper", "newcaselocation": "position", "posstart": "<ext>", "poscount": "1"})",
       {{"a<ext>b.jpg", "a<ext>B.jpg"}},
       true},
      // "casetype" in JSON, when not empty, replaces both enumerations.
      {R"({"casetype": "uppercase_pattern", "newcaselocation": "position", "pattern": "b"})",
       {{"abc", "aBc"}}},
      {R"({"casetype": "", "newcasetype": "upper"})", {{"abc", "ABC"}}, true},
      // Conditions (JSON only).
      {R"({"casetype": "uppercase", "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "jpg"}})",
       {{"a.jpg", "A.jpg"}, {"b.png", "b.png"}}},
  };
  testing::ExpectMethodCases("newcase", cases);
}

TEST_F(NewCase, ARangeNumberBeyondThe32BitRangeLeavesApply) {
  TRunContext run;
  TBatchMethodNewCase method;
  method.Location = TNewCaseLocation::Position;
  method.PosStart = "2147483648";
  method.PosCount = "1";
  TRenInfo item("/p/abc", true);
  item.NewName = "abc";
  TRenInfoList list{&item};
  EXPECT_THROW_MSG(method.Apply(run, list), EConvertError, "\"2147483648\" is an invalid integer");
}

TEST_F(NewCase, StoredForms) {
  TBatchMethodNewCase method;
  method.LoadFromText(
      "methodname:\"newcase\";casetype:\"Uppercase_Firstletter_Word\";applyto:\"extension\";pattern:\"<ext>"
      "\";"
      "regularexpressions:\"1\";posstart:\"3\";");
  EXPECT_EQ(method.CaseType, TNewCaseType::Upper);
  EXPECT_EQ(method.Location, TNewCaseLocation::FirstLetterWord);
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_EQ(method.Pattern, "<ext>");
  EXPECT_TRUE(method.RegularExpressions);
  EXPECT_EQ(method.PosStart, "");  // the key/value form has no range
  EXPECT_EQ(method.GetSummary(), "");
  EXPECT_EQ(method.GetDisplayName(), "New Case");

  // The key/value form writes no case type.
  TKeyValueList list;
  method.SaveToStrings(list);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"applyto", "extension"}, {"pattern", "<ext>"}, {"regularexpressions", "1"}};
  EXPECT_EQ(list.Pairs(), pairs);

  // JSON keeps the pattern only for the pattern location, the range only for
  // the position location.
  EXPECT_EQ(method.SaveToJSON(), json::parse(R"({"methodname": "newcase", "active": true,
      "newcasetype": "upper", "newcaselocation": "firstletter_word", "applyto": "extension"})"));
  method.Location = TNewCaseLocation::Pattern;
  EXPECT_EQ(method.SaveToJSON(), json::parse(R"({"methodname": "newcase", "active": true,
      "newcasetype": "upper", "newcaselocation": "pattern", "applyto": "extension", "pattern": "<ext>",
      "regularexpressions": true})"));
  method.Location = TNewCaseLocation::Position;
  method.PosStart = "3";
  method.PosCount = "x";
  EXPECT_EQ(method.SaveToJSON(), json::parse(R"({"methodname": "newcase", "active": true,
      "newcasetype": "upper", "newcaselocation": "position", "applyto": "extension", "posstart": "3",
      "poscount": "x"})"));

  TBatchMethodNewCase loaded;
  loaded.LoadFromJSON(method.SaveToJSON());
  EXPECT_EQ(loaded.SaveToJSON(), method.SaveToJSON());
}

TEST_F(NewCase, UnknownTextsAndValuesThrow) {
  TBatchMethodNewCase method;
  EXPECT_THROW_MSG(method.LoadFromText("methodname:\"newcase\";casetype:\"Title\";"), Exception,
                   "CaseType not recognized (title)");
  EXPECT_THROW_MSG(method.LoadFromJSON(json{{"casetype", "X"}}), Exception, "CaseType not recognized (x)");
  EXPECT_THROW_MSG(method.LoadFromJSON(json{{"newcasetype", "Title"}}), Exception,
                   "NewCaseType not recognized (title)");
  EXPECT_THROW_MSG(method.LoadFromJSON(json{{"newcaselocation", "middle"}}), Exception,
                   "NewCaseLocation not recognized (middle)");
  method.CaseType = static_cast<TNewCaseType>(7);
  EXPECT_THROW_MSG(method.SaveToJSON(), Exception, "Unknown NewCaseType (7)");
  method.CaseType = TNewCaseType::Lower;
  method.Location = static_cast<TNewCaseLocation>(9);
  EXPECT_THROW_MSG(method.SaveToJSON(), Exception, "Unknown NewCaseLocation (9)");
}

}  // namespace
}  // namespace brix
