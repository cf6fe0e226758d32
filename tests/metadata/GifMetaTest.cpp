// The GIF reader: fixtures made by ImageMagick and exiftool
// (tests/fixtures/make-fixtures.sh) through the registry, then files built
// byte by byte for the block walk, and a table of malformed files that each
// end keeping the values read before the fault, allocating little.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "metadata/Stream.h"
#include "metadata/Xmp.h"
#include "metadata/readers/GifMeta.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ReaderChecks.h"
#include "support/XmpText.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

// --- Building GIF files ----------------------------------------------------

// The signature, the logical screen and, when sizeBits is given, a global
// colour table of 3 x 2^(sizeBits + 1) bytes.
std::string Header(std::string_view version, std::uint16_t width, std::uint16_t height, int sizeBits = -1,
                   std::uint8_t tableFill = 0x2D) {
  ByteWriter w;
  w.bytes("GIF").bytes(version).le16(width).le16(height);
  w.u8(sizeBits < 0 ? 0x00 : static_cast<std::uint8_t>(0x80 | sizeBits)).u8(0).u8(0);
  if (sizeBits >= 0) w.pad(std::size_t{3} << (sizeBits + 1), tableFill);
  return w.str();
}
std::string Gce(std::uint16_t delay, std::uint8_t size = 4) {
  return ByteWriter().u8(0x21).u8(0xF9).u8(size).u8(0x04).le16(delay).u8(0).u8(0).str();
}
// An image descriptor with image data in sub-blocks of 255 bytes and a
// last, shorter one; a local colour table when sizeBits is given. The fill
// bytes look like block identifiers, so a walk that reads them as such fails.
std::string Image(std::size_t dataBytes = 10, int sizeBits = -1) {
  ByteWriter w;
  w.u8(0x2C).le16(0).le16(0).le16(1).le16(1);
  w.u8(sizeBits < 0 ? 0x00 : static_cast<std::uint8_t>(0x80 | sizeBits));
  if (sizeBits >= 0) w.pad(std::size_t{3} << (sizeBits + 1), 0x2D);
  w.u8(2);  // LZW minimum code size
  while (dataBytes > 0) {
    const std::size_t n = dataBytes < 255 ? dataBytes : 255;
    w.u8(static_cast<std::uint8_t>(n)).pad(n, 0x2D);
    dataBytes -= n;
  }
  return w.u8(0).str();
}
std::string Application(std::string_view identifier, std::string_view subBlocks) {
  return ByteWriter()
      .u8(0x21)
      .u8(0xFF)
      .u8(static_cast<std::uint8_t>(identifier.size()))
      .bytes(identifier)
      .bytes(subBlocks)
      .u8(0)
      .str();
}
std::string Netscape() { return Application("NETSCAPE2.0", "\x03\x01\x00\x00"s); }
std::string Comment(std::string_view text) {
  return ByteWriter().u8(0x21).u8(0xFE).u8(static_cast<std::uint8_t>(text.size())).bytes(text).u8(0).str();
}
// 0x01, then 0xFF down to 0x00: whichever byte of it a sub-block walk lands
// on, it is led to the final zero.
std::string MagicTrailer() {
  std::string t(1, '\x01');
  for (int v = 0xFF; v >= 0; --v) t += static_cast<char>(v);
  return t;
}
std::string XmpPacket(std::string_view title) { return testing::XmpPacketWithTitle(title); }
// The application extension of an XMP packet written raw; its terminator
// follows the trailer.
std::string XmpExtension(std::string_view packet, bool trailer = true) {
  return ByteWriter()
      .u8(0x21)
      .u8(0xFF)
      .u8(11)
      .bytes("XMP DataXMP")
      .bytes(packet)
      .bytes(trailer ? MagicTrailer() + '\0' : "")
      .str();
}
const std::string kTrailer = "\x3B"s;

// --- Fixtures ------------------------------------------------------------

using testing::FixtureCase;

