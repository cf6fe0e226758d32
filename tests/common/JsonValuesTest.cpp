// The JSON member readers every file of the program is read with: exact,
// case-sensitive names, members of another type counted as absent, the two
// rules for 32-bit numbers, and string lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/JsonValues.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

using json = nlohmann::json;

// Checks three layers of JSON access: readers that fetch a member by name and give a default when
// it is absent or of another type, converters that turn one value into a 32-bit number or a string
// list, and the wording of syntax errors. The readers never throw in these tests, whereas the list
// converter and ParseJSONObject throw on a value of the wrong kind. Defaults are mostly chosen to
// differ from the stored value, so that a silent conversion would be noticed.
TEST(JsonValues, ReadersFallBackOnMissingOrMistypedKeys) {
  const nlohmann::json o = nlohmann::json::parse(R"({
    "text": "abc", "number": 7, "negative": -3, "flag": true,
    "numtext": "7", "flagtext": "true", "textnum": 5, "fraction": 2.5,
    "huge": 4294967296, "big": 2147483647, "small": -2147483648, "toosmall": -2147483649,
    "null": null, "array": [1], "object": {}
  })");
  EXPECT_EQ(JSONText(o, "text"), "abc");
  EXPECT_EQ(JSONText(o, "missing"), "");
  EXPECT_EQ(JSONText(o, "textnum", "d"), "d");
  // An explicit null counts as absent too, so the default is returned and not an empty text.
  EXPECT_EQ(JSONText(o, "null", "d"), "d");
  EXPECT_EQ(JSONText(o, "array", "d"), "d");

  EXPECT_TRUE(JSONBool(o, "flag"));
  // The text "true" is not converted; without a third argument the default is false.
  EXPECT_FALSE(JSONBool(o, "flagtext"));
  EXPECT_TRUE(JSONBool(o, "number", true));
  EXPECT_TRUE(JSONBool(o, "missing", true));

  EXPECT_EQ(JSONInt(o, "number", 1), 7);
  EXPECT_EQ(JSONInt(o, "negative", 1), -3);
  // The text "7" is not read as a number, or the result would be 7 and not the default.
  EXPECT_EQ(JSONInt(o, "numtext", 1), 1);
  EXPECT_EQ(JSONInt(o, "flag", 1), 1);
  // A fraction is refused here, not cut to 2; JSONIntTruncating is the reader that cuts.
  EXPECT_EQ(JSONInt(o, "fraction", 1), 1);
  EXPECT_EQ(JSONInt(o, "object", 1), 1);
  EXPECT_EQ(JSONInt(o, "missing", 1), 1);
  EXPECT_EQ(JSONInt(o, "big", 1), 2147483647);
  EXPECT_EQ(JSONInt(o, "small", 1), -2147483647 - 1);
  EXPECT_EQ(JSONInt(o, "huge", 1), 1);  // never wraps around
  EXPECT_EQ(JSONInt(o, "toosmall", 1), 1);
}

TEST(JsonValues, MembersOnlyOfObjectsAndByExactName) {
  const json object = json::parse(R"({"Key": "v", "n": 1})");
  // Absence is reported as a null pointer, so the assertion must stop the test before the next
  // line dereferences it.
  ASSERT_NE(JSONMember(object, "Key"), nullptr);
  EXPECT_EQ(*JSONMember(object, "Key"), "v");
  EXPECT_EQ(JSONMember(object, "key"), nullptr);
  EXPECT_EQ(JSONMember(object, "missing"), nullptr);
  ASSERT_NE(JSONString(object, "Key"), nullptr);
  EXPECT_EQ(*JSONString(object, "Key"), "v");
  // The member exists but holds a number, which JSONString reports just like a missing name.
  EXPECT_EQ(JSONString(object, "n"), nullptr);

  // Anything but an object has no members, whatever it holds.
  for (const json& other : {json::parse(R"([{"Key": "v"}])"), json("Key"), json(5), json(nullptr)}) {
    // The array contains an object with this very name, and one of the texts equals it; neither
    // may be taken for a member.
    EXPECT_EQ(JSONMember(other, "Key"), nullptr) << other.dump();
    EXPECT_EQ(JSONString(other, "Key"), nullptr) << other.dump();
    EXPECT_EQ(JSONText(other, "Key", "d"), "d") << other.dump();
    EXPECT_TRUE(JSONBool(other, "Key", true)) << other.dump();
    EXPECT_EQ(JSONInt(other, "Key", 4), 4) << other.dump();
    EXPECT_EQ(JSONIntTruncating(other, "Key", 4), 4) << other.dump();
  }
}

