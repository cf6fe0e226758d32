// The PNG chunk walk: fixtures made by ImageMagick and exiftool
// (tests/fixtures/make-fixtures.sh) through the registry, then files built
// byte by byte: the header texts, animation facts and their duration, which
// child each text and EXIF chunk reaches, where the walk stops, and a table
// of malformed files that each end keeping the values read before the fault,
// allocating little.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Exif.h"
#include "metadata/Stream.h"
#include "metadata/Xmp.h"
#include "metadata/readers/PngMeta.h"
#include "support/ByteWriter.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"
#include "support/TiffBuilder.h"
#include "support/XmpText.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

// --- Building PNG files ----------------------------------------------------

const std::string kSignature = "\x89PNG\r\n\x1A\n"s;
// Every built chunk ends in these same four bytes, whatever it holds, so the walk has to step over
// them without relying on their value.
const std::string kCrc = "\xDE\xAD\xBE\xEF"s;  // never checked

// A chunk whose length field is given as is.
std::string RawChunk(std::string_view type, std::uint32_t length, std::string_view data) {
  // The length is not checked against the data, so a chunk can claim more or less than it holds.
  // Length, type and CRC take 12 bytes, the size of a chunk without data.
  return ByteWriter().be32(length).fourcc(type).bytes(data).bytes(kCrc).str();
}
// The length counts the data alone, not the type or the CRC.
std::string Chunk(std::string_view type, std::string_view data) {
  return RawChunk(type, static_cast<std::uint32_t>(data.size()), data);
}
std::string Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t colorType = 2,
                 std::uint8_t interlace = 0, std::uint8_t bitDepth = 8, std::uint8_t compression = 0,
                 std::uint8_t filter = 0) {
  // The fields are written in file order, which differs from the parameter order: Ihdr(1, 2, 5, 1,
  // 16) means colour type 5, interlace 1 and bit depth 16. The data is 13 bytes long, 8 for the
  // size and 5 single bytes.
  return Chunk("IHDR", ByteWriter()
                           .be32(width)
                           .be32(height)
                           .u8(bitDepth)
                           .u8(colorType)
                           .u8(compression)
                           .u8(filter)
                           .u8(interlace)
                           .str());
}
// A play count of 0 is read as "infinite".
std::string Actl(std::uint32_t frames, std::uint32_t plays) {
  return Chunk("acTL", ByteWriter().be32(frames).be32(plays).str());
}
std::string Fctl(std::uint16_t numerator, std::uint16_t denominator) {
  // The delay is numerator / denominator seconds, and a denominator of 0 counts as 100, so 50/0 is
  // half a second. The data has 26 bytes, with the delay at bytes 20 to 23; the cut cases below
  // depend on this layout.
  return Chunk("fcTL", ByteWriter()
                           .be32(0)   // sequence number
                           .be32(16)  // width
                           .be32(16)  // height
                           .be32(0)   // x offset
                           .be32(0)   // y offset
                           .be16(numerator)
                           .be16(denominator)
                           .u8(0)
                           .u8(0)
                           .str());
}
const std::string kIend = Chunk("IEND", "");

std::string XmpPacket(std::string_view title) { return testing::XmpMetaWithTitle(title); }
// An iTXt chunk: keyword, its zero byte, compression flag and method, empty
// language tag and translated keyword, then the text.
std::string Itxt(std::string_view keyword, std::string_view text, std::uint8_t compressed = 0) {
  // Five bytes lie between keyword and text. With the 17 letters of the XMP keyword, a chunk with
  // no text has 22 bytes, the largest size that still gets no child.
  return Chunk("iTXt", ByteWriter().bytes(keyword).u8(0).u8(compressed).u8(0).u8(0).u8(0).bytes(text).str());
}
std::string XmpItxt(std::string_view title) { return Itxt(kPngXmpKeyword, XmpPacket(title)); }
std::string ExifBlock(std::string_view make) { return testing::MakeOnlyTiff(make, true); }
// The TIFF block is the whole chunk data, with no prefix before it.
std::string Exif(std::string_view make) { return Chunk("eXIf", ExifBlock(make)); }

// A whole file: signature, the chunks given, IEND.
std::string Png(const std::string& chunks) { return kSignature + chunks + kIend; }

// --- Fixtures --------------------------------------------------------------

