// UTF-8 helpers: strict decoding, case mapping per character, counting and
// copying by code points, with bytes that are not UTF-8 kept as characters of
// their own.
#include <gtest/gtest.h>

#include <string>

#include "common/Utf8Utils.h"

namespace brix {
namespace {

TEST(Utf8Utils, NextCharDecodesStrictly) {
  struct Case {
    std::string text;
    std::uint32_t expected;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xFF", kUTF8InvalidByte | 0xFF, 1},
      {"\xC3", kUTF8InvalidByte | 0xC3, 1},              // truncated
      {"\xC3(", kUTF8InvalidByte | 0xC3, 1},             // no continuation byte
      {"\xC0\x80", kUTF8InvalidByte | 0xC0, 1},          // overlong
      {"\xE0\x80\x80", kUTF8InvalidByte | 0xE0, 1},      // overlong
      {"\xED\xA0\x80", kUTF8InvalidByte | 0xED, 1},      // surrogate
      {"\xF4\x90\x80\x80", kUTF8InvalidByte | 0xF4, 1},  // above U+10FFFF
      {"\x80", kUTF8InvalidByte | 0x80, 1},              // lone continuation byte
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(UTF8NextChar(c.text, pos), c.expected) << c.text;
    EXPECT_EQ(pos, c.length) << c.text;
    // A whole text is valid when each of its characters is.
    EXPECT_EQ(UTF8IsValid("x" + c.text + "y"), (c.expected & kUTF8InvalidByte) == 0) << c.text;
  }
  EXPECT_TRUE(UTF8IsValid(""));
}

TEST(Utf8Utils, CaseMappingTable) {
  struct Case {
    std::string text, upper, lower;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Photo_01.jpg", "PHOTO_01.JPG", "photo_01.jpg"},
      {"caf\xC3\xA9", "CAF\xC3\x89", "caf\xC3\xA9"},                                         // é / É
      {"\xCE\xA3\xCF\x83\xCF\x82", "\xCE\xA3\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83\xCF\x82"},  // Σσς
      {"\xD0\x96\xD0\xB6", "\xD0\x96\xD0\x96", "\xD0\xB6\xD0\xB6"},                          // Жж
      {"\xE1\xBA\x9E", "\xE1\xBA\x9E", "\xC3\x9F"},  // capital sharp s
      {"\xC4\xB1", "I", "\xC4\xB1"},                 // dotless i upper-cases to one byte
      {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X", "\xF0\x9F\x98\x80x"},
      // invalid bytes stay where they are
      {"a\xFFz\xC3", "A\xFFZ\xC3", "a\xFFz\xC3"},
      {"\xC0\x80z\xED\xA0\x80", "\xC0\x80Z\xED\xA0\x80", "\xC0\x80z\xED\xA0\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTF8UpperCase(c.text), c.upper) << c.text;
    EXPECT_EQ(UTF8LowerCase(c.text), c.lower) << c.text;
  }
  EXPECT_EQ(UTF8LowerCase("\xC3\x80\xC3\x89Z"), "\xC3\xA0\xC3\xA9z");  // ÀÉZ
}

TEST(Utf8Utils, LengthCountsCodePoints) {
  EXPECT_EQ(UTF8Length(""), 0u);
  EXPECT_EQ(UTF8Length("abc"), 3u);
  EXPECT_EQ(UTF8Length("caf\xC3\xA9"), 4u);
  EXPECT_EQ(UTF8Length("\xF0\x9F\x98\x80"), 1u);
  EXPECT_EQ(UTF8Length("\xF0\x9F\x98"), 3u);  // truncated: three invalid bytes
  EXPECT_EQ(UTF8Length("\xFF\xFEz"), 3u);
}

TEST(Utf8Utils, CopyByCodePoints) {
  struct Case {
    std::string text;
    std::size_t start, count;
    std::string expected;
  };
  const std::size_t all = std::string::npos;
  const Case cases[] = {
      {".jpg", 1, 255, "jpg"},
      {"", 1, 255, ""},
      {".", 1, 255, ""},
      {"abc", 5, 2, ""},  // start past the end
      {"abc", 0, 0, ""},
      {"abc", 0, all, "abc"},
      {"abc", 1, all, "bc"},
      {"\xC3\xA9t\xC3\xA9", 1, 2, "t\xC3\xA9"},
      {"\xC3\xA9t\xC3\xA9", 0, 1, "\xC3\xA9"},
      {"\xFF\xC3\xA9x", 1, 1, "\xC3\xA9"},
      {"a\xF0\x9F\x98\x80z", 1, 1, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UTF8Copy(c.text, c.start, c.count), c.expected) << c.text << " " << c.start << " " << c.count;
}

TEST(Utf8Utils, DeleteAndInsertByCodePoints) {
  struct Case {
    std::string text;
    std::size_t start, count;
    std::string deleted;
  };
  const std::size_t all = std::string::npos;
  const Case deletes[] = {
      {"abcdef", 1, 3, "aef"},
      {"abc", 3, 1, "abc"},  // start at the end
      {"abc", 9, 1, "abc"},
      {"abc", 1, all, "a"},
      {"abc", 0, 0, "abc"},
      {"caf\xC3\xA9s", 3, 1, "cafs"},           // the whole two-byte character
      {"\xC3\xA9t\xC3\xA9", 0, 2, "\xC3\xA9"},  // "été" less "ét"
      {"a\xFF\xC3\xA9", 1, 1, "a\xC3\xA9"},     // an invalid byte is one character
      {"a\xF0\x9F\x98", 1, 2, "a\x98"},         // a cut-off sequence is three
  };
  for (const Case& c : deletes)
    EXPECT_EQ(UTF8Delete(c.text, c.start, c.count), c.deleted) << c.text << " " << c.start << " " << c.count;

  EXPECT_EQ(UTF8Insert("photo", "X", 0), "Xphoto");
  EXPECT_EQ(UTF8Insert("photo", "X", 2), "phXoto");
  EXPECT_EQ(UTF8Insert("photo", "X", 5), "photoX");
  EXPECT_EQ(UTF8Insert("photo", "X", 99), "photoX");
  EXPECT_EQ(UTF8Insert("", "X", 3), "X");
  EXPECT_EQ(UTF8Insert("\xC3\xA9t\xC3\xA9", "-", 1), "\xC3\xA9-t\xC3\xA9");
  EXPECT_EQ(UTF8Insert("\xFF\xFE", "-", 1), "\xFF-\xFE");
}

}  // namespace
}  // namespace brix
