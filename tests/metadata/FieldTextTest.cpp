// Text fields read from streams: fixed-length reads in every encoding (short
// data, NUL units, odd bytes, byte-order marks), zero-terminated text, and
// the bound on what a huge length read from a file may allocate.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "metadata/FieldText.h"
#include "support/AllocProbe.h"
#include "support/ExpectThrow.h"
#include "support/ReadCountStream.h"

namespace brix {
namespace {

using std::string_literals::operator""s;

// Checks how text is taken from a stream and where the stream stands afterwards, since callers
// read on from that position. Fixed-length reads take a byte count, convert what is there and end
// at the field's end or the data's end, whichever comes first. Zero-terminated reads look for
// their end themselves and raise when no byte is left. Both keep at most kMaxTextBytes. The ANSI
// converter is state shared by the whole program, so the fixture resets it after each test.
class FieldText : public ::testing::Test {
 protected:
  void TearDown() override { ResetAnsiConverterForTesting(); }
};

using FixedRead = std::function<std::string(TStream&, std::uint32_t)>;

struct FixedCase {
  const char* Label;
  FixedRead Read;
  std::string Bytes;
  // Length of the field in bytes, including a byte-order mark. It may be larger than the data, in
  // which case the read returns what there is.
  std::uint32_t N;
  std::string Text;
  // Counts the bytes consumed, including a mark and an odd last byte that add nothing to the text.
  std::int64_t EndPosition;
};

TEST_F(FieldText, FixedLengthReadsTakeWhatIsThere) {
  const FixedRead bom = ReadUTF16BOMString, le = ReadUTF16LEString, be = ReadUTF16BEString;
  const FixedRead utf8 = ReadUTF8String, ascii = ReadUsAsciiString, mac = ReadMacRomanString;
  const FixedRead ansi = ReadAnsiString;
  // The pair D83D DE00 combines to U+1F600, four bytes in UTF-8. A surrogate without its partner
  // becomes U+FFFD, and the unit after it is still decoded by itself: two high surrogates followed
  // by a low one give one U+FFFD and then the pair.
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

TEST_F(FieldText, ReadsStartAtThePositionAndStopAtTheField) {
  TMemoryStream stream("xx\xFF\xFE\x41\x00yz"s);
  stream.Seek(2);
  // The field's 4 bytes include the mark, leaving one unit. The stream then stands at 6, right at
  // "yz".
  EXPECT_EQ(ReadUTF16BOMString(stream, 4), "A");
  EXPECT_EQ(ReadUTF8String(stream, 2), "yz");
  EXPECT_EQ(ReadUTF8String(stream, 2), "");
  EXPECT_TRUE(StreamAtEnd(stream));
}

TEST_F(FieldText, ZeroTerminatedText) {
  // The first byte is already a terminator, which gives an empty text but still consumes one byte.
  // The next read takes "ab" and its zero and ends at 4.
  TMemoryStream stream("\0ab\0"s);
  EXPECT_EQ(ReadZeroTerminatedUTF8(stream), "");
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_EQ(ReadZeroTerminatedUTF8(stream), "ab");
  EXPECT_EQ(stream.Position(), 4);
  // At the end an error is raised, so that an empty text and missing data can be told apart.
  // Fixed-length reads return an empty string there instead.
  EXPECT_THROW_MSG(ReadZeroTerminatedUTF8(stream), EStreamReadError, "Stream read error");

  TMemoryStream unterminated("ab");
  EXPECT_EQ(ReadZeroTerminatedASCII(unterminated), "ab");
  EXPECT_EQ(unterminated.Position(), 2);

  TMemoryStream high("\xC3\xA9\0"s);
  // The ASCII reader replaces each of the two bytes. The Latin-1 read below treats the same bytes
  // as two characters and writes two UTF-8 bytes for each.
  EXPECT_EQ(ReadZeroTerminatedASCII(high), "??");
  high.Seek(0);
  EXPECT_EQ(ReadZeroTerminatedString(high, TTextEncoding::Latin1), "\xC3\x83\xC2\xA9");

  // Beyond the end is no byte left either.
  TMemoryStream past("a");
  past.Seek(5);
  EXPECT_THROW(ReadZeroTerminatedString(past, TTextEncoding::Ansi), EStreamReadError);
  EXPECT_EQ(past.Position(), 5);
}

// A field longer than the cap keeps its first kMaxTextBytes and moves past
// the rest unread; one that runs past the end moves to the end.
TEST_F(FieldText, LongFieldsKeepTheirFirstMegabyte) {
  const FixedRead reads[] = {ReadAnsiString,     ReadUTF8String,     ReadUTF16LEString, ReadUTF16BEString,
                             ReadUTF16BOMString, ReadMacRomanString, ReadUsAsciiString};
  const std::string data = std::string(kMaxTextBytes + 6, 'a') + "tail";
  for (std::size_t i = 0; i < std::size(reads); ++i) {
    SCOPED_TRACE("read " + std::to_string(i));
    testing::TReadCountStream stream(data);
    const std::string text = reads[i](stream, kMaxTextBytes + 6);
    EXPECT_EQ(stream.Position(), kMaxTextBytes + 6);
    // Index 4 is the reader that looks for a mark. It reads two bytes, finds no mark and reads
    // them again as text, hence two bytes more than the others. The 6 bytes beyond the cap are
    // skipped without being read.
    EXPECT_EQ(stream.BytesRead(), kMaxTextBytes + (i == 4 ? 2 : 0));  // the mark is looked for first
    EXPECT_EQ(ReadUTF8String(stream, 10), "tail");
    // In UTF-16 two letters a form the unit 0x6161, which takes three bytes in UTF-8, so the text
    // may grow by half. The single-byte encodings keep the length.
    EXPECT_LE(text.size(), kMaxTextBytes * 3 / 2);
    EXPECT_GE(text.size(), kMaxTextBytes / 2);
  }
  TMemoryStream exact(std::string(kMaxTextBytes, 'b'));
  // A field of exactly the cap is kept whole.
  EXPECT_EQ(ReadUTF8String(exact, kMaxTextBytes), std::string(kMaxTextBytes, 'b'));
  TMemoryStream cut("abc");
  EXPECT_EQ(ReadUTF8String(cut, std::numeric_limits<std::uint32_t>::max()), "abc");
  EXPECT_EQ(cut.Position(), 3);
}

// A zero-terminated text without its zero byte stops at the cap: a stream
// of gigabytes without a zero is neither kept nor scanned.
TEST_F(FieldText, ZeroTerminatedTextStopsAtTheCap) {
  testing::TReadCountStream endless(std::string(3 * kMaxTextBytes, 'x'));
  testing::AllocationProbe probe;
  EXPECT_EQ(ReadZeroTerminatedASCII(endless), std::string(kMaxTextBytes, 'x'));
  // Nothing tells how long this text is, so the position stays at the cap, whereas a fixed-length
  // field is skipped to its known end.
  EXPECT_EQ(endless.Position(), kMaxTextBytes);
  EXPECT_EQ(endless.BytesRead(), kMaxTextBytes);
  // Leaves room for a buffer that grows in steps beyond the cap, but not for one that takes in the
  // whole stream.
  EXPECT_LT(probe.Largest(), 3 * kMaxTextBytes);
}

TEST_F(FieldText, SkipMovesEitherWayAndPastTheEnd) {
  TMemoryStream stream("0123456789");
  StreamSkip(stream, 4);
  EXPECT_EQ(stream.Position(), 4);
  StreamSkip(stream, 0);
  EXPECT_EQ(stream.Position(), 4);
  StreamSkip(stream, -3);
  EXPECT_EQ(stream.Position(), 1);
  // From position 1 this would lead to -99, so the move stops at 0. Moving forward has no such
  // stop: position 20 in ten bytes is allowed and counts as the end.
  StreamSkip(stream, -100);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_FALSE(StreamAtEnd(stream));
  StreamSkip(stream, 20);
  EXPECT_EQ(stream.Position(), 20);
  EXPECT_TRUE(StreamAtEnd(stream));
  EXPECT_EQ(ReadAnsiString(stream, 4), "");
  // A skip that would overflow lands past every end.
  StreamSkip(stream, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(StreamAtEnd(stream));
  EXPECT_GT(stream.Position(), 0);
}

TEST_F(FieldText, HugeLengthAllocatesOnlyWhatRemains) {
  const FixedRead reads[] = {ReadAnsiString,     ReadUTF8String,     ReadUTF16LEString, ReadUTF16BEString,
                             ReadUTF16BOMString, ReadMacRomanString, ReadUsAsciiString};
  for (const char* codeset : {"ISO-8859-1", "CP1251", "CP932"}) {
    // The ANSI reader depends on this choice, so single-byte and double-byte code sets are both
    // tried; the other readers run along unchanged.
    SelectAnsiConverterByName(codeset);
    for (std::size_t i = 0; i < std::size(reads); ++i) {
      SCOPED_TRACE(std::string(codeset) + " read " + std::to_string(i));
      TMemoryStream stream(std::string(1000, '\xC0'));
      // Leaves 10 bytes against a claimed length of almost 4 GiB.
      stream.Seek(990);
      testing::AllocationProbe probe;
      const std::string text = reads[i](stream, std::numeric_limits<std::uint32_t>::max());
      // Taken right after the read, before the checks below can allocate anything themselves.
      const std::size_t largest = probe.Largest();
      EXPECT_LT(largest, testing::kOneMiB);
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(stream.Position(), 1000);
    }
  }
}

}  // namespace
}  // namespace brix
