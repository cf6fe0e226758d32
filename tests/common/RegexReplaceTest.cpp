// Replacement through the regular-expression wrapper: template expansion,
// replacing one or every match, replacing the n-th match, and the errors
// (invalid expression, exhausted match limit) that the methods report.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/Regex.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

struct TSubstituteCase {
  const char* Expression;
  const char* Input;
  const char* Template;
  const char* Expected;
};

TEST(RegexReplace, SubstituteExpandsTemplates) {
  const TSubstituteCase cases[] = {
      {"(\\d+)-(\\w+)", "12-ab", "$2_$1", "ab_12"},
      {"(\\d+)-(\\w+)", "12-ab", "[$0]", "[12-ab]"},
      {"(\\d+)-(\\w+)", "12-ab", "${1}0", "120"},  // braces end the group number
      {"(\\d+)-(\\w+)", "12-ab", "$10", "120"},    // "$" takes one digit only
      {"(\\d+)-(\\w+)", "12-ab", "$$1", "$1"},
      {"(\\d+)-(\\w+)", "12-ab", "\\$1", "$1"},
      {"(\\d+)-(\\w+)", "12-ab", "a\\\\b", "a\\b"},
      // Unknown and unset groups give nothing.
      {"(\\d+)-(\\w+)", "12-ab", "<$9>", "<>"},
      {"(\\d+)-(\\w+)", "12-ab", "<${42}>", "<>"},
      {"(x)?(\\d+)", "12", "<$1>", "<>"},
      {"(\\d+)-(\\w+)", "12-ab", "<${99999999999999}>", "<>"},
      // Everything else stands for itself: replacement texts never fail.
      {"(\\d+)-(\\w+)", "12-ab", "Price $", "Price $"},
      {"(\\d+)-(\\w+)", "12-ab", "C:\\dir\\n", "C:\\dir\\n"},
      {"(\\d+)-(\\w+)", "12-ab", "${x}${", "${x}${"},
      {"(\\d+)-(\\w+)", "12-ab", "${}$a", "${}$a"},
      {"(\\d+)-(\\w+)", "12-ab", "end\\", "end\\"},
      {"(\\d+)-(\\w+)", "12-ab", "a\\Eb", "a\\Eb"},  // no case mode to end
      // Case conversion up to \E or the end, literal text included.
      {"(\\d+)-(\\w+)", "12-ab", "\\U$2x\\E-$1y", "ABX-12y"},
      {"(\\d+)-(\\w+)", "12-AB", "\\L$2X", "abx"},
      {"(\\d+)-(\\w+)", "12-ab", "\\U$2\\L$2Q", "ABabq"},
      {"(.+)", "\xC3\xA9t\xC3\xA9", "\\U$1", "\xC3\x89T\xC3\x89"},  // "été" -> "ÉTÉ"
      {"(.+)", "\xC3\x80 B", "\\L$1", "\xC3\xA0 b"},                // "À B" -> "à b"
      {"(.+)", "ab", "\\U$1\377c", "AB\377C"},                      // invalid byte kept
  };
  for (const auto& c : cases) {
    TRegex re(c.Expression);
    ASSERT_TRUE(re.Exec(c.Input)) << c.Expression;
    EXPECT_EQ(re.Substitute(c.Template), c.Expected) << c.Template;
  }
}

TEST(RegexReplace, SubstituteReachesGroupsAboveNine) {
  TRegex re("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)");
  ASSERT_TRUE(re.Exec("abcdefghijkl"));
  EXPECT_EQ(re.Substitute("${12}${10}$1"), "lja");
}

struct TOccurrenceCase {
  const char* Expression;
  const char* Input;
  const char* Replacement;
  bool Substitute;
  std::int64_t Occurrence;
  const char* Expected;
};

