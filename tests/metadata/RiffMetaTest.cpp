// The RIFF chunk walk: fixtures made by ffmpeg, ImageMagick and exiftool
// (tests/fixtures/make-fixtures.sh) through the registry, then files built
// byte by byte: the INFO texts at every level, the AVI and stream headers,
// the WebP sizes, which child XMP and EXIF chunks reach, how lists nest, and
// a table of malformed files that each end keeping the values read before
// the fault, allocating little.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Exif.h"
#include "metadata/Stream.h"
#include "metadata/Xmp.h"
#include "metadata/readers/RiffMeta.h"
#include "support/ByteWriter.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"
#include "support/TiffBuilder.h"
#include "support/XmpText.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

// --- Building RIFF files ---------------------------------------------------

// A chunk whose size field is given as is; no pad byte is added.
std::string RawChunk(std::string_view id, std::uint32_t size, std::string_view data) {
  // The size field does not depend on the data, so a case can claim 0xFFFFFFF0 bytes and supply
  // four. A caller that wants a well-formed chunk of odd size has to append the pad byte itself.
  return ByteWriter().fourcc(id).le32(size).bytes(data).str();
}
// A chunk with its pad byte when the data has an odd size.
std::string Chunk(std::string_view id, std::string_view data) {
  // The size field counts the data without the pad byte: "abc" gives a size of 3 but takes 8 + 3 +
  // 1 = 12 bytes in the file. A walk that stepped by the size alone would land one byte short of
  // the next header.
  std::string chunk = RawChunk(id, static_cast<std::uint32_t>(data.size()), data);
  if (data.size() % 2 != 0) chunk += '\0';
  return chunk;
}
// The list type is part of the data and so of the size: a LIST holding only an IART of "Band" has
// a size of 4 + 12 = 16.
std::string List(std::string_view type, std::string_view chunks) {
  return Chunk("LIST", std::string(type) + std::string(chunks));
}
std::string Riff(std::string_view form, std::string_view chunks) {
  // The size covers the form type and all the chunks as they stand, even where one of them is cut
  // or lies about its size. In the malformed files the fault is thus in the inner chunk and not in
  // the RIFF header.
  return ByteWriter().fourcc("RIFF").le32(static_cast<std::uint32_t>(4 + chunks.size())).fourcc(form).str() +
         std::string(chunks);
}

// The width lies at byte 32 of the data and the height at byte 36, so the fields end at byte 40. A
// size below 40 would wrap in the unsigned subtraction; cases that need a shorter chunk cut a full
// one with substr.
std::string Avih(std::uint32_t width, std::uint32_t height, std::uint32_t size = 56) {
  return Chunk("avih", ByteWriter()
                           .le32(40000)  // micro-seconds per frame
                           .pad(28)
                           .le32(width)
                           .le32(height)
                           .pad(size - 40)
                           .str());
}
// The scale is at byte 20, the rate at 24 and the length at 32; the named fields and the padding
// after them fill 56 bytes, which is also the least size that can be passed. Bytes beyond that are
// 0xEE, which is no printable character, so a reader that stopped short of the chunk's end would
// find no valid id there and lose what follows.
std::string Strh(std::string_view type, std::string_view handler, std::uint32_t scale, std::uint32_t rate,
                 std::uint32_t length, std::uint32_t size = 56) {
  return Chunk("strh", ByteWriter()
                           .fourcc(type)
                           .fourcc(handler)
                           .pad(12)  // flags, priority, language, initial frames
                           .le32(scale)
                           .le32(rate)
                           .le32(0)  // start
                           .le32(length)
                           .pad(20)
                           .pad(size - 56, 0xEE)
                           .str());
}
// The picture size is fixed at 320 x 240, which the other tests rely on when they check
// ImageWidth. Frames per second are rate / scale, and length is the number of frames: (1, 25, 50)
// means 25 frames per second for 2 seconds.
std::string VideoHeaders(std::uint32_t scale, std::uint32_t rate, std::uint32_t length,
                         std::string_view handler = "XVID") {
  return List("hdrl", Avih(320, 240) + List("strl", Strh("vids", handler, scale, rate, length)));
}
// The canvas fields hold each side less one, as 24-bit little-endian numbers: 1600 is passed as
// 0x063F and written 3F 06 00. Four flag bytes and two sides of three bytes make exactly the 10
// bytes the reader needs.
std::string Vp8x(std::uint32_t widthLessOne, std::uint32_t heightLessOne) {
  return Chunk("VP8X", ByteWriter()
                           .le32(0x0C)  // flags: EXIF and XMP
                           .u8(widthLessOne & 0xFF)
                           .u8((widthLessOne >> 8) & 0xFF)
                           .u8((widthLessOne >> 16) & 0xFF)
                           .u8(heightLessOne & 0xFF)
                           .u8((heightLessOne >> 8) & 0xFF)
                           .u8((heightLessOne >> 16) & 0xFF)
                           .str());
}
// The start code follows the 3-byte frame tag, and the sizes lie at bytes 6 and 8, so 10 bytes are
// enough to read them. The two size arguments are raw fields, whose top two bits a case may set to
// show that they are masked off. The data has 19 bytes, so the chunk also gets a pad byte.
std::string Vp8(std::uint16_t widthField, std::uint16_t heightField,
                std::string_view startCode = "\x9D\x01\x2A") {
  return Chunk("VP8 ", ByteWriter()
                           .bytes("\x50\x73\x01"s)  // frame tag
                           .bytes(startCode)
                           .le16(widthField)
                           .le16(heightField)
                           .bytes("bitstream")
                           .str());
}

