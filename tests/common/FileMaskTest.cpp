// File masks: wildcards, sets, case folding per character, bytes that are not
// UTF-8, and star patterns that must not backtrack exponentially.
#include <gtest/gtest.h>

#include <string>

#include "common/FileMask.h"

namespace brix {
namespace {

TEST(FileMask, MatchesTable) {
  struct Case {
    const char* mask;
    const char* name;
    bool expected;
  };
  const Case cases[] = {
      // wildcards
      {"*.*", "README.", true},
      {"*.*", "README", false},  // the "." is appended by the listing, not here
      {"*.jpg", "A.JPG", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"a*b", "ab", true},
      {"a*b", "acxb", true},
      {"a*b", "acbd", false},
      {"*b", "bbb", true},
      {"a**?", "ab", true},
      {"?.txt", "\xC3\xA9.txt", true},  // "?" is one character, not one byte
      {"??.txt", "\xC3\xA9.txt", false},
      // sets and ranges
      {"x[0-9][0-9]", "x42", true},
      {"x[0-9]", "xa", false},
      {"[a-c]*", "Beta", true},
      {"[A-C]*", "beta", true},
      {"[!a-c]*", "beta", false},
      {"[!a-c]*", "delta", true},
      {"[abc].txt", "B.TXT", true},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[z-a]", "m", false},  // a reversed range holds nothing
      {"[]", "a", false},     // empty set
      {"[!]", "a", true},
      {"[!]", "", false},
      {"[\xC3\xA0-\xC3\xBF]x", "\xC3\x89x", true},  // range of code points, folded: É in à-ÿ
      // an unterminated "[" is a literal
      {"[abc", "[abc", true},
      {"[abc", "a", false},
      {"[!*", "[!zz", true},
      // case folding beyond ASCII
      {"\xC3\x89*", "\xC3\xA9t\xC3\xA9", true},  // É* matches été
      {"k", "\xE2\x84\xAA", true},               // Kelvin sign folds to k
      {"\xC3\x9F", "\xE1\xBA\x9E", true},        // ß and capital ẞ
      {"\xCE\xA3", "\xCF\x82", true},            // Σ and final ς
      // bytes that are not UTF-8: one character each, equal only to themselves
      {"\xFF*", "\xFF.txt", true},
      {"?.txt", "\xFF.txt", true},
      {"?.txt", "\xC3.txt", true},  // a lead byte without its continuation
      {"\xE9", "\xC3\xA9", false},  // Latin-1 é is not UTF-8 é
      {"[\xFF]", "\xFF", true},
      {"[!\xFF]", "\xFE", true},
      {"*\xED\xA0\x80*", "\xED\xA0\x80", true},  // an encoded surrogate is three bytes
      {"?", "\xED\xA0\x80", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFileMask(c.mask).Matches(c.name), c.expected) << c.mask << " / " << c.name;
  EXPECT_TRUE(MatchesMask("Photo.JPEG", "*.jp*g"));
}

TEST(FileMask, ManyStarsAgainstALongNameFinish) {
  // A naive recursive matcher takes exponential time here.
  const std::string name(5000, 'a');
  EXPECT_FALSE(TFileMask("*a*a*a*a*a*a*a*b").Matches(name));
  EXPECT_TRUE(TFileMask("*a*a*a*a*a*a*a*a").Matches(name));
  EXPECT_FALSE(TFileMask("*?*?*?*?*[b]").Matches(name));
}

}  // namespace
}  // namespace brix
