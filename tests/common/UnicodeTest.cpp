// Unicode text: strict UTF-8 decoding, case mapping per character, counting
// and copying by code points (bytes that are not UTF-8 kept as characters of
// their own); other encodings and code pages made UTF-8, the ANSI code page
// chosen from the locale; byte-order marks; lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Unicode.h"
#include "support/FakeSystemCalls.h"

namespace brix {
namespace {

using std::string_literals::operator""s;
using testing::FakeSystemCalls;
using testing::SysCall;
using testing::SystemCallsGuard;

TEST(Unicode, NextCharDecodesStrictly) {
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

TEST(Unicode, CaseMappingTable) {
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

TEST(Unicode, LengthCountsCodePoints) {
  EXPECT_EQ(UTF8Length(""), 0u);
  EXPECT_EQ(UTF8Length("abc"), 3u);
  EXPECT_EQ(UTF8Length("caf\xC3\xA9"), 4u);
  EXPECT_EQ(UTF8Length("\xF0\x9F\x98\x80"), 1u);
  EXPECT_EQ(UTF8Length("\xF0\x9F\x98"), 3u);  // truncated: three invalid bytes
  EXPECT_EQ(UTF8Length("\xFF\xFEz"), 3u);
}

TEST(Unicode, CopyByCodePoints) {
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

TEST(Unicode, DeleteAndInsertByCodePoints) {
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

TEST(Unicode, DecodeTextInEachEncoding) {
  struct Case {
    TTextEncoding Encoding;
    std::string Bytes, Text;
  } cases[] = {
      {TTextEncoding::Utf8, "\xC3\xA9\xFF", "\xC3\xA9\xFF"},
      {TTextEncoding::Utf16LE, "\xE9\x00\xAC\x20"s, "\xC3\xA9\xE2\x82\xAC"},
      {TTextEncoding::Utf16BE, "\x00\xE9\x20\xAC"s, "\xC3\xA9\xE2\x82\xAC"},
      {TTextEncoding::UsAscii, "\xE9z", "?z"},
      {TTextEncoding::MacRoman, "\x8E", "\xC3\xA9"},
      {TTextEncoding::Latin1, "\xE9\x80", "\xC3\xA9\xC2\x80"},
      {TTextEncoding::Ansi, "\xE9", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Encoding));
    EXPECT_EQ(DecodeText(c.Bytes, c.Encoding), c.Text);
  }
  ResetAnsiConverterForTesting();
}

// What iconv converts, including the letter CP1255 and CP1258 hold back to
// see whether an accent follows: the last one comes out too.
TEST(Unicode, CodePageToUtf8) {
  EXPECT_EQ(CodePageToUtf8("\xC0\xE9", "CP1251"), "\xD0\x90\xD0\xB9");
  EXPECT_EQ(CodePageToUtf8("ab", "CP1258"), "ab");
  EXPECT_EQ(CodePageToUtf8("a\xE0", "CP1255"), "a\xD7\x90");
  EXPECT_EQ(CodePageToUtf8("\x82\x41", "CP932"),
            "\xEF\xBF\xBD"
            "A");
  EXPECT_EQ(CodePageToUtf8("x", "NO-SUCH-CODE-PAGE"), std::nullopt);
}

class AnsiCodePage : public ::testing::Test {};

TEST_F(AnsiCodePage, FromTheCodesetName) {
  struct Case {
    const char* Codeset;
    const char* Row;
    std::string Bytes, Text;
  } cases[] = {
      {"ISO-8859-1", "iso88591", "\xE9", "\xC3\xA9"},
      // A UTF-8 locale matches no row: its bytes are read as ISO-8859-1.
      {"UTF-8", "iso88591", "\xC3\xA9", "\xC3\x83\xC2\xA9"},
      {"ANSI_X3.4-1968", "iso88591", "\xE9", "\xC3\xA9"},
      {"", "iso88591", "\xE9", "\xC3\xA9"},
      {"cp1252x", "iso88591", "\x80", "\xC2\x80"},
      {"ISO-8859-2", "iso88592", "\xB1", "\xC4\x85"},
      {"ISO-8859-15", "iso885915", "\xA4", "\xE2\x82\xAC"},
      {"iso885916", "iso885916", "\xA4", "\xE2\x82\xAC"},
      // Bytes a code page leaves undefined become U+FFFD, NUL stays.
      {"CP1252", "cp1252", "\x80\x81\0z"s, "\xE2\x82\xAC\xEF\xBF\xBD\0z"s},
      {"CP1251", "cp1251", "\xC0", "\xD0\x90"},
      {"KOI8-R", "koi8r", "\xE1", "\xD0\x90"},
      {"koi8r", "koi8r", "\xE1", "\xD0\x90"},
      {"CP437", "cp437", "\x82", "\xC3\xA9"},
      {"CP866", "cp866", "\x80", "\xD0\x90"},
      // Double-byte code pages: a broken pair gives U+FFFD and goes on.
      {"CP932", "cp932", "\x82\xA0", "\xE3\x81\x82"},
      {"CP932", "cp932", "\x82\x41",
       "\xEF\xBF\xBD"
       "A"},
      {"CP932", "cp932", "a\x82", "a\xEF\xBF\xBD"},
      {"CP936", "cp936", "\xC4\xE3", "\xE4\xBD\xA0"},
      {"CP949", "cp949", "\xB0\xA1", "\xEA\xB0\x80"},
      {"CP950", "cp950", "\xA4\x40", "\xE4\xB8\x80"},
      {"macintosh", "macintosh", "\x8E", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Codeset) + " " + c.Bytes);
    SelectAnsiConverterByName(c.Codeset);
    EXPECT_EQ(AnsiConverterName(), c.Row);
    EXPECT_EQ(DecodeText(c.Bytes, TTextEncoding::Ansi), c.Text);
  }
}

TEST_F(AnsiCodePage, LongTextThroughIconvIsWhole) {
  SelectAnsiConverterByName("CP1251");
  std::string bytes(5000, '\xC0');
  bytes += "end";
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += "\xD0\x90";
  expected += "end";
  EXPECT_EQ(DecodeText(bytes, TTextEncoding::Ansi), expected);
}

TEST_F(AnsiCodePage, FromTheEnvironmentLocale) {
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  TLangInfo russian;
  russian.Codeset = "KOI8-R";
  fake.SetLangInfo(russian);
  // Chosen by itself before the first ANSI text.
  EXPECT_EQ(DecodeText("\xE1", TTextEncoding::Ansi), "\xD0\x90");
  EXPECT_EQ(AnsiConverterName(), "koi8r");

  // Chosen once: a later locale change counts only when chosen again.
  TLangInfo polish;
  polish.Codeset = "ISO-8859-2";
  fake.SetLangInfo(polish);
  EXPECT_EQ(AnsiConverterName(), "koi8r");
  SelectAnsiConverter();
  EXPECT_EQ(AnsiConverterName(), "iso88592");

  ResetAnsiConverterForTesting();
  fake.Fail(SysCall::ReadLangInfo, ENOENT);
  EXPECT_EQ(AnsiConverterName(), "iso88591");
}

TEST_F(AnsiCodePage, CLocaleGivesIso88591) {
  // The suites run with LC_ALL=C.
  SelectAnsiConverter();
  EXPECT_EQ(AnsiConverterName(), "iso88591");
}

TEST(Unicode, LocaleIsUtf8) {
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  for (const char* codeset : {"UTF-8", "utf8", "ISO-8859-1", "ANSI_X3.4-1968", ""}) {
    TLangInfo info;
    info.Codeset = codeset;
    fake.SetLangInfo(info);
    EXPECT_EQ(LocaleIsUtf8(), std::string_view(codeset) == "UTF-8" || std::string_view(codeset) == "utf8")
        << codeset;
  }
  fake.Fail(SysCall::ReadLangInfo, ENOENT);
  EXPECT_FALSE(LocaleIsUtf8());
}

TEST(Unicode, DecodeByByteOrderMark) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"\xEF\xBB\xBFwith mark", "with mark"},
      {"\xFF\xFE"
       "a\0\xE9\0"s,
       "a\xC3\xA9"},
      {"\xFE\xFF\0a\0\xE9"s, "a\xC3\xA9"},
      // A surrogate pair (U+1F600) and an unpaired surrogate.
      {"\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"\xFF\xFE\x3D\xD8"
       "a\0"s,
       "\xEF\xBF\xBD"
       "a"},
      // An odd final byte is dropped.
      {"\xFF\xFE"
       "a\0b"s,
       "a"},
      {"\xFF\xFE", ""},
      // Bytes that are not valid UTF-8 pass through untouched.
      {"\xFFnot utf8\xC3", "\xFFnot utf8\xC3"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeByByteOrderMark(c.bytes), c.text);
  EXPECT_EQ(ByteOrderMark("\xEF\xBB\xBF"), TTextEncoding::Utf8);
  EXPECT_EQ(ByteOrderMark("\xFE\xFF"), TTextEncoding::Utf16BE);
  EXPECT_EQ(ByteOrderMark("\xFF\xFEx"), TTextEncoding::Utf16LE);
  EXPECT_EQ(ByteOrderMark("\xEF\xBB"), std::nullopt);
}

TEST(Unicode, SplitLines) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("a"), Lines{"a"});
  EXPECT_EQ(SplitLines("a\n"), Lines{"a"});
  EXPECT_EQ(SplitLines("a\r"), Lines{"a"});
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\rb\n\r\n"), (Lines{"a", "b", ""}));
  EXPECT_EQ(SplitLines("\n"), Lines{""});
}

TEST(Unicode, SplitLinesAtLF) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLinesAtLF(""), Lines{});
  EXPECT_EQ(SplitLinesAtLF("a\r\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLinesAtLF("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLinesAtLF("a\rb\n\n"), (Lines{"a\rb", ""}));
  EXPECT_EQ(SplitLinesAtLF("a\r"), Lines{"a"});
  EXPECT_EQ(SplitLinesAtLF("\r\n"), Lines{""});
}

}  // namespace
}  // namespace brix