std::string XmpPacket(std::string_view title) { return testing::XmpMetaWithTitle(title); }
std::string ExifBlock(std::string_view make) { return testing::MakeOnlyTiff(make, false); }

// depth LISTs, one inside the other, with the chunks given (of even size)
// in the innermost.
std::string Nested(int depth, const std::string& inner) {
  // Headers are written from the outermost list inwards in a plain loop, so a depth of 10,000
  // costs no stack here. Each size counts its own type, 12 bytes for each list still to come, and
  // the inner chunks: with depth 2 and 12 inner bytes, the sizes are 28 and then 16. No pad bytes
  // are written, which is why the inner data must be even.
  ByteWriter w;
  for (int level = 0; level < depth; ++level)
    w.fourcc("LIST")
        .le32(static_cast<std::uint32_t>(4 + 12 * (depth - level - 1) + inner.size()))
        .fourcc("nest");
  return w.bytes(inner).str();
}

// --- The INFO table --------------------------------------------------------

TEST(RiffMetaTest, InfoTableHasThirteenDistinctIds) {
  const auto names = TRiffMeta::InfoNames();
  EXPECT_EQ(names.size(), 13u);
  std::set<std::string_view> ids;
  for (const TRiffInfoName& row : names) {
    // An id has to fill the four bytes of a chunk header exactly, or it could never match one.
    EXPECT_EQ(row.Id.size(), 4u) << row.Id;
    EXPECT_FALSE(row.Field.empty()) << row.Id;
    // Only the ids must be distinct. Fields may repeat, as INAM and TITL both lead to Title.
    EXPECT_TRUE(ids.insert(row.Id).second) << "duplicate " << row.Id;
  }
}

// --- Fixtures --------------------------------------------------------------

struct FixtureCase {
  const char* file;
  // Each extension is joined to "a" to make the name the fixture is read under, so the same bytes
  // are tried once for each.
  std::vector<const char*> extensions;
  // Expected GetValue per key; "" means no value.
  std::map<std::string, std::string> expect;
  // The priorities of the expected children, in child order; empty for the fixtures that should
  // have none.
  std::vector<std::int32_t> children;
};

