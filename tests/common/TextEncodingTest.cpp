// Decoding whole text files and splitting them into lines.
#include <gtest/gtest.h>

#include "common/TextEncoding.h"

namespace brix {
namespace {

TEST(TextEncoding, DecodeByByteOrderMark) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"\xEF\xBB\xBFwith mark", "with mark"},
      {std::string("\xFF\xFE"
                   "a\0\xE9\0",
                   6),
       "a\xC3\xA9"},
      {std::string("\xFE\xFF\0a\0\xE9", 6), "a\xC3\xA9"},
      // A surrogate pair (U+1F600) and an unpaired surrogate.
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       "\xEF\xBF\xBD"
       "a"},
      // An odd final byte is dropped.
      {std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "a"},
      {"\xFF\xFE", ""},
      // Bytes that are not valid UTF-8 pass through untouched.
      {"\xFFnot utf8\xC3", "\xFFnot utf8\xC3"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.bytes), c.text);
}

TEST(TextEncoding, SplitLines) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("a"), Lines{"a"});
  EXPECT_EQ(SplitLines("a\n"), Lines{"a"});
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\rb\n\r\n"), (Lines{"a", "b", ""}));
  EXPECT_EQ(SplitLines("\n"), Lines{""});
}

}  // namespace
}  // namespace brix