using testing::FixtureCase;

TEST(PngMetaTest, Fixtures) {
  const std::map<std::string, std::string> header = {
      {"ImageWidth", "100"},
      {"ImageHeight", "50"},
      {"BitDepth", "8"},
      {"ColorType", "RGB"},
      {"Compression", "Deflate/Inflate"},
      {"Filter", "Adaptive"},
      {"Interlace", "Noninterlaced"},
      {"Duration", ""},
      {"FrameCount", ""},
  };
  // Starts from the plain header values, because the tagged image has the same size and format and
  // must still report them. Title and Make come from the children.
  std::map<std::string, std::string> tagged = header;
  tagged["Title"] = "Sunset";
  tagged["Make"] = "Canon";
  const FixtureCase cases[] = {
      {"png_rgb.png", header, {}},
      {"png_tagged.png", tagged, {TPngMeta::kXmpPriority, TPngMeta::kExifPriority}},
  };
  for (const FixtureCase& c : cases) {
    // The upper-case ".APNG" checks that the reader is chosen without regard to letter case and
    // that both extensions lead to the same class.
    for (const char* extension : {".png", ".APNG"}) {
      SCOPED_TRACE(std::string(c.file) + " as " + extension);
      testing::ExpectFixtureRead(
          {c.file, std::string("a") + extension, typeid(TPngMeta), c.expect, c.children});
    }
  }
}

// --- The walk over built files ---------------------------------------------

using testing::WalkCase;