TEST(JsonValues, NumbersTruncatedIntoTheSigned32BitRange) {
  // Fractions are cut towards zero before the range counts: 2147483647.9 becomes 2147483647 and
  // fits, and -2147483648.9 becomes the minimum, but 2147483648.0 and -2147483649.0 lie outside.
  // Doubles strictly between -2147483649 and 2147483648 are therefore accepted. NaN and infinity
  // are refused, and so are booleans and numeric texts.
  const struct {
    json value;
    std::optional<std::int32_t> expected;  // nullopt: JSONToInt32 refuses it
  } cases[] = {
      {json(7), 7},
      {json(-3), -3},
      {json(2147483647u), 2147483647},
      {json(2147483648u), std::nullopt},
      {json(-2147483648LL), std::numeric_limits<std::int32_t>::min()},
      {json(-2147483649LL), std::nullopt},
      {json(4294967296LL), std::nullopt},
      {json(2.9), 2},
      {json(-2.9), -2},
      {json(-0.5), 0},
      {json(2147483647.9), 2147483647},
      {json(2147483648.0), std::nullopt},
      {json(-2147483648.9), std::numeric_limits<std::int32_t>::min()},
      {json(-2147483649.0), std::nullopt},
      {json(1e300), std::nullopt},
      {json(std::nan("")), std::nullopt},
      {json(std::numeric_limits<double>::infinity()), std::nullopt},
      {json("7"), std::nullopt},
      {json(true), std::nullopt},
      {json(nullptr), std::nullopt},
      {json::array({7}), std::nullopt},
  };
  for (const auto& c : cases) {
    std::int32_t result = 99;
    EXPECT_EQ(JSONToInt32(c.value, result), c.expected.has_value()) << c.value.dump();
    // What the result holds after a refusal is left open, so callers can rely on the return value
    // alone.
    if (c.expected) {
      EXPECT_EQ(result, *c.expected) << c.value.dump();
    }

    // The same value is now read as a member: where JSONToInt32 refuses, JSONIntTruncating must
    // return its default, 99.
    const json object = {{"n", c.value}};
    EXPECT_EQ(JSONIntTruncating(object, "n", 99), c.expected.value_or(99)) << c.value.dump();
    // JSONInt takes whole numbers only.
    const bool whole = c.value.is_number_integer();
    // Being whole is not enough: 2147483648 is an integer but out of range, so it gives 99. For
    // 2.9 the truncating reader gives 2 and this one 99.
    EXPECT_EQ(JSONInt(object, "n", 99), whole ? c.expected.value_or(99) : 99) << c.value.dump();
  }
  EXPECT_EQ(JSONIntTruncating(json::object(), "n", 99), 99);
}

TEST(JsonValues, ArraysToStringLists) {
  std::vector<std::string> list{"stale"};
  // A null pointer, which is what JSONMember returns for a missing name, means an empty list and
  // no error. The stale entry proves that old contents are dropped.
  JSONArrayToStrings(nullptr, list);
  EXPECT_TRUE(list.empty());

  // Strings as they are; any other element as its JSON text.
  const json array = json::parse(R"(["a", "", 5, 2.5, true, null, [1, "x"], {"k": 1}, "\u00e9"])");
  JSONArrayToStrings(&array, list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "5", "2.5", "true", "null", "[1,\"x\"]", "{\"k\":1}",
                                            "\xC3\xA9"}));

  for (const json& other : {json("a"), json::object(), json(nullptr), json(1)}) {
    // The list is refilled each round because the previous call emptied it; otherwise the check
    // below would prove nothing after the first value.
    list = {"stale"};
    EXPECT_THROW_MSG(JSONArrayToStrings(&other, list), EInvalidCast, "Invalid type cast") << other.dump();
    EXPECT_TRUE(list.empty()) << other.dump();  // emptied before the check
  }
}