TEST(GifMetaTest, Fixtures) {
  const FixtureCase cases[] = {
      // Blocks of a GIF87a are never walked.
      {"gif87_320x200.gif",
       {{"GIFVersion", "87a"},
        {"ImageWidth", "320"},
        {"ImageHeight", "200"},
        {"HasColorMap", "1"},
        {"FrameCount", ""},
        {"Duration", ""}},
       {}},
      // Three frames of 10/100 s with a NETSCAPE loop; frames 2 and 3 carry
      // local colour tables.
      {"gif_anim3.gif",
       {{"GIFVersion", "89a"},
        {"ImageWidth", "40"},
        {"ImageHeight", "30"},
        {"HasColorMap", "1"},
        {"FrameCount", "3"},
        {"Duration", "0.3"}},
       {}},
      // ImageMagick writes a graphic control extension for a still image too.
      {"gif_xmp.gif",
       {{"GIFVersion", "89a"},
        {"ImageWidth", "100"},
        {"ImageHeight", "50"},
        {"FrameCount", "1"},
        {"Duration", "0"},
        {"Title", "Sunset"},
        {"Make", ""}},
       {kXmpChildPriority}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ExpectFixtureRead({c.file, c.file, typeid(TGifMeta), c.expect, c.children});
  }
}

// --- The walk over built files ---------------------------------------------

using testing::WalkCase;

TEST(GifMetaTest, Walk) {
  const std::string still = Header("89a", 16, 8, 1);
  std::string manyFrames = Header("89a", 1, 1);
  // 65538 delays of 65535 add up past 2^32 and wrap.
  for (int i = 0; i < 65538; ++i) manyFrames += Gce(65535);
  manyFrames += Image() + kTrailer;
  const WalkCase cases[] = {
      {"still 89a without a graphic control extension",
       still + Image() + kTrailer,
       {{"GIFVersion", "89a"},
        {"ImageWidth", "16"},
        {"ImageHeight", "8"},
        {"HasColorMap", "1"},
        {"FrameCount", "0"},
        {"Duration", "0"}},
       {}},
      {"no global colour table",
       Header("89a", 65535, 1) + Image() + kTrailer,
       {{"HasColorMap", "0"}, {"ImageWidth", "65535"}, {"FrameCount", "0"}},
       {}},
      {"a 768-byte global table of 2D bytes is passed over",
       Header("89a", 2, 3, 7) + Gce(7) + Image() + kTrailer,
       {{"FrameCount", "1"}, {"Duration", "0.07"}},
       {}},
      {"loop, local colour tables and long image data",
       Header("89a", 4, 4, 0) + Netscape() + Gce(10) + Image(600, 7) + Gce(10) + Image(255, 0) + Gce(10) +
           Image(1, 2) + kTrailer,
       {{"FrameCount", "3"}, {"Duration", "0.3"}},
       {}},
      {"delays 1, 0 and 50 add up; zero delays still count as frames",
       still + Gce(1) + Image() + Gce(0) + Image() + Gce(50) + Image() + kTrailer,
       {{"FrameCount", "3"}, {"Duration", "0.51"}},
       {}},
      {"a graphic control extension without an image counts",
       still + Gce(250) + kTrailer,
       {{"FrameCount", "1"}, {"Duration", "2.5"}},
       {}},
      {"the delay sum wraps at 32 bits", manyFrames, {{"FrameCount", "65538"}, {"Duration", "655.34"}}, {}},
      {"comment, plain-text and unknown applications are passed over",
       still + Comment("made here\x2D") + "\x21\x01\x0C"s + std::string(12, '\x2D') + "\x00"s +
           Application("ANIMEXTS1.0", "\x03\x01\x00\x00"s) + Gce(4) + Image() + kTrailer,
       {{"FrameCount", "1"}, {"Duration", "0.04"}},
       {}},
      {"the trailer ends the walk: what follows is never read",
       still + Gce(3) + Image() + kTrailer + "\x2D"s + Gce(5, 9),
       {{"FrameCount", "1"}, {"Duration", "0.03"}},
       {}},
      {"no trailer: the walk ends at the end of the file",
       still + Gce(3) + Image(),
       {{"FrameCount", "1"}, {"Duration", "0.03"}},
       {}},
      {"a sub-block running past the end ends the walk quietly",
       still + Gce(3) + Image().substr(0, 14),
       {{"FrameCount", "1"}},
       {}},
      {"stray zero bytes between blocks",
       still + "\x00\x00"s + Gce(3) + "\x00"s + Image() + kTrailer,
       {{"FrameCount", "1"}},
       {}},
      {"an XMP packet reaches the XMP child",
       still + Gce(10) + XmpExtension(XmpPacket("Sunset")) + Image() + kTrailer,
       {{"Title", "Sunset"}, {"FrameCount", "1"}, {"Duration", "0.1"}},
       {kXmpChildPriority}},
      {"two packets: one child, the first value wins",
       still + XmpExtension(XmpPacket("First")) + XmpExtension(XmpPacket("Second")) + Image() + kTrailer,
       {{"Title", "First"}, {"FrameCount", "0"}},
       {kXmpChildPriority}},
      {"an empty XMP extension gives no child",
       still + Application("XMP DataXMP", "") + Gce(2) + Image() + kTrailer,
       {{"FrameCount", "1"}},
       {}},
      {"a cut application identifier is read as far as it goes",
       still + "\x21\xFF\x0BXMP DataX"s,
       {{"FrameCount", "0"}},
       {}},
      {"the application identifier is compared exactly",
       still +
           Application("XMP Dataxmp",
                       "\x02"
                       "ab"s) +
           Image() + kTrailer,
       {{"FrameCount", "0"}},
       {}},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TGifMeta>(c);
}

TEST(GifMetaTest, OnlyGif87aAnd89aAreRead) {
  for (const std::string& file : {""s, "GIF"s, "GIF89"s, "GIF88a"s, "gif89a"s, "GIF89b"s,
                                  "\x89PNG\r\n\x1A\n"s, "GIF 89a"s + std::string(20, '\0')}) {
    SCOPED_TRACE(file);
    TGifMeta reader;
    TMemoryStream stream(file);
    EXPECT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.Values.Count(), 0u);
  }
  // A GIF87a's blocks are never walked, however wrong they are.
  TGifMeta reader;
  TMemoryStream stream(Header("87a", 3, 4) + "\x2D\x21\xF9\x05"s);
  EXPECT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_EQ(reader.GetValue("ImageHeight"), "4");
  EXPECT_EQ(reader.GetValue("HasColorMap"), "0");
  EXPECT_EQ(reader.Values.Count(), 4u);
}

// The blocks are read from the stream itself: a large image is passed over
// sub-block by sub-block and nothing is allocated at the size of the file.
TEST(GifMetaTest, ImageDataIsNeverCopied) {
  const std::string file =
      Header("89a", 640, 480, 7) + Gce(20) + Image(4 * testing::kOneMiB, 7) + Gce(30) + Image(100) + kTrailer;
  TGifMeta reader;
  TMemoryStream stream(file);
  testing::AllocationProbe probe;
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_LT(probe.Largest(), std::size_t{64} << 10);
  EXPECT_EQ(reader.GetValue("FrameCount"), "2");
  EXPECT_EQ(reader.GetValue("Duration"), "0.5");
}

// An animation cut short and filled up with zeros: a run of more than
// kMaxStrayZeros zero bytes where a block should start ends the walk, with
// the frames counted so far; a shorter run is passed over as before. An XMP
// packet grown past the block limit ends the walk too.
TEST(GifMetaTest, HeaderThenZeros) {
  const std::string head = Header("89a", 16, 8, 1) + Gce(10) + Image() + Gce(20);
  const std::int64_t run = TGifMeta::kMaxStrayZeros + 64;
  const std::string almost(static_cast<std::size_t>(TGifMeta::kMaxStrayZeros - 1), '\0');
  const testing::ZeroTailCase cases[] = {
      {"cut between blocks", head, {{"FrameCount", "2"}, {"Duration", "0.3"}}, run},
      {"cut inside the image data", head + Image(4000).substr(0, 1000), {{"FrameCount", "2"}}, run},
      {"cut inside an XMP packet",
       head + XmpExtension(XmpPacket("Cut")).substr(0, 200),
       {{"FrameCount", "2"}, {"Title", ""}},
       run},
      {"zeros just short of the limit, then a frame",
       head + Image() + almost + Gce(30) + Image() + kTrailer,
       {{"FrameCount", "3"}, {"Duration", "0.6"}},
       64},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TGifMeta>(c);
}

TEST(GifMetaTest, AnXmpPacketPastTheBlockLimitEndsTheWalk) {
  // Sub-blocks of 0x78 bytes ("x"), the packet's own bytes, without end.
  const std::string file = Header("89a", 16, 8) + Gce(10) + XmpExtension("", false) +
                           std::string(static_cast<std::size_t>(TMetaData::kMaxBlockSize) + 4096, 'x');
  TGifMeta reader;
  TMemoryStream stream(file);
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_EQ(reader.GetValue("FrameCount"), "1");
  EXPECT_EQ(reader.Children.Count(), 0u);
  EXPECT_LT(stream.Position(), static_cast<std::int64_t>(file.size()) - 1000);
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  // 's' stream read error, else the message of the general exception.
  std::string raises;
  // Values read before the fault, which stay; "" means no value.
  std::map<std::string, std::string> expect;
};

TEST(GifMetaTest, MalformedFilesKeepEarlierValues) {
  const std::string still = Header("89a", 16, 8, 1);
  const std::map<std::string, std::string> kept = {{"GIFVersion", "89a"},
                                                   {"ImageWidth", "16"},
                                                   {"HasColorMap", "1"},
                                                   {"FrameCount", ""},
                                                   {"Duration", ""}};
  // A packet with no trailer at the end of the file: its bytes are read as
  // sub-block sizes up to the end.
  const std::string longPacket = XmpPacket(std::string(300000, 'z'));
  const MalformedCase cases[] = {
      {"graphic control extension of size 5", still + Gce(10) + Gce(10, 5) + Image() + kTrailer,
       "Error reading extension size. Expected 4 but got 5", kept},
      {"application extension of size 10", still + Application("NETSCAPE2.", "") + Image() + kTrailer,
       "Error reading extension size. Expected 11 but got 10", kept},
      {"byte 2D where a block is expected", still + Gce(10) + Image() + "\x2D"s + Image() + kTrailer,
       "Unknown BlockIdentifier: 0x2D", kept},
      {"byte 01 where a block is expected", still + "\x01"s, "Unknown BlockIdentifier: 0x01", kept},
      {"ends right after GIF89a",
       "GIF89a"s,
       "s",
       {{"GIFVersion", "89a"}, {"ImageWidth", ""}, {"FrameCount", ""}}},
      {"a cut logical screen", "GIF89a\x10\x00\x08"s, "s", {{"GIFVersion", "89a"}, {"ImageWidth", ""}}},
      {"a cut graphic control extension", still + Gce(10).substr(0, 5), "s", kept},
      {"an extension introducer without a label", still + "\x21"s, "s", kept},
      {"an image descriptor without its packed fields", still + Image().substr(0, 9), "s", kept},
      {"XMP with no trailer", still + XmpExtension(longPacket, false), "s", kept},
      {"XMP cut inside its trailer",
       still + XmpExtension(XmpPacket("Cut")).substr(0, 14 + XmpPacket("Cut").size() + 100), "s", kept},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGifMeta reader;
    testing::ExpectMalformedRead(
        reader,
        {c.file, c.raises == "s" ? testing::ReadEnd::StreamReadError() : testing::ReadEnd::Raises(c.raises),
         std::size_t{2} * c.file.size() + 4096, "nothing beyond the bytes read", c.expect,
         std::vector<std::int32_t>{}});
  }
}

}  // namespace
}  // namespace brix
