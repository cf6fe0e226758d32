// The regular-expression wrapper: compile errors, match positions and groups,
// the case modifier, walking through matches and names that are not UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/Regex.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

// Every match of a walk as (position, length).
std::vector<std::pair<size_t, size_t>> Walk(TRegex& re, const std::string& input) {
  std::vector<std::pair<size_t, size_t>> found;
  for (bool ok = re.Exec(input); ok; ok = re.ExecNext()) {
    found.emplace_back(re.MatchPos(), re.MatchLen());
    if (found.size() > 100) break;  // a walk that does not end
  }
  return found;
}

using Matches = std::vector<std::pair<size_t, size_t>>;

TEST(Regex, InvalidExpressionThrowsWithEngineText) {
  const std::pair<const char*, const char*> cases[] = {
      {"(", "missing closing parenthesis"},
      {"a{2,1}", "numbers out of order in {} quantifier"},
      {"[z-a]", "range out of order in character class"},
      {"*", "quantifier does not follow a repeatable item"},
  };
  for (const auto& [expression, text] : cases) {
    TRegex re(expression);
    EXPECT_THROW_MSG(re.Compile(), ERegexError, std::string("TRegExpr compile: ") + text);
    // A search compiles first and reports the same error.
    EXPECT_THROW(re.Exec("abc"), ERegexError) << expression;
  }
}

TEST(Regex, MatchPositionsAndGroups) {
  TRegex re("(1)?2(3)?");
  ASSERT_TRUE(re.Exec("x123"));
  EXPECT_EQ(re.MatchPos(), 1u);
  EXPECT_EQ(re.MatchLen(), 3u);
  EXPECT_EQ(re.Match(), "123");
  EXPECT_EQ(re.SubExprMatchCount(), 2);
  EXPECT_EQ(re.Match(2), "3");

  ASSERT_TRUE(re.Exec("12"));
  EXPECT_EQ(re.SubExprMatchCount(), 1);
  EXPECT_EQ(re.Match(1), "1");
  EXPECT_EQ(re.MatchPos(2), std::string::npos);  // group past the last one that took part

  ASSERT_TRUE(re.Exec("23"));
  EXPECT_EQ(re.SubExprMatchCount(), 2);
  EXPECT_EQ(re.MatchPos(1), std::string::npos);  // group that did not take part
  EXPECT_EQ(re.MatchLen(1), 0u);
  EXPECT_EQ(re.Match(1), "");
  EXPECT_EQ(re.Match(2), "3");
  EXPECT_EQ(re.MatchPos(7), std::string::npos);  // no such group

  EXPECT_FALSE(re.Exec("xyz"));
  EXPECT_EQ(re.SubExprMatchCount(), -1);
  EXPECT_EQ(re.MatchPos(), std::string::npos);
  EXPECT_FALSE(re.ExecNext());
}

TEST(Regex, KeepsItsOwnCopyOfTheInput) {
  TRegex re("b+");
  {
    std::string input = "abbbc";
    ASSERT_TRUE(re.Exec(input));
    input.assign("zzzzz");
  }
  EXPECT_EQ(re.Match(), "bbb");
}

TEST(Regex, ModifierAndExpressionChangesRecompile) {
  TRegex re("émile");
  EXPECT_FALSE(re.Exec("ÉMILE.txt"));
  re.SetModifierI(true);
  EXPECT_TRUE(re.Exec("ÉMILE.txt"));  // case folding beyond ASCII
  re.SetExpression("^x");
  EXPECT_EQ(re.Expression(), "^x");
  EXPECT_TRUE(re.Exec("Xavier"));
  re.SetModifierI(false);
  EXPECT_FALSE(re.Exec("Xavier"));
  re.SetExpression("(");
  EXPECT_THROW(re.Exec("x"), ERegexError);
  re.SetExpression("x");
  EXPECT_TRUE(re.Exec("x"));
}

TEST(Regex, WalkCoversEveryMatchAndEnds) {
  TRegex digits("\\d");
  EXPECT_EQ(Walk(digits, "a1b2c3"), (Matches{{1, 1}, {3, 1}, {5, 1}}));
  TRegex empty("");
  EXPECT_EQ(Walk(empty, "ab"), (Matches{{0, 0}, {1, 0}, {2, 0}}));
  TRegex star("x*");
  EXPECT_EQ(Walk(star, "axxb"), (Matches{{0, 0}, {1, 2}, {3, 0}, {4, 0}}));
  TRegex never("q");
  EXPECT_FALSE(never.ExecNext());  // no search yet
}

TEST(Regex, EmptyMatchStepNeverSplitsACharacter) {
  // "é" is two bytes: the step of one byte after the empty match at 0 lands
  // inside it, and the engine moves on to the next character boundary.
  TRegex star("x*");
  EXPECT_EQ(Walk(star, "\xC3\xA9z"), (Matches{{0, 0}, {2, 0}, {3, 0}}));
  TRegex any(".");
  EXPECT_EQ(Walk(any, "\xC3\xA9z"), (Matches{{0, 2}, {2, 1}}));
}

TEST(Regex, InvalidUtf8InputMatchesOrFailsWithoutError) {
  const std::string name = "bad\xFF\xFE name\xC3.jpg";
  TRegex jpg("jpg$");
  EXPECT_TRUE(jpg.Exec(name));
  EXPECT_EQ(jpg.MatchPos(), name.size() - 3);
  TRegex any("^.{3}.");  // the invalid byte matches no item, "." included
  EXPECT_FALSE(any.Exec(name));
  TRegex walk(".");
  EXPECT_EQ(Walk(walk, std::string{'a', '\xFF', 'b'}).size(), 2u);
  TRegex caseless("NAME", true);
  EXPECT_TRUE(caseless.Exec(name));
}

TEST(Regex, ExhaustedMatchLimitIsAnErrorNotANoMatch) {
  TRegex re("^(\\w+\\s?)*$");
  EXPECT_THROW_MSG(re.Exec(std::string(40, 'a') + "!"), ERegexError, "match limit exceeded");
  EXPECT_FALSE(re.ExecNext());
}

}  // namespace
}  // namespace brix