TEST(RiffMetaTest, Fixtures) {
  // Keys with an empty value matter as much as the others: they show that a WAVE file yields no
  // picture size or codec. In webp_xmp.webp the size comes from the RIFF reader itself, while
  // Title and Make are found through its XMP and EXIF children.
  const FixtureCase cases[] = {
      {"wav_info.wav",
       {".wav", ".WAVE"},
       {{"Title", "Intro"}, {"Artist", "Band"}, {"Software", ""}, {"ImageWidth", ""}, {"Codec", ""}},
       {}},
      {"avi_320x240.avi",
       {".avi"},
       {{"ImageWidth", "320"},
        {"ImageHeight", "240"},
        {"Codec", "FMP4"},
        {"FrameRate", "25"},
        {"Duration", "2"},
        {"Title", "Clip"}},
       {}},
      {"webp_1600x1080.webp",
       {".webp"},
       {{"ImageWidth", "1600"}, {"ImageHeight", "1080"}, {"Title", ""}},
       {}},
      {"webp_xmp.webp",
       {".webp"},
       {{"ImageWidth", "1600"}, {"ImageHeight", "1080"}, {"Title", "Sunset"}, {"Make", "Canon"}},
       {TRiffMeta::kXmpPriority, TRiffMeta::kExifPriority}},
  };
  for (const FixtureCase& c : cases) {
    // ".WAVE" is there beside ".wav" to show that the case of the extension does not change which
    // reader is chosen.
    for (const char* extension : c.extensions) {
      SCOPED_TRACE(std::string(c.file) + " as " + extension);
      testing::ExpectFixtureRead(
          {c.file, std::string("a") + extension, typeid(TRiffMeta), c.expect, c.children});
    }
  }
}

// --- The walk over built files ---------------------------------------------

using testing::WalkCase;