TEST(PngMetaTest, Walk) {
  const std::string rgb = Ihdr(640, 480);
  // Delays add up in milliseconds: 1/10, 0/0 and 50/0 give 100 + 0 + 500, shown as "0.6". Half
  // values go to the even neighbour, so 0.5, 1.5 and 2.5 ms give 0 + 2 + 2. In the header of
  // claimed length 0, substr(8, 13) takes the 13 data bytes behind length and type; the animation
  // control after it is found only if the reader moves on by 13 bytes, not by the claimed 0. The
  // short iTXt case has 17 + 5 bytes and a CRC of 4, exactly 26.
  const WalkCase cases[] = {
      {"header texts of an RGB image",
       Png(rgb),
       {{"ImageWidth", "640"},
        {"ImageHeight", "480"},
        {"BitDepth", "8"},
        {"ColorType", "RGB"},
        {"Compression", "Deflate/Inflate"},
        {"Filter", "Adaptive"},
        {"Interlace", "Noninterlaced"},
        {"Duration", ""}},
       {}},
      {"undefined colour type 5, Adam7",
       Png(Ihdr(1, 2, 5, 1, 16)),
       {{"ColorType", "5"}, {"Interlace", "Adam7 Interlace"}, {"BitDepth", "16"}},
       {}},
      {"grayscale; unknown compression, filter and interlace in decimal",
       Png(Ihdr(1, 1, 0, 2, 1, 1, 255)),
       {{"ColorType", "Grayscale"}, {"Compression", "1"}, {"Filter", "255"}, {"Interlace", "2"}},
       {}},
      {"palette", Png(Ihdr(1, 1, 3)), {{"ColorType", "Palette"}}, {}},
      {"grayscale with alpha", Png(Ihdr(1, 1, 4)), {{"ColorType", "Grayscale with Alpha"}}, {}},
      {"RGB with alpha", Png(Ihdr(1, 1, 6)), {{"ColorType", "RGB with Alpha"}}, {}},
      {"width and height are unsigned",
       Png(Ihdr(0xFFFFFFFFu, 0x80000000u)),
       {{"ImageWidth", "4294967295"}, {"ImageHeight", "2147483648"}},
       {}},
      {"the first header wins", Png(Ihdr(10, 20) + Ihdr(30, 40)), {{"ImageWidth", "10"}}, {}},
      {"a header whose length is not 13 is read as 13 bytes",
       kSignature + RawChunk("IHDR", 0, Ihdr(7, 9).substr(8, 13)) + Actl(2, 0) + kIend,
       {{"ImageWidth", "7"}, {"ImageHeight", "9"}, {"FrameCount", "2"}},
       {}},
      {"APNG: 1/10 and 50/0 count, 0/0 does not",
       Png(rgb + Actl(3, 0) + Fctl(1, 10) + Fctl(0, 0) + Fctl(50, 0)),
       {{"FrameCount", "3"}, {"Plays", "infinite"}, {"Duration", "0.6"}},
       {}},
      {"a 1 ms frame is not counted",
       Png(rgb + Actl(1, 2) + Fctl(1, 1000)),
       {{"FrameCount", "1"}, {"Plays", "2"}, {"Duration", ""}},
       {}},
      {"a 2 ms frame is", Png(Fctl(2, 1000)), {{"Duration", "0.002"}}, {}},
      {"delays round halves to even: 0.5 ms to 0, 1.5 ms to 2, 2.5 ms to 2",
       Png(Fctl(1, 2000) + Fctl(3, 2000) + Fctl(5, 2000)),
       {{"Duration", "0.004"}},
       {}},
      {"2500 ms", Png(Fctl(1, 2) + Fctl(1, 1) + Fctl(100, 100)), {{"Duration", "2.5"}}, {}},
      {"the delay sum wraps at 32 bits",
       [] {
         std::string frames;
         // Each frame lasts 65,535,000 ms. 65 of them still fit in 32 bits; 66 make 4,325,310,000,
         // and less 2^32 that leaves 30,342,704 ms.
         for (int i = 0; i < 66; ++i) frames += Fctl(65535, 1);
         return Png(frames);
       }(),
       {{"Duration", "30342.704"}},
       {}},
      {"the first animation control wins",
       Png(Actl(5, 1) + Actl(6, 0)),
       {{"FrameCount", "5"}, {"Plays", "1"}},
       {}},
      {"an XMP text chunk reaches the XMP child",
       Png(rgb + XmpItxt("Sunset")),
       {{"Title", "Sunset"}, {"ImageWidth", "640"}},
       {TPngMeta::kXmpPriority}},
      {"two XMP chunks share one child; the first title wins",
       Png(XmpItxt("First") + XmpItxt("Second")),
       {{"Title", "First"}},
       {TPngMeta::kXmpPriority}},
      {"a compressed XMP text reaches the child as it is and yields nothing",
       Png(Itxt(kPngXmpKeyword, "x\x9C\x01\x02\x03\x04\x05\x06\x07\x08"s, 1) + Actl(1, 0)),
       {{"Title", ""}, {"FrameCount", "1"}},
       {TPngMeta::kXmpPriority}},
      {"another keyword is passed over",
       Png(Itxt("Description", XmpPacket("Other")) + Actl(4, 0)),
       {{"Title", ""}, {"FrameCount", "4"}},
       {}},
      {"a keyword one letter off the XMP one",
       Png(Itxt("XML:com.adobe.xmq", XmpPacket("Other")) + Actl(4, 0)),
       {{"Title", ""}, {"FrameCount", "4"}},
       {}},
      {"an XMP chunk of 22 bytes gets no child",
       Png(Itxt(kPngXmpKeyword, "") + Actl(4, 0)),
       {{"FrameCount", "4"}},
       {}},
      {"an XMP chunk of 23 bytes gets one",
       Png(Itxt(kPngXmpKeyword, " ") + Actl(4, 0)),
       {{"FrameCount", "4"}},
       {TPngMeta::kXmpPriority}},
      {"an iTXt chunk with no more than 26 bytes after its type is passed over",
       kSignature + Actl(4, 0) + RawChunk("iTXt", 100, std::string(kPngXmpKeyword) + std::string(5, '\0')),
       {{"FrameCount", "4"}},
       {}},
      {"an EXIF chunk reaches the EXIF child",
       Png(Exif("Canon") + rgb),
       {{"Make", "Canon"}, {"ImageWidth", "640"}},
       {TPngMeta::kExifPriority}},
      {"an empty EXIF chunk gets no child", Png(Chunk("eXIf", "") + Actl(4, 0)), {{"FrameCount", "4"}}, {}},
      {"EXIF and XMP children in priority order",
       Png(Exif("Canon") + XmpItxt("Sunset")),
       {{"Make", "Canon"}, {"Title", "Sunset"}},
       {TPngMeta::kXmpPriority, TPngMeta::kExifPriority}},
      {"other chunks are passed over with their CRC",
       Png(rgb + Chunk("gAMA", "\x00\x00\xB1\x8F"s) + Chunk("IDAT", std::string(9000, 'd')) +
           Chunk("tEXt", "Title\0Not XMP"s) + Actl(2, 0)),
       {{"FrameCount", "2"}, {"Title", ""}},
       {}},
      {"only the first four signature bytes are compared",
       "\x89PNG\0\0\0\0"s + rgb + kIend,
       {{"ImageWidth", "640"}},
       {}},
      {"the walk stops at IEND even when chunks follow",
       Png(rgb) + Actl(3, 0) + XmpItxt("After"),
       {{"ImageWidth", "640"}, {"FrameCount", ""}, {"Title", ""}},
       {}},
      {"the walk stops without IEND when fewer than 12 bytes remain",
       kSignature + rgb + std::string(11, '\xFF'),
       {{"ImageWidth", "640"}},
       {}},
      {"12 bytes left are one more chunk",
       kSignature + Chunk("tEXt", "") + Actl(8, 0),
       {{"FrameCount", "8"}},
       {}},
      {"a chunk whose length runs past the end ends the walk",
       kSignature + rgb + RawChunk("IDAT", 0xFFFFFFFFu, std::string(20, 'd')),
       {{"ImageWidth", "640"}},
       {}},
      {"seven bytes of a signature", kSignature.substr(0, 7), {}, {}},
      {"not a PNG", "GIF89a" + rgb + kIend, {{"ImageWidth", ""}}, {}},
      {"an empty file", "", {}, {}},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TPngMeta>(c);
}

TEST(PngMetaTest, ChildClasses) {
  TPngMeta reader;
  // The file has no IHDR, so any value in the reader's own list would have to come from a child.
  TMemoryStream stream(Png(XmpItxt("T") + Exif("C")));
  reader.LoadFromStream(stream);
  // Stops the test here on a wrong count, since the next lines index both children.
  ASSERT_EQ(reader.Children.Count(), 2u);
  // typeid looks at the object's run-time class and must match exactly; a class derived from TXmp
  // would fail.
  EXPECT_TRUE(typeid(reader.Children[0]) == typeid(TXmp));
  EXPECT_TRUE(typeid(reader.Children[1]) == typeid(TExif));
  // Title and Make stay in the children's lists and are not copied into the reader's own.
  EXPECT_EQ(reader.Values.Count(), 0u) << "no header in this file";
}

TEST(PngMetaTest, DelaySumStartsAtZeroOnEveryRead) {
  TPngMeta reader;
  TMemoryStream first(Png(Fctl(1, 10)));
  reader.LoadFromStream(first);
  EXPECT_EQ(reader.DelaySum(), 100u);
  TMemoryStream second(Png(Fctl(1, 5)));
  reader.LoadFromStream(second);
  // 1/5 of a second is 200 ms. A sum carried over from the first read would give 300.
  EXPECT_EQ(reader.DelaySum(), 200u);
  TMemoryStream notPng("GIF89a" + Fctl(1, 5));
  reader.LoadFromStream(notPng);
  // The sum has to be cleared before the signature is checked: this file is refused at its first
  // bytes, yet the 200 from the read before must be gone.
  EXPECT_EQ(reader.DelaySum(), 0u);
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  // True when the read ends with the stream read error, false when it ends
  // quietly.
  bool raises;
  // Values that must be there after the read, however it ended. An empty text means that the field
  // was not stored.
  std::map<std::string, std::string> expect;
  // Priorities of the children expected after the read, in list order. A chunk that fails before
  // its data is handed over leaves no entry.
  std::vector<std::int32_t> children;
};

TEST(PngMetaTest, MalformedFilesKeepEarlierValues) {
  // Every "before" case starts with a sound header and animation control, so there are values that
  // the later fault could lose.
  const std::string before = kSignature + Ihdr(640, 480) + Actl(3, 0);
  const std::map<std::string, std::string> kept = {{"ImageWidth", "640"}, {"FrameCount", "3"}};
  // Leaves plenty of bytes behind the bad chunk, so that the claimed length is at fault and not a
  // file that ends right after it.
  const std::string padding(64, 'p');
  // The cuts count the 8 bytes of length and type. The header cut at 16 still holds width and
  // height, but ImageWidth stays empty: nothing is stored until all 13 bytes are read. The frame
  // control cut at 30 has its numerator but no denominator. A bare signature raises, because the
  // first length is read without asking what remains, while a type cut to "IH" ends quietly.
  const MalformedCase cases[] = {
      {"an EXIF length of 0xFFFFFFF0",
       before + RawChunk("eXIf", 0xFFFFFFF0u, ExifBlock("C") + padding),
       true,
       kept,
       {}},
      {"an XMP text length of 0xFFFFFFF0",
       before + RawChunk("iTXt", 0xFFFFFFF0u, std::string(kPngXmpKeyword) + '\0' + "\0\0\0\0"s + padding),
       true,
       kept,
       {}},
      {"an EXIF chunk cut short", before + Exif("Canon").substr(0, 30), true, kept, {}},
      // Another keyword's remaining length - 17 would go negative; the walk
      // goes on from the chunk's end instead.
      {"an iTXt chunk of length 5",
       before + RawChunk("iTXt", 5, "Title") + Fctl(1, 10) + XmpItxt("Later") + kIend,
       false,
       {{"ImageWidth", "640"}, {"Duration", "0.1"}, {"Title", "Later"}},
       {TPngMeta::kXmpPriority}},
      {"a cut header", kSignature + Ihdr(640, 480).substr(0, 16), true, {{"ImageWidth", ""}}, {}},
      {"a cut animation control", before + Actl(5, 0).substr(0, 12), true, kept, {}},
      {"a cut frame control", before + Fctl(1, 10).substr(0, 30), true, kept, {}},
      {"a signature alone", kSignature, true, {}, {}},
      {"a signature and a cut length", kSignature + "\x00\x00\x00"s, true, {}, {}},
      {"a signature and a cut type", kSignature + "\x00\x00\x00\x0DIH"s, false, {}, {}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPngMeta reader;
    // The limit on allocation is 65536 bytes, far below the claimed 0xFFFFFFF0, so a buffer sized
    // from the length field would fail the case even if the read ended with the right error.
    testing::ExpectMalformedRead(
        reader, {c.file, c.raises ? testing::ReadEnd::StreamReadError() : testing::ReadEnd::Completes(),
                 65536u, "no copy beyond the bytes that remain", c.expect, c.children});
  }
}

// Counts the bytes read, to show that image data is passed over unread.
using testing::TReadCountStream;

// An image cut short and filled up with zeros: a chunk type that is not four
// letters ends the walk, so the zeros are not walked twelve bytes at a time.
TEST(PngMetaTest, HeaderThenZeros) {
  const std::string head = kSignature + Ihdr(640, 480) + XmpItxt("Sunset") + Actl(2, 0);
  // The cut IDAT chunk keeps 8 bytes of length and type and 2992 of its 5000 data bytes, so its
  // claimed end lies inside the zeros and the walk meets a zero type there. In the last case the
  // frame control is complete, and only the digit in "IDA1" keeps its 100 ms from becoming a
  // Duration.
  const testing::ZeroTailCase cases[] = {
      {"cut between chunks", head, {{"ImageWidth", "640"}, {"Title", "Sunset"}, {"FrameCount", "2"}}},
      {"cut inside the image data",
       head + Chunk("IDAT", std::string(5000, 'd')).substr(0, 3000),
       {{"ImageWidth", "640"}, {"FrameCount", "2"}}},
      {"a type with a digit ends the walk",
       head + Chunk("IDA1", "dd") + Fctl(1, 10),
       {{"FrameCount", "2"}, {"Duration", ""}}},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TPngMeta>(c);
}

TEST(PngMetaTest, ImageDataIsNeverRead) {
  // A megabyte of image data in 8 KiB chunks, the way common writers split it.
  std::string chunks = Ihdr(1024, 1024);
  // 128 chunks of 8192 bytes make 1,048,576 bytes of image data.
  for (int i = 0; i < 128; ++i) chunks += Chunk("IDAT", std::string(8192, 'd'));
  TReadCountStream stream(Png(chunks + Actl(1, 0)));
  TPngMeta reader;
  reader.LoadFromStream(stream);
  // The animation control comes after all the image data, so this value proves that the walk got
  // past it. Without this check a walk that stopped early would also show a low byte count.
  EXPECT_EQ(reader.GetValue("FrameCount"), "1");
  // Signature, header, and 8 bytes of length and type per chunk.
  EXPECT_LT(stream.BytesRead(), 2048);
}

}  // namespace
}  // namespace brix
