// Text fields read from streams: fixed-length reads in every encoding (short
// data, NUL units, odd bytes, byte-order marks), zero-terminated text, the
// choice of the ANSI code page from the locale's codeset, and the bound on
// what a huge length read from a file may allocate.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "metadata/BinStream.h"
#include "support/AllocProbe.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/ReadCountStream.h"

namespace brix {
namespace {

using std::string_literals::operator""s;
using testing::FakeSystemCalls;
using testing::SysCall;
using testing::SystemCallsGuard;

class BinStream : public ::testing::Test {
 protected:
  // The chosen ANSI converter is shared by the whole process and outlives a test. Without the
  // reset, a test that selected CP1251 would change what later tests read.
  void TearDown() override { ResetAnsiConverterForTesting(); }
};

using FixedRead = std::function<std::string(TStream&, std::uint32_t)>;

struct FixedCase {
  const char* Label;
  FixedRead Read;
  std::string Bytes;
  // The field length asked for, which may be more than the stream holds.
  std::uint32_t N;
  std::string Text;
  // Where the stream must stand afterwards: after the whole field, or at the end of the data if
  // that comes first. Bytes that yield no text still count.
  std::int64_t EndPosition;
};

TEST_F(BinStream, FixedLengthReadsTakeWhatIsThere) {
  const FixedRead bom = ReadUTF16BOMString, le = ReadUTF16LEString, be = ReadUTF16BEString;
  const FixedRead utf8 = ReadUTF8String, ascii = ReadUsAsciiString, mac = ReadMacRomanString;
  const FixedRead ansi = ReadAnsiString;
  // D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8. A surrogate
  // without its partner becomes U+FFFD and the unit after it is decoded afresh, so of two high
  // surrogates the second can still form a pair. An odd last byte gives no text but is consumed,
  // leaving the position at 3. A byte-order mark counts towards the field length: 6 bytes hold the
  // mark and two letters.
  const FixedCase cases[] = {
      {"mark FF FE", bom, "\xFF\xFE\x41\x00\x42\x00"s, 6, "AB", 6},
      {"mark FE FF", bom, "\xFE\xFF\x00\x41\x00\x42"s, 6, "AB", 6},
      {"no mark is little-endian", bom, "\x41\x00\x42\x00"s, 4, "AB", 4},
      {"mark, then the data ends", bom, "\xFF\xFE\x41\x00"s, 6, "A", 4},
      {"one byte left, no mark", bom, "\x41"s, 6, "", 1},
      {"field too short for a mark", bom, "\xFE\xFF\x00\x41"s, 1, "", 1},
      {"empty field", bom, "\xFE\xFF\x00\x41"s, 0, "", 0},
      {"mark only", bom, "\xFF\xFE\x41\x00"s, 2, "", 2},
      {"big-endian", be, "\x00\x41\x00\x42"s, 4, "AB", 4},
      {"odd last byte ignored", le, "\x41\x00\x42"s, 3, "A", 3},
      {"NUL units stay", le, "\x41\x00\x00\x00\x42\x00"s, 6, "A\0B"s, 6},
      {"surrogate pair", le, "\x3D\xD8\x00\xDE"s, 4, "\xF0\x9F\x98\x80", 4},
      {"lone high surrogate", le, "\x00\xD8\x41\x00"s, 4,
       "\xEF\xBF\xBD"
       "A",
       4},
      {"lone low surrogate", be, "\xDC\x00\x00\x41"s, 4,
       "\xEF\xBF\xBD"
       "A",
       4},
      {"high surrogate last", le, "\x41\x00\x3D\xD8"s, 4, "A\xEF\xBF\xBD", 4},
      {"two high surrogates", be, "\xD8\x3D\xD8\x3D\xDE\x00"s, 6, "\xEF\xBF\xBD\xF0\x9F\x98\x80", 6},
      {"UTF-8 unchecked, NUL kept", utf8, "a\xFF\0b"s, 4, "a\xFF\0b"s, 4},
      {"US-ASCII above 127", ascii, "a\x80\xFF\0z"s, 5, "a??\0z"s, 5},
      {"Mac Roman", mac, "A\x80\xA5\xDB\xF0\xFF"s, 6, "A\xC3\x84\xE2\x80\xA2\xE2\x82\xAC\xEF\xA3\xBF\xCB\x87",
       6},
      {"ANSI, only 4 of 10 bytes", ansi, "abcd"s, 10, "abcd", 4},
      {"ANSI is ISO-8859-1 here", ansi, "\xE9\0\xFF"s, 3, "\xC3\xA9\0\xC3\xBF"s, 3},
  };
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TMemoryStream stream(c.Bytes);
    EXPECT_EQ(c.Read(stream, c.N), c.Text);
    EXPECT_EQ(stream.Position(), c.EndPosition);
  }
}

TEST_F(BinStream, ReadsStartAtThePositionAndStopAtTheField) {
  TMemoryStream stream("xx\xFF\xFE\x41\x00yz"s);
  stream.Seek(2);
  // The mark takes 2 of the 4 bytes, so one letter remains and the next read begins exactly at
  // "yz".
  EXPECT_EQ(ReadUTF16BOMString(stream, 4), "A");
  EXPECT_EQ(ReadUTF8String(stream, 2), "yz");
  // At the end of the data a fixed-length read returns an empty text without raising, unlike the
  // zero-terminated reads below.
  EXPECT_EQ(ReadUTF8String(stream, 2), "");
  EXPECT_TRUE(StreamAtEnd(stream));
}

TEST_F(BinStream, ZeroTerminatedText) {
  TMemoryStream stream("\0ab\0"s);
  // The zero byte is consumed but not returned, so an empty text still moves the position by one.
  EXPECT_EQ(ReadZeroTerminatedUTF8(stream), "");
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_EQ(ReadZeroTerminatedUTF8(stream), "ab");
  EXPECT_EQ(stream.Position(), 4);
  // With no byte left the read raises, which lets a caller tell a missing text from an empty one.
  EXPECT_THROW_MSG(ReadZeroTerminatedUTF8(stream), EStreamReadError, "Stream read error");

  TMemoryStream unterminated("ab");
  // Once at least one byte was there, the end of the data serves as the terminator and nothing is
  // raised.
  EXPECT_EQ(ReadZeroTerminatedASCII(unterminated), "ab");
  EXPECT_EQ(unterminated.Position(), 2);

  TMemoryStream high("\xC3\xA9\0"s);
  // ASCII replaces byte by byte, so the two bytes of one UTF-8 character give two question marks.
  // Latin-1 below turns the same bytes into two characters of two bytes each.
  EXPECT_EQ(ReadZeroTerminatedASCII(high), "??");
  high.Seek(0);
  EXPECT_EQ(ReadZeroTerminatedString(high, TFieldEncoding::Latin1), "\xC3\x83\xC2\xA9");

  // Beyond the end is no byte left either.
  TMemoryStream past("a");
  past.Seek(5);
  EXPECT_THROW(ReadZeroTerminatedString(past, TFieldEncoding::Ansi), EStreamReadError);
  // The failed read must leave the position where it was, not pull it back to the end.
  EXPECT_EQ(past.Position(), 5);
}

// A field longer than the cap keeps its first kMaxTextBytes and moves past
// the rest unread; one that runs past the end moves to the end.
TEST_F(BinStream, LongFieldsKeepTheirFirstMegabyte) {
  const FixedRead reads[] = {ReadAnsiString,     ReadUTF8String,     ReadUTF16LEString, ReadUTF16BEString,
                             ReadUTF16BOMString, ReadMacRomanString, ReadUsAsciiString};
  // Six bytes more than the cap, then a marker: reading "tail" next proves that the excess was
  // skipped as part of the field.
  const std::string data = std::string(kMaxTextBytes + 6, 'a') + "tail";
  for (std::size_t i = 0; i < std::size(reads); ++i) {
    SCOPED_TRACE("read " + std::to_string(i));
    testing::TReadCountStream stream(data);
    const std::string text = reads[i](stream, kMaxTextBytes + 6);
    EXPECT_EQ(stream.Position(), kMaxTextBytes + 6);
    EXPECT_EQ(stream.BytesRead(), kMaxTextBytes + (i == 4 ? 2 : 0));  // the mark is looked for first
    EXPECT_EQ(ReadUTF8String(stream, 10), "tail");
    // In UTF-16 two letters 'a' form the unit 0x6161, which takes three bytes in UTF-8, so the
    // text may grow to 3/2 of the bytes read. The lower bound catches a read that dropped most of
    // the field.
    EXPECT_LE(text.size(), kMaxTextBytes * 3 / 2);
    EXPECT_GE(text.size(), kMaxTextBytes / 2);
  }
  // A field of exactly the cap loses nothing.
  TMemoryStream exact(std::string(kMaxTextBytes, 'b'));
  EXPECT_EQ(ReadUTF8String(exact, kMaxTextBytes), std::string(kMaxTextBytes, 'b'));
  TMemoryStream cut("abc");
  EXPECT_EQ(ReadUTF8String(cut, std::numeric_limits<std::uint32_t>::max()), "abc");
  EXPECT_EQ(cut.Position(), 3);
}

// A zero-terminated text without its zero byte stops at the cap: a stream
// of gigabytes without a zero is neither kept nor scanned.
TEST_F(BinStream, ZeroTerminatedTextStopsAtTheCap) {
  testing::TReadCountStream endless(std::string(3 * kMaxTextBytes, 'x'));
  // Started after the stream is built, so the stream's own copy of the data is not counted.
  testing::AllocationProbe probe;
  EXPECT_EQ(ReadZeroTerminatedASCII(endless), std::string(kMaxTextBytes, 'x'));
  // Unlike a fixed-length field, this one has no known end to skip to, so the position stays at
  // the cap.
  EXPECT_EQ(endless.Position(), kMaxTextBytes);
  EXPECT_EQ(endless.BytesRead(), kMaxTextBytes);
  // Leaves room for a string that grows in steps past the cap, but not for a buffer of the whole
  // stream.
  EXPECT_LT(probe.Largest(), 3 * kMaxTextBytes);
}

// UTF-8 passes through unchecked, even the invalid 0xFF. Latin-1 maps 0x80 to the control
// character U+0080, not to the euro sign of CP1252.
TEST_F(BinStream, DecodeTextInEachEncoding) {
  struct Case {
    TFieldEncoding Encoding;
    std::string Bytes, Text;
  } cases[] = {
      {TFieldEncoding::Utf8, "\xC3\xA9\xFF", "\xC3\xA9\xFF"},
      {TFieldEncoding::Utf16LE, "\xE9\x00\xAC\x20"s, "\xC3\xA9\xE2\x82\xAC"},
      {TFieldEncoding::Utf16BE, "\x00\xE9\x20\xAC"s, "\xC3\xA9\xE2\x82\xAC"},
      {TFieldEncoding::UsAscii, "\xE9z", "?z"},
      {TFieldEncoding::MacRoman, "\x8E", "\xC3\xA9"},
      {TFieldEncoding::Latin1, "\xE9\x80", "\xC3\xA9\xC2\x80"},
      {TFieldEncoding::Ansi, "\xE9", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Encoding));
    EXPECT_EQ(DecodeText(c.Bytes, c.Encoding), c.Text);
  }
}

