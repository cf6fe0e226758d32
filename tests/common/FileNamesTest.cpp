// The clean-up of new names and the escape of control characters in the
// lines a run shows: which bytes are control characters (C0, DEL, C1 written
// as UTF-8, never a byte that is not UTF-8), the order of the clean-up, and
// that a text without a control character comes back as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/FileNames.h"

namespace brix {
namespace {

struct TextCase {
  std::string text;
  std::string cleaned;  // RemoveControlCharsAndTrailingDots
  std::string shown;    // EscapeControlChars
};

const std::vector<TextCase>& TextCases() {
  static const std::vector<TextCase> cases = {
      {"", "", ""},
      {"photo.jpg", "photo.jpg", "photo.jpg"},
      {"a\nb.txt", "ab.txt", "a\\x0ab.txt"},
      {"\x1b[31mred", "[31mred", "\\x1b[31mred"},
      {std::string("a\0b", 3), "ab", "a\\x00b"},
      {"\x01\x1f\x7f", "", "\\x01\\x1f\\x7f"},
      // The dots go after the control characters, so a dot before one goes.
      {"abc.\x01", "abc", "abc.\\x01"},
      {"abc.\t", "abc", "abc.\\x09"},
      {"...", "", "..."},
      {"a. .", "a. ", "a. ."},
      {".hidden", ".hidden", ".hidden"},
      // C1 characters U+0080 to U+009F, written as UTF-8.
      {"a\xc2\x80z", "az", "a\\xc2\\x80z"},
      {"a\xc2\x9b"
       "1m",
       "a1m",
       "a\\xc2\\x9b"
       "1m"},
      {"\xc2\x9f.", "", "\\xc2\\x9f."},
      // Neighbours that are no control characters.
      {"a\xc2\xa0z", "a\xc2\xa0z", "a\xc2\xa0z"},
      {"a\xc2\x7f", "a\xc2", "a\xc2\\x7f"},
      {"\xe2\x82\xac", "\xe2\x82\xac", "\xe2\x82\xac"},
      {" ~", " ~", " ~"},
      // Bytes that are not UTF-8 stay: a lone 0x85 or 0x9b, a 0xC2 at the end.
      {"a\x85\x9b.txt", "a\x85\x9b.txt", "a\x85\x9b.txt"},
      {"a\xc2", "a\xc2", "a\xc2"},
      {"\xe0\xc2\x85", "\xe0", "\xe0\\xc2\\x85"},
  };
  return cases;
}

TEST(FileNames, RemoveControlCharsAndTrailingDots) {
  for (const TextCase& c : TextCases()) {
    std::string name = c.text;
    RemoveControlCharsAndTrailingDots(name);
    EXPECT_EQ(name, c.cleaned) << c.shown;
    // Cleaning twice changes nothing more.
    RemoveControlCharsAndTrailingDots(name);
    EXPECT_EQ(name, c.cleaned) << c.shown;
  }
}

TEST(FileNames, EscapeControlChars) {
  for (const TextCase& c : TextCases()) {
    EXPECT_EQ(ContainsControlChar(c.text), c.shown != c.text) << c.shown;
    const std::string shown = EscapeControlChars(c.text);
    EXPECT_EQ(shown, c.shown);
    // What is shown holds no control character: escaping it again keeps it.
    EXPECT_FALSE(ContainsControlChar(shown)) << c.shown;
    EXPECT_EQ(EscapeControlChars(shown), shown);
  }
  // Long texts are looked at in blocks: a control character at every
  // position of a 24-byte name, a C1 pair across two blocks, and a 0xC2 that
  // begins none before one that does, in one block.
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  for (std::size_t at = 0; at < plain.size(); ++at) {
    for (const char* control : {"\n", "\x7f", "\xc2\x85"}) {
      std::string name = plain;
      name.insert(at, control);
      EXPECT_TRUE(ContainsControlChar(name)) << at;
      std::string shown = plain;
      shown.insert(at, EscapeControlChars(control));
      EXPECT_EQ(EscapeControlChars(name), shown) << at;
      RemoveControlCharsAndTrailingDots(name);
      EXPECT_EQ(name, plain) << at;
    }
  }
  EXPECT_FALSE(ContainsControlChar(plain + "\xc2\xa0" + plain + "\xc2"));
  EXPECT_EQ(EscapeControlChars("abcd\xc2\xa0\xc2\x9b"
                               "efgh"),
            "abcd\xc2\xa0\\xc2\\x9b"
            "efgh");

  // Every control byte, and nothing else.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(ContainsControlChar(one), byte < 0x20 || byte == 0x7f) << byte;
  }
  // The same among neighbours that test the block-wide search at its edges
  // (bytes just above 0x20, DEL and 0xC2, and the highest), at every place
  // of a name of one block and of one that ends in an overlapping block.
  for (const std::size_t length : {16, 23}) {
    for (const char filler : {'\x20', '\x21', '\x80', '\xc3', '\xff', '\x7e'}) {
      for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string name(length, filler);
          name[at] = static_cast<char>(byte);
          // 0xC2 before 0x80 begins a C1 character.
          const bool c1 = byte == 0xc2 && at + 1 < length && filler == '\x80';
          const bool control = byte < 0x20 || byte == 0x7f || c1;
          EXPECT_EQ(ContainsControlChar(name), control) << byte << " at " << at << " among " << int(filler);
        }
      }
    }
  }
}

}  // namespace
}  // namespace brix