TEST(RiffMetaTest, InfoTexts) {
  std::string everyId;
  std::map<std::string, std::string> everyField;
  for (const TRiffInfoName& row : TRiffMeta::InfoNames()) {
    // Each text is 9 bytes long ("INAM text"), so every chunk has a pad byte, and one missed pad
    // would lose all the ids after it.
    everyId += Chunk(row.Id, std::string(row.Id) + " text");
    // emplace leaves an existing entry alone, so for a repeated field the first id in the table
    // gives the expected text. This matches the reader, where the first non-empty value stored for
    // a field wins.
    everyField.emplace(row.Field, std::string(row.Id) + " text");
  }
  // "Title" comes from INAM, the first of its two ids in the table.
  everyField["Title"] = "INAM text";
  // In the 5-byte INAM case the zero is the pad byte and lies outside the text; in the 6-byte case
  // it belongs to the text and has to be trimmed. Trimming takes blanks and zero bytes in any
  // mixture, so "  Hi \0 " becomes "  Hi". A text that is empty after trimming does not claim its
  // field, which leaves Title free for the later TITL.
  const WalkCase cases[] = {
      {"every id of the table, each to its field", Riff("WAVE", List("INFO", everyId)), everyField},
      {"INAM of 5 bytes and its pad byte, then IART",
       Riff("WAVE", List("INFO", RawChunk("INAM", 5, "Hello\0"s) + Chunk("IART", "Band"))),
       {{"Title", "Hello"}, {"Artist", "Band"}}},
      {"INAM of 6 bytes ending in a zero byte",
       Riff("WAVE", List("INFO", Chunk("INAM", "Hello\0"s))),
       {{"Title", "Hello"}}},
      {"trailing blanks go, leading ones stay",
       Riff("WAVE", Chunk("INAM", "  Hi \0 "s)),
       {{"Title", "  Hi"}}},
      {"an empty text stores nothing, a later one does",
       Riff("WAVE", Chunk("INAM", "\0\0"s) + Chunk("TITL", "Later")),
       {{"Title", "Later"}}},
      {"the format chunk gives nothing; the INFO list after it does",
       Riff("WAVE", Chunk("fmt ", ByteWriter().le16(1).le16(1).le32(8000).le32(8000).le16(1).le16(8).str()) +
                        List("INFO", Chunk("IGNR", "Jazz")) + Chunk("data", std::string(1000, '\x80'))),
       {{"Genre", "Jazz"}, {"Codec", ""}, {"ImageWidth", ""}}},
      {"IART at the top level", Riff("WAVE", Chunk("IART", "Top")), {{"Artist", "Top"}}},
      {"INFO ids in any list, at any level",
       Riff("AVI ", List("hdrl", List("strl", Chunk("ISFT", "Deep")))),
       {{"Software", "Deep"}}},
      {"TITL before INAM: TITL wins",
       Riff("WAVE", Chunk("TITL", "First") + List("INFO", Chunk("INAM", "Second"))),
       {{"Title", "First"}}},
      {"INAM before TITL: INAM wins",
       Riff("WAVE", List("INFO", Chunk("INAM", "First")) + Chunk("TITL", "Second")),
       {{"Title", "First"}}},
      {"ids are compared with their case",
       Riff("WAVE", Chunk("inam", "lower") + Chunk("ETIM", "upper") + Chunk("etim", "12:00")),
       {{"Title", ""}, {"TimeCreated", "12:00"}}},
      {"Latin-1 text is made UTF-8",
       Riff("WAVE", Chunk("IART", "Mot\xF6rhead")),
       {{"Artist", "Mot\xC3\xB6rhead"}}},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TRiffMeta>(c);
}

TEST(RiffMetaTest, FormsAndWalk) {
  // This chunk is the probe of most cases below: it stands after the structure under test, so
  // finding its Artist shows that the walk came out at the right offset.
  const std::string info = Chunk("IART", "Band");
  const std::map<std::string, std::string> band = {{"Artist", "Band"}};
  const std::map<std::string, std::string> none = {{"Artist", ""}};
  // For the list of size 0, the type must be read although the size does not cover it; otherwise
  // "INFO" would be taken for a chunk id and "IART" for its size. In the movie case the first
  // Title would win, so "After" shows that the INAM inside movi was not read. The 17th nested list
  // is skipped whole by its own size, and the walk resumes behind it.
  const WalkCase cases[] = {
      {"form AVI with its trailing blank", Riff("AVI ", info), band},
      {"form WAVE", Riff("WAVE", info), band},
      {"form WEBP", Riff("WEBP", info), band},
      {"another form type yields nothing", Riff("RMID", info), none},
      {"form types are compared with their case", Riff("wave", info), none},
      {"not RIFF", "RIFX" + Riff("WAVE", info).substr(4), none},
      {"a signature alone", "RIFF"s, none},
      {"an empty file", "", none},
      {"a chunk of odd size is followed by its pad byte", Riff("WAVE", Chunk("junk", "abc") + info), band},
      {"a list of size 4 holds nothing", Riff("WAVE", RawChunk("LIST", 4, "INFO") + info), band},
      {"a list of size 0 still has its type read", Riff("WAVE", RawChunk("LIST", 0, "INFO") + info), band},
      {"16 nested lists are read",
       Riff("WAVE", Nested(TRiffMeta::kMaxListDepth, Chunk("INAM", "Deep")) + info),
       {{"Title", "Deep"}, {"Artist", "Band"}}},
      {"a 17th is passed over and the walk goes on after it",
       Riff("WAVE", Nested(TRiffMeta::kMaxListDepth + 1, Chunk("INAM", "Deep")) + info),
       {{"Title", ""}, {"Artist", "Band"}}},
      {"the movie data list is passed over unread, the index after it too",
       Riff("AVI ", VideoHeaders(1, 25, 50) + List("movi", Chunk("INAM", "In the data")) +
                        Chunk("idx1", std::string(32, 'i')) + List("INFO", Chunk("INAM", "After"))),
       {{"Title", "After"}, {"ImageWidth", "320"}}},
      {"fewer than 8 bytes at the end are left alone", Riff("WAVE", info + "LIST\x02"s), band},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TRiffMeta>(c);
}

TEST(RiffMetaTest, VideoHeaders) {
  // The rate is rate / scale rounded half to even, and the duration is frames / rounded rate,
  // rounded the same way. With (2, 7, 10), 3.5 becomes 4 and 10 / 4 = 2.5 becomes 2; the unrounded
  // rate would give 2.86 and so 3. With (3, 1, 50) the rate rounds to 0, so no duration can be
  // divided out. The short avih and strh are cut from full ones after their 8-byte headers, and
  // the added zero is the pad byte for the odd sizes 39 and 55.
  const WalkCase cases[] = {
      {"size, codec, frame rate and duration",
       Riff("AVI ", VideoHeaders(1, 25, 50)),
       {{"ImageWidth", "320"},
        {"ImageHeight", "240"},
        {"Codec", "XVID"},
        {"FrameRate", "25"},
        {"Duration", "2"}}},
      {"the duration comes from the rounded frame rate",
       Riff("AVI ", VideoHeaders(1001, 30000, 1000)),
       {{"FrameRate", "30"}, {"Duration", "33"}}},
      {"frame rates round halves to even: 2.5 to 2",
       Riff("AVI ", VideoHeaders(2, 5, 5)),
       {{"FrameRate", "2"}, {"Duration", "2"}}},
      {"3.5 to 4, and the duration 2.5 to 2",
       Riff("AVI ", VideoHeaders(2, 7, 10)),
       {{"FrameRate", "4"}, {"Duration", "2"}}},
      {"a scale of 0 gives the codec and no frame rate",
       Riff("AVI ", VideoHeaders(0, 25, 50)),
       {{"Codec", "XVID"}, {"FrameRate", ""}, {"Duration", ""}}},
      {"a frame rate that rounds to 0 gives none",
       Riff("AVI ", VideoHeaders(3, 1, 50)),
       {{"FrameRate", ""}, {"Duration", ""}}},
      {"no frames: a frame rate and no duration",
       Riff("AVI ", VideoHeaders(1, 25, 0)),
       {{"FrameRate", "25"}, {"Duration", ""}}},
      {"a codec padded with zero bytes", Riff("AVI ", VideoHeaders(1, 25, 50, "DX\0\0"s)), {{"Codec", "DX"}}},
      {"the first video stream wins; an audio stream gives nothing",
       Riff("AVI ", List("hdrl", List("strl", Strh("auds", "\x01\0\0\0"s, 1, 44100, 88200)) +
                                     List("strl", Strh("vids", "H264", 1, 30, 90)) +
                                     List("strl", Strh("vids", "MJPG", 1, 10, 100)))),
       {{"Codec", "H264"}, {"FrameRate", "30"}, {"Duration", "3"}}},
      {"headers longer than their fields are read and passed over",
       Riff("AVI ", Avih(640, 480, 64) + Strh("vids", "DIVX", 1, 24, 48, 64) + Chunk("ISFT", "After")),
       {{"ImageWidth", "640"}, {"Codec", "DIVX"}, {"Duration", "2"}, {"Software", "After"}}},
      {"an avih below 40 bytes and a strh below 56 are passed over",
       Riff("AVI ", RawChunk("avih", 39, Avih(640, 480).substr(8, 39)) + "\0"s +
                        RawChunk("strh", 55, Strh("vids", "DIVX", 1, 24, 48).substr(8, 55)) + "\0"s +
                        Avih(320, 200)),
       {{"ImageWidth", "320"}, {"ImageHeight", "200"}, {"Codec", ""}}},
      {"sizes above 2^31 - 1 are stored as signed numbers",
       Riff("AVI ", Avih(0x80000000u, 0xFFFFFFFFu)),
       {{"ImageWidth", "-2147483648"}, {"ImageHeight", "-1"}}},
      {"a frame rate at the 32-bit limit",
       Riff("AVI ", VideoHeaders(1, 0xFFFFFFFFu, 0xFFFFFFFFu)),
       {{"FrameRate", "-1"}, {"Duration", "1"}}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Done before the reader is made, so that a case does not start with catalog state left by the
    // case before it.
    ResetMetaKeyCatalogForTesting();
    TRiffMeta reader;
    testing::ExpectBuiltRead(reader, {c.file, c.expect});
  }
}

TEST(RiffMetaTest, WebP) {
  // The largest field, 0xFFFFFF, gives 16777216, so one is added after the three bytes are joined
  // and the sum needs more than 24 bits. For VP8, 0xC000 | 1600 has both top bits set, and masking
  // with 0x3FFF leaves 1600. The 7-byte VP8 chunk has a valid start code but no room for both
  // sizes, so its length has to be checked before the fields are used.
  const WalkCase cases[] = {
      {"the canvas of VP8X: 3F 06 00 and 37 04 00 give 1600 x 1080",
       Riff("WEBP", Vp8x(0x063F, 0x0437)),
       {{"ImageWidth", "1600"}, {"ImageHeight", "1080"}}},
      {"24-bit canvas fields",
       Riff("WEBP", Vp8x(0xFFFFFF, 0)),
       {{"ImageWidth", "16777216"}, {"ImageHeight", "1"}}},
      {"VP8X beats a later VP8 frame",
       Riff("WEBP", Vp8x(99, 49) + Vp8(640, 480)),
       {{"ImageWidth", "100"}, {"ImageHeight", "50"}}},
      {"a VP8 frame keeps the low 14 bits of its size fields",
       Riff("WEBP", Vp8(0xC000 | 1600, 0x4000 | 1080)),
       {{"ImageWidth", "1600"}, {"ImageHeight", "1080"}}},
      {"a VP8 frame without the start code gives no size; the walk goes on",
       Riff("WEBP", Vp8(640, 480, "\x9D\x01\x2B") + Chunk("INAM", "After")),
       {{"ImageWidth", ""}, {"Title", "After"}}},
      {"a lossless frame gives no size",
       Riff("WEBP", Chunk("VP8L", "\x2F\x3F\x00\x00\x00\x00"s)),
       {{"ImageWidth", ""}}},
      {"VP8X and VP8 chunks below 10 bytes are passed over",
       Riff("WEBP", Chunk("VP8X", std::string(9, '\x7F')) + Chunk("VP8 ", "\x50\x73\x01\x9D\x01\x2A\x10"s) +
                        Vp8(64, 32)),
       {{"ImageWidth", "64"}, {"ImageHeight", "32"}}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TRiffMeta reader;
    testing::ExpectBuiltRead(reader, {c.file, c.expect});
  }
}

TEST(RiffMetaTest, XmpAndExifChunksReachTheirChildren) {
  for (const char* id : {"_PMX", "XMP ", "XMP_", "aXML", "iXML"}) {
    SCOPED_TRACE(id);
    TRiffMeta reader;
    // The XMP chunk stands before VP8X, so the width of 9 + 1 = 10 can only be found if the walk
    // continues from the end of the packet.
    TMemoryStream stream(Riff("WEBP", Chunk(id, XmpPacket("Sunset")) + Vp8x(9, 9)));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.GetValue("Title"), "Sunset");
    EXPECT_EQ(reader.GetValue("ImageWidth"), "10") << "the walk goes on after the chunk";
    ASSERT_EQ(reader.Children.Count(), 1u);
    EXPECT_TRUE(typeid(reader.Children[0]) == typeid(TXmp));
  }
  TRiffMeta reader;
  // EXIF of odd size inside a list, then an XMP chunk: both children, in
  // priority order; the INFO title beats the XMP one.
  const std::string exif = ExifBlock("Canon") + "x";
  // EXIF comes first in the file and XMP second, the reverse of the child order checked below, so
  // the children cannot simply be in the order they were read. INAM comes last and still beats the
  // XMP title: the reader's own values are looked at before those of its children.
  TMemoryStream stream(Riff(
      "AVI ", List("misc", Chunk("EXIF", exif)) + Chunk("XMP ", XmpPacket("Sunset")) + Chunk("INAM", "Own")));
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  // Make can only come from the EXIF child, which shows that an odd-sized block one list down was
  // handed over whole.
  EXPECT_EQ(reader.GetValue("Make"), "Canon");
  EXPECT_EQ(reader.GetValue("Title"), "Own");
  ASSERT_EQ(reader.Children.Count(), 2u);
  EXPECT_TRUE(typeid(reader.Children[0]) == typeid(TXmp));
  EXPECT_TRUE(typeid(reader.Children[1]) == typeid(TExif));
  EXPECT_EQ(testing::ChildPriorities(reader),
            (std::vector<std::int32_t>{TRiffMeta::kXmpPriority, TRiffMeta::kExifPriority}));
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  // True when the read ends with the stream read error, false when it ends
  // quietly.
  bool raises;
  // Holds just the keys that matter for the case; as in the fixtures, "" means that no value may
  // be there.
  std::map<std::string, std::string> expect;
};

TEST(RiffMetaTest, MalformedFilesKeepEarlierValues) {
  // Put in front of the fault in the AVI cases, so that values from an INFO text, the AVI header
  // and the stream header are all stored before the reader meets it.
  const std::string before = Chunk("IART", "Band") + VideoHeaders(1, 25, 50);
  const std::map<std::string, std::string> kept = {
      {"Artist", "Band"}, {"ImageWidth", "320"}, {"FrameRate", "25"}};
  // Gives the oversized chunks some real bytes to stand on: 64 are there where up to 0xFFFFFFFF
  // are claimed.
  const std::string padding(64, 'p');
  // What the reader needs in full raises when it is short: headers, XMP and EXIF blocks, and lists
  // it has entered. An INFO text takes the bytes that are left in its list or file, and a skip
  // past the end just finishes the walk. A tail below 8 bytes raises inside a list, although it is
  // ignored at the top level. A size of 0xFFFFFFFF is odd, so with its pad byte the step is
  // 0x100000000, which no longer fits in 32 bits. The cut VP8 chunk keeps 9 of the 10 bytes
  // needed, and no width may be stored from it.
  const MalformedCase cases[] = {
      {"10,000 nested lists",
       Riff("AVI ", before + Nested(10000, Chunk("INAM", "Deep")) + Chunk("ICOP", "After")),
       false,
       {{"Artist", "Band"}, {"Title", ""}, {"Copyright", "After"}}},
      {"a list that runs past the end of the file",
       Riff("AVI ", before + RawChunk("LIST", 0xFFFFFFF0u, "INFO" + Chunk("INAM", "Cut") + padding)), true,
       kept},
      {"a list that runs past the end of its parent",
       Riff("AVI ", before + List("odml", RawChunk("LIST", 100, "INFO" + Chunk("INAM", "Cut")))), true, kept},
      {"a list whose tail is shorter than a chunk header",
       Riff("AVI ", before + List("INFO", Chunk("INAM", "Kept") + "ISF"s)),
       true,
       {{"Artist", "Band"}, {"Title", "Kept"}}},
      {"an XMP chunk of 0xFFFFFFF0 bytes", Riff("AVI ", before + RawChunk("XMP ", 0xFFFFFFF0u, padding)),
       true, kept},
      {"an EXIF chunk of 0xFFFFFFF0 bytes", Riff("AVI ", before + RawChunk("EXIF", 0xFFFFFFF0u, padding)),
       true, kept},
      {"an EXIF chunk of 0xFFFFFFF0 bytes inside a list",
       Riff("AVI ", before + List("misc", RawChunk("EXIF", 0xFFFFFFF0u, padding))), true, kept},
      {"an INFO text of 0xFFFFFFF0 bytes takes what is there",
       Riff("AVI ", before + RawChunk("ICMT", 2, "xx") + RawChunk("INAM", 0xFFFFFFF0u, "Rest")),
       false,
       {{"Artist", "Band"}, {"Title", "Rest"}}},
      {"an INFO text longer than its list takes the rest of the list",
       Riff("AVI ", before + List("INFO", RawChunk("INAM", 0xFFFFFFF0u, "Rest")) + Chunk("ICOP", "After")),
       false,
       {{"Title", "Rest"}, {"Copyright", "After"}}},
      {"a skipped chunk of 0xFFFFFFFF bytes ends the walk",
       Riff("AVI ", before + RawChunk("JUNK", 0xFFFFFFFFu, padding) + Chunk("INAM", "Unread")),
       false,
       {{"Artist", "Band"}, {"Title", ""}}},
      {"a movie list of 0xFFFFFFFF bytes ends the walk",
       Riff("AVI ", before + RawChunk("LIST", 0xFFFFFFFFu, "movi" + Chunk("INAM", "Unread"))),
       false,
       {{"Artist", "Band"}, {"Title", ""}}},
      {"a cut AVI header", Riff("AVI ", before + Avih(640, 480).substr(0, 40)), true, kept},
      {"a cut stream header inside its list",
       Riff("AVI ", before + List("strl", Strh("vids", "H264", 1, 30, 90).substr(0, 40))), true, kept},
      {"a cut VP8X chunk",
       Riff("WEBP", Chunk("IART", "Band") + Vp8x(9, 9).substr(0, 15)),
       true,
       {{"Artist", "Band"}, {"ImageWidth", ""}}},
      {"a cut VP8 chunk",
       Riff("WEBP", Chunk("IART", "Band") + Vp8(9, 9).substr(0, 17)),
       true,
       {{"Artist", "Band"}, {"ImageWidth", ""}}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRiffMeta reader;
    // 65536 is the allocation limit for every case, tiny beside the nearly 4 GiB that some chunks
    // claim, so a buffer sized from the size field before checking what remains would fail here.
    testing::ExpectMalformedRead(
        reader, {c.file, c.raises ? testing::ReadEnd::StreamReadError() : testing::ReadEnd::Completes(),
                 65536u, "no copy beyond the bytes that remain", c.expect});
  }
}

// A header followed by zeros (a recording preallocated, a download broken
// off): a header whose id is not four printable characters ends the walk of
// its level, so the zeros are not walked eight bytes at a time.
TEST(RiffMetaTest, HeaderThenZeros) {
  const std::string fmt = Chunk("fmt ", std::string(16, 'f'));
  const std::string hdrl = VideoHeaders(1, 25, 50);
  // The cut header list loses its last 20 bytes, which are only the padding behind the stream
  // header's fields, so the picture size is complete. The data chunk of size 0 puts the zeros
  // where the next header should be. Sixteen zeros inside the INFO list would pass for two empty
  // chunks and let "Lost" be read; the first one ends that list instead, and the list's size tells
  // where to go on. Both chunks with bad ids have a true size of 2, so skipping them by size would
  // also reach "Lost".
  const testing::ZeroTailCase cases[] = {
      {"WAVE: the INFO list and the format, then zeros",
       Riff("WAVE", List("INFO", Chunk("INAM", "Song")) + fmt),
       {{"Title", "Song"}}},
      {"WAVE: zeros inside a data chunk of size 0, as a recorder leaves it",
       Riff("WAVE", Chunk("IART", "Band") + fmt + RawChunk("data", 0, "")),
       {{"Artist", "Band"}}},
      {"AVI cut inside its header list",
       Riff("AVI ", Chunk("IART", "Band") + hdrl.substr(0, hdrl.size() - 20)),
       {{"Artist", "Band"}, {"ImageWidth", "320"}}},
      {"AVI cut inside its movie list",
       Riff("AVI ", hdrl + RawChunk("LIST", 100000, "movi" + Chunk("00dc", std::string(100, 'v')))),
       {{"ImageWidth", "320"}, {"FrameRate", "25"}}},
      {"zeros inside a list end it; the walk goes on after the list",
       Riff("WAVE", List("INFO", Chunk("INAM", "In") + std::string(16, '\0') + Chunk("IART", "Lost")) +
                        Chunk("ICOP", "After")),
       {{"Title", "In"}, {"Artist", ""}, {"Copyright", "After"}}},
      {"an id with a byte above 0x7E ends the walk",
       Riff("WAVE", Chunk("INAM", "In") + RawChunk("\xFFxyz", 2, "ab") + Chunk("IART", "Lost")),
       {{"Title", "In"}, {"Artist", ""}}},
      {"an id with a control character ends the walk",
       Riff("WEBP", Chunk("INAM", "In") + RawChunk("IA\tT", 2, "ab") + Chunk("IART", "Lost")),
       {{"Title", "In"}, {"Artist", ""}}},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TRiffMeta>(c);
}

// Counts the bytes read, to show that media data is passed over unread.
using testing::TReadCountStream;

TEST(RiffMetaTest, MediaDataIsNeverRead) {
  // One MiB of frame data, far above both limits below, so reading it even once would fail the
  // test.
  const std::string frames = std::string(1 << 20, 'v');
  TReadCountStream avi(Riff("AVI ", VideoHeaders(1, 25, 50) + List("movi", Chunk("00dc", frames)) +
                                        Chunk("idx1", std::string(4096, 'i')) + Chunk("INAM", "After")));
  TRiffMeta aviReader;
  aviReader.LoadFromStream(avi);
  EXPECT_EQ(aviReader.GetValue("Title"), "After");
  // The index alone has 4096 bytes, so this limit catches a reader that skips the frames but reads
  // idx1. The headers and texts needed come to about 200 bytes.
  EXPECT_LT(avi.BytesRead(), 1024);

  TReadCountStream wave(Riff("WAVE", Chunk("data", frames) + Chunk("INAM", "After")));
  TRiffMeta waveReader;
  waveReader.LoadFromStream(wave);
  EXPECT_EQ(waveReader.GetValue("Title"), "After");
  // Only the 12-byte file header, the 8-byte data header and the INAM chunk are needed, 12 + 8 +
  // 13 = 33 bytes, which leaves little room for reading ahead.
  EXPECT_LT(wave.BytesRead(), 64);
}

}  // namespace
}  // namespace brix