TEST_F(BinStream, SkipMovesEitherWayAndPastTheEnd) {
  TMemoryStream stream("0123456789");
  StreamSkip(stream, 4);
  EXPECT_EQ(stream.Position(), 4);
  StreamSkip(stream, 0);
  EXPECT_EQ(stream.Position(), 4);
  StreamSkip(stream, -3);
  EXPECT_EQ(stream.Position(), 1);
  StreamSkip(stream, -100);
  // Moving back stops at the start, whereas moving forward may pass the end: 20 in a stream of 10
  // bytes is kept as the position.
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_FALSE(StreamAtEnd(stream));
  StreamSkip(stream, 20);
  EXPECT_EQ(stream.Position(), 20);
  EXPECT_TRUE(StreamAtEnd(stream));
  EXPECT_EQ(ReadAnsiString(stream, 4), "");
  // A skip that would overflow lands past every end.
  StreamSkip(stream, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(StreamAtEnd(stream));
  // Rules out a sum that wrapped to a negative number or was reset to the start.
  EXPECT_GT(stream.Position(), 0);
}

TEST_F(BinStream, AnsiCodePageFromTheCodesetName) {
  struct Case {
    // The name as a locale reports it. Case and hyphens do not matter, as "KOI8-R" and "koi8r"
    // find the same row, but the rest must match in full: "cp1252x" falls back to ISO-8859-1.
    const char* Codeset;
    // The name of the table row that must be chosen; iso88591 is also the answer for an unknown
    // codeset.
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
    // Checked apart from the text, since several code pages decode some bytes alike.
    EXPECT_EQ(AnsiConverterName(), c.Row);
    TMemoryStream stream(c.Bytes);
    EXPECT_EQ(ReadAnsiString(stream, static_cast<std::uint32_t>(c.Bytes.size())), c.Text);
  }
}

TEST_F(BinStream, LongTextThroughIconvIsWhole) {
  SelectAnsiConverterByName("CP1251");
  // Each of these bytes becomes two in UTF-8, so 5003 bytes grow to 10003. An output buffer sized
  // like the input would lose the tail, which "end" makes visible.
  std::string bytes(5000, '\xC0');
  bytes += "end";
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += "\xD0\x90";
  expected += "end";
  EXPECT_EQ(DecodeText(bytes, TFieldEncoding::Ansi), expected);
}

TEST_F(BinStream, AnsiCodePageFromTheEnvironmentLocale) {
  FakeSystemCalls fake;
  // Must be in place before the first ANSI read, because that read asks for the locale's codeset
  // and keeps the answer.
  SystemCallsGuard guard(fake);
  TLangInfo russian;
  russian.Codeset = "KOI8-R";
  fake.SetLangInfo(russian);
  // Chosen by itself before the first ANSI text.
  TMemoryStream stream("\xE1");
  EXPECT_EQ(ReadAnsiString(stream, 1), "\xD0\x90");
  EXPECT_EQ(AnsiConverterName(), "koi8r");

  // Chosen once: a later locale change counts only when chosen again.
  TLangInfo polish;
  polish.Codeset = "ISO-8859-2";
  fake.SetLangInfo(polish);
  // Still the first choice, although the locale now reports another codeset. SelectAnsiConverter()
  // below is what asks again.
  EXPECT_EQ(AnsiConverterName(), "koi8r");
  SelectAnsiConverter();
  EXPECT_EQ(AnsiConverterName(), "iso88592");

  // Forgets the choice, so that asking for the name selects once more, this time with the codeset
  // call failing. The failure gives the default row and no error.
  ResetAnsiConverterForTesting();
  fake.Fail(SysCall::ReadLangInfo, ENOENT);
  EXPECT_EQ(AnsiConverterName(), "iso88591");
}

TEST_F(BinStream, CLocaleGivesIso88591) {
  // The suites run with LC_ALL=C.
  SelectAnsiConverter();
  // The C locale's codeset matches no row of the table, so the default applies. The ISO-8859-1
  // expectations in the other tests rest on this.
  EXPECT_EQ(AnsiConverterName(), "iso88591");
}

TEST_F(BinStream, HugeLengthAllocatesOnlyWhatRemains) {
  const FixedRead reads[] = {ReadAnsiString,     ReadUTF8String,     ReadUTF16LEString, ReadUTF16BEString,
                             ReadUTF16BOMString, ReadMacRomanString, ReadUsAsciiString};
  // The three cover the default page, a single-byte one and a double-byte one, as their
  // conversions may size buffers differently.
  for (const char* codeset : {"ISO-8859-1", "CP1251", "CP932"}) {
    SelectAnsiConverterByName(codeset);
    for (std::size_t i = 0; i < std::size(reads); ++i) {
      SCOPED_TRACE(std::string(codeset) + " read " + std::to_string(i));
      TMemoryStream stream(std::string(1000, '\xC0'));
      // Leaves 10 bytes, against an announced length of 4 GiB less one byte.
      stream.Seek(990);
      testing::AllocationProbe probe;
      const std::string text = reads[i](stream, std::numeric_limits<std::uint32_t>::max());
      // Taken before the checks, so that nothing they allocate is counted.
      const std::size_t largest = probe.Largest();
      EXPECT_LT(largest, testing::kOneMiB);
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(stream.Position(), 1000);
    }
  }
}

}  // namespace
}  // namespace brix