TEST(RegexReplace, ReplaceOccurrence) {
  const TOccurrenceCase cases[] = {
      {"\\d", "a1b2c3", "#", false, 2, "a1b#c3"},
      {"\\d", "a1b2c3", "#", false, 0, "a#b#c#"},
      {"\\d", "a1b2c3", "#", false, 1, "a#b2c3"},
      {"\\d", "a1b2c3", "#", false, 3, "a1b2c#"},
      {"\\d", "a1b2c3", "#", false, 4, "a1b2c3"},
      {"\\d", "a1b2c3", "#", false, -1, "a1b2c3"},
      {"\\d", "", "#", false, 0, ""},
      {"(\\d)", "a1b2", "<$1>", true, 0, "a<1>b<2>"},
      {"(\\d)", "a1b2", "<$1>", false, 0, "a<$1>b<$1>"},  // without substitution: as it stands
      // The lone-"$" rule: a template that comes out as "$" inserts nothing,
      // while the template "$" itself inserts "$".
      {"\\d", "a1b2", "$$", true, 0, "ab"},
      {"(\\$)", "a$b", "$1", true, 0, "ab"},
      {"\\d", "a1b2", "$", true, 0, "a$b$"},
      {"\\d", "a1b2", "$$", false, 0, "a$$b$$"},
      {"\\d", "a1b2", "$$$", true, 2, "a1b$$"},
      // Empty matches: the walk steps on and ends, never splitting a character.
      {"x*", "ab", "-", false, 0, "-a-b-"},
      {"x*", "\xC3\xA9", "-", false, 0, "-\xC3\xA9-"},
      {"$", "name", ".txt", false, 0, "name.txt"},
      // Positions are bytes of UTF-8 text.
      {"\xC3\xA9", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9", "e", false, 0, "cafe ete"},
      {"\xC3\xA9", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9", "E", false, 3, "caf\xC3\xA9 \xC3\xA9tE"},
      {"o", "f\377o\376o", "0", false, 0, "f\3770\3760"},
  };
  for (const auto& c : cases) {
    TRegex re(c.Expression);
    EXPECT_EQ(re.ReplaceOccurrence(c.Input, c.Replacement, c.Substitute, c.Occurrence), c.Expected)
        << c.Expression << " on " << c.Input << " with " << c.Replacement << " #" << c.Occurrence;
  }
}

TEST(RegexReplace, ReplaceOccurrenceHonoursTheCaseModifier) {
  TRegex re("img");
  EXPECT_EQ(re.ReplaceOccurrence("IMG_img", "x", false, 0), "IMG_x");
  re.SetModifierI(true);
  EXPECT_EQ(re.ReplaceOccurrence("IMG_img", "x", false, 0), "x_x");
}

TEST(RegexReplace, ReplaceMatch) {
  const TOccurrenceCase cases[] = {
      // Occurrence is the 0-based match index here.
      {"\\d", "a1b2c3", "#", false, 0, "a#b2c3"},
      {"\\d", "a1b2c3", "#", false, 2, "a1b2c#"},
      {"\\d", "a1b2c3", "#", false, 3, "a1b2c3"},
      {"\\d", "a1b2c3", "#", false, -1, "a1b2c3"},
      {"(\\d)", "a1b2c3", "[$1]", true, 1, "a1b[2]c3"},
      {"(\\d)", "a1b2c3", "[$1]", false, 1, "a1b[$1]c3"},
      {"\\d", "a1b2", "$$", true, 0, "a$b2"},  // no lone-"$" rule here
      {"x*", "ab", "-", false, 1, "a-b"},
  };
  for (const auto& c : cases) {
    TRegex re(c.Expression);
    EXPECT_EQ(re.ReplaceMatch(c.Input, c.Replacement, c.Occurrence, c.Substitute), c.Expected)
        << c.Expression << " on " << c.Input << " #" << c.Occurrence;
  }
}

TEST(RegexReplace, InvalidExpressionThrowsWhateverTheNumber) {
  for (std::int64_t n : {-1, 0, 1}) {
    TRegex re("(a");
    EXPECT_THROW(re.ReplaceOccurrence("abc", "x", true, n), ERegexError) << n;
    EXPECT_THROW(re.ReplaceMatch("abc", "x", n, true), ERegexError) << n;
  }
  TRegex re("(a");
  EXPECT_THROW_MSG(re.ReplaceOccurrence("abc", "x", false, 0), ERegexError,
                   "TRegExpr compile: missing closing parenthesis");
}

TEST(RegexReplace, PathologicalExpressionEndsWithAnError) {
  // Nested quantifiers against a name that almost matches: exponential
  // backtracking stops at the shared match limit with the engine's error.
  const std::string name = std::string(60, 'a') + "!";
  TRegex re("^(a+)+$");
  EXPECT_THROW_MSG(re.ReplaceOccurrence(name, "x", false, 0), ERegexError, "match limit exceeded");
  EXPECT_THROW(re.ReplaceMatch(name, "x", 0, false), ERegexError);
  // The same object goes on working on ordinary input.
  EXPECT_EQ(re.ReplaceOccurrence("aaa", "x", false, 0), "x");
}

}  // namespace
}  // namespace brix