// A text that is not JSON: where it goes wrong, counted in lines and
// characters from 1, and what is wrong in plain words, with the way JSON
// writes what was meant where that is clear.
TEST(JsonValues, SyntaxErrorsInPlainWords) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string literal =
      "a word that is no JSON value (texts are written in double quotes; true, false and null in lower case)";
  // The column points at the character where reading fails, which is not always the cause: for
  // "[1, 2,]" it is 7, the bracket, not the comma at 6. A text that ends too early is reported one
  // past its last character, so the 13 characters of the unfinished "methods" text give column 14.
  // A byte-order mark takes no column. In "01" the 0 is already a complete number, hence the
  // complaint that a "," or "}" must come at the 1.
  const Case cases[] = {
      {R"({"replace": "\d+"})",
       "line 1, column 14: a backslash starts an escape that JSON does not know (JSON writes a backslash as "
       "\"\\\\\", a line break as \"\\n\")"},
      // Lines, and characters rather than bytes (é and a byte-order mark).
      {"{\n  \"a\": \"é\",\n  \"b\": \"\\d\"\n}",
       "line 3, column 9: a backslash starts an escape that JSON "
       "does not know (JSON writes a backslash as \"\\\\\", a line "
       "break as \"\\n\")"},
      {"\xEF\xBB\xBF{\"é\": 1,}",
       "line 1, column 9: a comma after the last member or element (JSON allows none before \"}\" or \"]\")"},
      {"[1, 2,]",
       "line 1, column 7: a comma after the last member or element (JSON allows none before \"}\" or \"]\")"},
      {"{\"a\": [1, 2,\n  ]}",
       "line 2, column 3: a comma after the last member or element (JSON allows none before \"}\" or \"]\")"},
      {"", "line 1, column 1: the file holds no JSON value"},
      {" \n\n", "line 3, column 1: the file holds no JSON value"},
      {"{\"methods\": [", "line 1, column 14: the file ends before the JSON value is complete"},
      {"{\"a\": \"\xE9\"}", "line 1, column 8: a byte that is not UTF-8 (the file must be saved as UTF-8)"},
      {"{\"a\": \"x\ny\"}",
       "line 1, column 9: a text holds a control character (JSON writes a line break as \"\\n\", a tab as "
       "\"\\t\")"},
      {"{\"a\": \"x", "line 1, column 9: a text has no closing quote"},
      {"{\"a\": \"\\u12\"}", "line 1, column 12: \"\\u\" must be followed by four hexadecimal digits"},
      {"{\"a\": \"\\ud800\"}",
       "line 1, column 14: a \"\\u\" escape of half a character without its other half"},
      {"{\"a\": 01}", "line 1, column 8: a \",\" or \"}\" must come here"},
      {"{\"a\": -}", "line 1, column 8: a number that JSON cannot read"},
      {"{\"a\": True}", "line 1, column 7: " + literal},
      {"{a: 1}", "line 1, column 2: a member name in double quotes must come here"},
      {"{\"a\" 1}", "line 1, column 6: a \":\" must follow the member name"},
      {"{\"a\": 1 \"b\": 2}", "line 1, column 11: a \",\" or \"}\" must come here"},
      {"[1 2]", "line 1, column 4: a \",\" or \"]\" must come here"},
      {"{\"a\": }", "line 1, column 7: a value must come here"},
      {"{\"a\": 1}}", "line 1, column 9: more text after the end of the JSON value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      [[maybe_unused]] const json parsed = json::parse(c.text);
      // Parsing must throw for every row; without this line a text that was accepted would pass
      // unchecked.
      ADD_FAILURE() << "parsed";
    } catch (const json::parse_error& e) {
      // The text is handed over along with the exception because nlohmann's parse_error holds a
      // byte offset, while the expected columns count characters.
      EXPECT_EQ(JSONSyntaxErrorText(c.text, e), c.expected);
    }
  }
  // ParseJSONObject turns the library's exception into EJSONError and puts the caller's
  // description in front of the position.
  EXPECT_THROW_MSG(
      ParseJSONObject("[1,]", "Method list file m.brix"), EJSONError,
      "Method list file m.brix: line 1, column 4: a comma after the last member or element (JSON "
      "allows none before \"}\" or \"]\")");
  // Valid JSON that is no object is a different error: EInvalidCast, whose message does not carry
  // the description.
  EXPECT_THROW_MSG(ParseJSONObject("[1]", "Method list file m.brix"), EInvalidCast, "Invalid type cast");
}

}  // namespace
}  // namespace brix
