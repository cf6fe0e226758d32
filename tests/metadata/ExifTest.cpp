// The EXIF/TIFF walker over blocks built in the test: values, value texts,
// GPS coordinates, pointers to EXIF, GPS, XMP, IPTC and maker-note blocks,
// and malformed blocks that must end and keep what was read before.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "metadata/Exif.h"
#include "metadata/ExifTagNames.h"
#include "metadata/Iptc.h"
#include "metadata/Xmp.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/TiffBuilder.h"

namespace brix {
namespace {

using testing::ByteWriter;
using testing::TiffBuilder;
using namespace std::string_literals;

// Feeds TExif with TIFF blocks assembled by TiffBuilder and compares what GetValue returns
// afterwards. Most blocks sit in one case list that runs in both byte orders; separate tests cover
// headers, the directory cap, embedded child blocks, repeated loads, allocation size and number
// formatting. Two outcomes for bad data are kept apart throughout: some entries are skipped and
// the walk goes on, others raise EStreamReadError and end it. Values read before such an error
// must still be there, so expectations are checked after a throw too. Entry order within a
// directory therefore matters in these blocks.
constexpr std::uint16_t kMake = 0x010F;
constexpr std::uint16_t kModel = 0x0110;
constexpr std::uint16_t kArtist = 0x013B;
constexpr std::uint16_t kCopyright = 0x8298;
constexpr std::uint16_t kOrientation = 0x0112;
constexpr std::uint16_t kBitsPerSample = 0x0102;
constexpr std::uint16_t kImageWidth = 0x0100;
constexpr std::uint16_t kExposureTime = 0x829A;
constexpr std::uint16_t kFNumber = 0x829D;
constexpr std::uint16_t kShutterSpeed = 0x9201;
constexpr std::uint16_t kBrightness = 0x9203;
constexpr std::uint16_t kExposureBias = 0x9204;
constexpr std::uint16_t kUserComment = 0x9286;
constexpr std::uint16_t kFileSource = 0xA300;
constexpr std::uint16_t kWhiteBalance = 0xA403;
constexpr std::uint16_t kExifIfd = 0x8769;
constexpr std::uint16_t kGpsIfd = 0x8825;
constexpr std::uint16_t kMakerNote = 0x927C;
constexpr std::uint16_t kIptc = 0x83BB;
constexpr std::uint16_t kXmp = 700;
// Text of this type keeps its UTF-8 bytes, whereas type 2 text has each byte above 127 replaced by
// a question mark.
constexpr std::uint16_t kTypeUtf8 = 129;

// IPTC datasets: Keywords "one", "two" and City "Paris".
std::string IptcBlock() {
  // Each dataset is a marker byte, record number, dataset number, big-endian length and the bytes.
  // The length stays big-endian whatever the order of the TIFF block around it. The three datasets
  // take 8 + 8 + 10 = 26 bytes.
  ByteWriter w;
  w.u8(0x1C).u8(2).u8(25).be16(3).bytes("one");
  w.u8(0x1C).u8(2).u8(25).be16(3).bytes("two");
  w.u8(0x1C).u8(2).u8(90).be16(5).bytes("Paris");
  return w.str();
}

// A Nikon maker note: name, zero byte, version, then its own TIFF block.
std::string NikonMakerNote(bool bigEndian, std::uint16_t magic = 42) {
  TiffBuilder note(bigEndian, magic);
  const auto n = note.AddIfd();
  note.Short(n, 0x0005, 1).Ascii(n, 0x0004, "FINE");
  // The prefix is 10 bytes long and needs the s suffix, or the literal would end at its first zero
  // byte. The inner block is built on its own, so its offsets count from its own header and not
  // from the surrounding block.
  return "Nikon\0\x02\x10\0\0"s + note.Build();
}

struct ExifCase {
  std::string name;
  // Called once for each byte order, so a case must build its block from the flag and keep no
  // state between calls.
  std::function<std::string(bool bigEndian)> block;
  // Expected GetValue per key; "" means no value.
  std::map<std::string, std::string> expect;
  // When set, the load must raise EStreamReadError, and the expectations above are then checked
  // against what had been read up to that point.
  bool throws = false;
};

// The seconds come from the rational 2952/100 = 29.52, and the trailing N from the separate
// reference entry.
const std::string kLatitude = "48 deg 51' 29.52\" N";

std::vector<ExifCase> Cases() {
  return {
      {"make, orientation and an EXIF directory",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd(), e = t.AddIfd();
         t.Ascii(i0, kMake, "Canon").Short(i0, kOrientation, 6).Pointer(i0, kExifIfd, e);
         // Rationals are stored as quotients: 1/250 gives 0.004 and 28/10 gives 2.8.
         t.Rational(e, kExposureTime, {{1, 250}}).Rational(e, kFNumber, {{28, 10}});
         return t.Build();
       },
       {{"Make", "Canon"}, {"Orientation", "Rotate 90 CW"}, {"ExposureTime", "0.004"}, {"FNumber", "2.8"}}},
      {"orientation without a text",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // Orientation has value texts but none for 9. The bare number is not stored in place of
         // the missing text, and the walk goes on to the next entry.
         t.Short(i0, kOrientation, 9).Ascii(i0, kMake, "Canon");
         return t.Build();
       },
       {{"Orientation", ""}, {"Make", "Canon"}}},
      {"GPS directory",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd(), g = t.AddIfd();
         t.Pointer(i0, kGpsIfd, g);
         t.Ascii(g, 1, "N").Rational(g, 2, {{48, 1}, {51, 1}, {2952, 100}});
         // The reference after its coordinate is appended all the same.
         t.Rational(g, 4, {{2, 1}, {21, 1}, {0, 1}}).Ascii(g, 3, "E");
         // Three rationals under tag 7 are joined with colons as a time, while the single rational
         // of tag 6 goes through the plain quotient path, 35/1 giving 35.
         t.Rational(g, 7, {{13, 1}, {45, 1}, {10, 1}}).Rational(g, 6, {{35, 1}});
         return t.Build();
       },
       {{"GPSLatitude", kLatitude},
        {"GPSLongitude", "2 deg 21' 0\" E"},
        {"GPSLatitudeRef", "N"},
        {"GPSTimeStamp", "13:45:10"},
        {"GPSAltitude", "35"}}},
      {"GPS directories in IFD0 and IFD1: the first coordinate, one reference",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd(), i1 = t.AddIfd(), g1 = t.AddIfd(), g2 = t.AddIfd();
         // The second GPS directory is reached through IFD1. Its latitude must not replace the
         // first, and its S must not be added to the text that already ends in N.
         t.Pointer(i0, kGpsIfd, g1).Next(i0, i1).Pointer(i1, kGpsIfd, g2);
         t.Ascii(g1, 1, "N").Rational(g1, 2, {{48, 1}, {51, 1}, {2952, 100}});
         t.Ascii(g2, 1, "S").Rational(g2, 2, {{10, 1}, {0, 1}, {0, 1}});
         return t.Build();
       },
       {{"GPSLatitude", kLatitude}}},
      {"GPS coordinate with a zero denominator",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd(), g = t.AddIfd();
         t.Pointer(i0, kGpsIfd, g);
         // One zero denominator, here in the minutes, drops the whole coordinate. The reference
         // keeps its own value but is not appended to an empty coordinate.
         t.Ascii(g, 1, "N").Rational(g, 2, {{48, 1}, {51, 0}, {0, 1}});
         return t.Build();
       },
       {{"GPSLatitude", ""}, {"GPSLatitudeRef", "N"}}},
      {"IFD1 adds names IFD0 lacks; IFD2 is not read",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd(), i1 = t.AddIfd(), i2 = t.AddIfd();
         t.Ascii(i0, kMake, "Canon").Next(i0, i1);
         // IFD1 fills gaps without overwriting: its Make loses to the one from IFD0, its Model is
         // taken. The chain stops there although IFD1 links to a further directory.
         t.Ascii(i1, kMake, "Thumb").Ascii(i1, kModel, "EOS").Next(i1, i2);
         t.Ascii(i2, kArtist, "Nobody");
         return t.Build();
       },
       {{"Make", "Canon"}, {"Model", "EOS"}, {"Artist", ""}}},
      {"IFD1 offset past the end",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // A bad link to IFD1 is ignored without an error, unlike a bad offset to IFD0, which
         // raises one in a later case.
         t.Ascii(i0, kMake, "Canon").NextRaw(i0, 0x00FFFFFF);
         return t.Build();
       },
       {{"Make", "Canon"}}},
      {"IFD with 300 entries is read as empty",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // The directory holds one real entry but claims 300. The claimed count alone makes it
         // unreadable, so even the valid Make is not taken, and nothing is raised.
         t.Ascii(i0, kMake, "Canon").CountOverride(i0, 300);
         return t.Build();
       },
       {{"Make", ""}}},
      {"IFD with 255 entries is read as empty",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // Shows that 255 is already too many.
         t.Ascii(i0, kMake, "Canon").CountOverride(i0, 255);
         return t.Build();
       },
       {{"Make", ""}}},
      {"FLOAT and unknown types are skipped",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // Type 11 is FLOAT and its field holds the bits of 1.0; type 99 is no TIFF type. Both
         // leave no value, and the entry after them is still read.
         t.RawEntry(i0, kExposureTime, 11, 1, 0x3F800000).RawEntry(i0, kFNumber, 99, 1, 5);
         t.Ascii(i0, kMake, "Canon");
         return t.Build();
       },
       {{"ExposureTime", ""}, {"FNumber", ""}, {"Make", "Canon"}}},
      {"EXIF pointer past the end is ignored",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         t.RawEntry(i0, kExifIfd, 4, 1, 0x00FFFFFF).Ascii(i0, kMake, "Canon");
         return t.Build();
       },
       {{"Make", "Canon"}}},
      {"RATIONAL past the end ends the parse",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // A rational needs 8 bytes, so the 4-byte field holds an offset, here far outside the
         // block. Reading there raises. Make comes before the bad entry and is kept; Model comes
         // after it and is never reached.
         t.Ascii(i0, kMake, "Canon").RawEntry(i0, kExposureTime, 5, 1, 0xFFFF0000).Ascii(i0, kModel, "EOS");
         return t.Build();
       },
       {{"Make", "Canon"}, {"Model", ""}},
       true},
      {"IFD0 offset past the end",
       [](bool be) {
         TiffBuilder t(be);
         // Without a readable IFD0 there is nothing to keep, and the load raises instead of
         // returning an empty result.
         t.Ascii(t.AddIfd(), kMake, "Canon").Ifd0OffsetOverride(0x10000);
         return t.Build();
       },
       {{"Make", ""}},
       true},
      {"EXIF pointer to IFD0 ends",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // The pointer leads back to the directory being read. It must not be entered again, yet
         // the entry after the pointer still has to be read.
         t.Ascii(i0, kMake, "Canon").Pointer(i0, kExifIfd, i0).Ascii(i0, kModel, "EOS");
         return t.Build();
       },
       {{"Make", "Canon"}, {"Model", "EOS"}}},
      {"EXIF directory pointing to itself, IFD1 pointing to IFD0",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd(), e = t.AddIfd();
         t.Pointer(i0, kExifIfd, e).Next(i0, i0);
         // Together with the link from IFD0 to itself this gives three cycles: the EXIF directory
         // to itself, its GPS pointer back to IFD0, and IFD0 as its own successor. A walker that
         // did not end each of them would never return.
         t.Ascii(e, kArtist, "Ann").Pointer(e, kExifIfd, e).Pointer(e, kGpsIfd, i0);
         return t.Build();
       },
       {{"Artist", "Ann"}}},
      {"directories nested deeper than the cap are skipped",
       [](bool be) {
         TiffBuilder t(be);
         std::vector<std::size_t> chain;
         for (int i = 0; i <= 10; ++i) chain.push_back(t.AddIfd());
         // Ten pointers link eleven directories into one line, chain[0] being IFD0. The one at
         // depth 8 is still read and the one at depth 9 is not.
         for (int i = 0; i < 10; ++i) t.Pointer(chain[i], kExifIfd, chain[i + 1]);
         t.Ascii(chain[8], kArtist, "deep");
         t.Ascii(chain[9], kCopyright, "too deep");
         return t.Build();
       },
       {{"Artist", "deep"}, {"Copyright", ""}}},
      {"zero denominators store nothing",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // Both 1/0 and 0/0 count as no value; a zero numerator does not turn the quotient into 0.
         // The signed entries below follow the same rule.
         t.Rational(i0, kExposureTime, {{1, 0}}).Rational(i0, kFNumber, {{0, 0}});
         t.SRational(i0, kExposureBias, -1, 0).SRational(i0, kBrightness, 0, 0);
         t.Ascii(i0, kMake, "Canon");
         return t.Build();
       },
       {{"ExposureTime", ""},
        {"FNumber", ""},
        {"ExposureBiasValue", ""},
        {"BrightnessValue", ""},
        {"Make", "Canon"}}},
      {"signed quotients",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // The smallest 32-bit integer divided by -1 is 2147483648, which does not fit a signed
         // 32-bit result, so an integer division would overflow here.
         t.SRational(i0, kExposureBias, std::numeric_limits<std::int32_t>::min(), -1);
         // Minus one third is cut to 15 significant digits. Zero over -5 is a negative zero in
         // floating point and must be written as 0 without a sign.
         t.SRational(i0, kBrightness, -1, 3).SRational(i0, kShutterSpeed, 0, -5);
         return t.Build();
       },
       {{"ExposureBiasValue", "2147483648"},
        {"BrightnessValue", "-0.333333333333333"},
        {"ShutterSpeedValue", "0"}}},
      {"UserComment keeps its prefix and zero bytes",
       [](bool be) {
         TiffBuilder t(be);
         // The s suffix keeps the three zero bytes, giving 8 prefix bytes and 5 of text. All 13
         // must come back: UNDEFINED data is neither cut at a zero nor stripped of its prefix.
         t.Undefined(t.AddIfd(), kUserComment, "ASCII\0\0\0Hello"s);
         return t.Build();
       },
       {{"UserComment", "ASCII\0\0\0Hello"s}}},
      {"FileSource of one UNDEFINED byte",
       [](bool be) {
         TiffBuilder t(be);
         // A lone UNDEFINED byte serves as a number, so 3 can select a value text.
         t.Undefined(t.AddIfd(), kFileSource, "\x03");
         return t.Build();
       },
       {{"FileSource", "Digital Camera"}}},
      {"entries without a number select no text and follow no pointer",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd(), e = t.AddIfd();
         // Type 9 is a signed LONG. Neither it nor a rational can select a value text, although 6
         // and 1 are listed values when they arrive as SHORT.
         t.Entry(i0, kOrientation, 9, 1, t.DWord(6)).Rational(i0, kWhiteBalance, {{1, 1}});
         // This tag has no value texts, so the signed number itself is stored, with its sign
         // intact.
         t.Entry(i0, kImageWidth, 9, 1, t.DWord(static_cast<std::uint32_t>(-640)));
         t.Pointer(i0, kExifIfd, e, 5).Ascii(e, kArtist, "Ann");
         return t.Build();
       },
       {{"Orientation", ""}, {"WhiteBalance", ""}, {"ImageWidth", "-640"}, {"Artist", ""}}},
      {"US-ASCII text: bytes above 127 become ?, UTF-8 text stays",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // The two bytes of the accented letter become two question marks in type 2 text. In the
         // UTF-8 type they stay as they are, and the two zero bytes that pad the count to 7 are
         // dropped.
         t.Ascii(i0, kMake, "Caf\xC3\xA9").Entry(i0, kModel, kTypeUtf8, 7, "Caf\xC3\xA9\0\0"s);
         // Three bytes fit the field without a closing zero and are all read. The literal is split
         // because the letters a and b are hex digits and would otherwise be taken into the
         // escape.
         t.Entry(i0, kArtist, 2, 3,
                 "\xFF"
                 "ab");
         return t.Build();
       },
       {{"Make", "Caf??"}, {"Model", "Caf\xC3\xA9"}, {"Artist", "?ab"}}},
      {"text at an offset past the end stores nothing",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // Text is more lenient than a rational: an offset outside the block yields no value but
         // no error either, so Make is still read.
         t.RawEntry(i0, kArtist, 2, 20, 0x00FFFF00).Ascii(i0, kMake, "Canon");
         return t.Build();
       },
       {{"Artist", ""}, {"Make", "Canon"}}},
      {"SHORT with a count above 1 takes the field's leading bytes",
       [](bool be) {
         TiffBuilder t(be);
         // Three SHORTs take 6 bytes and would normally sit at an offset, but the reader takes the
         // first two bytes of the field. Both halves hold 8, so the result is the same in either
         // byte order.
         t.RawEntry(t.AddIfd(), kBitsPerSample, 3, 3, 0x00080008);
         return t.Build();
       },
       {{"BitsPerSample", "8"}}},
      {"IPTC block stored as LONGs is read whole",
       [](bool be) {
         TiffBuilder t(be);
         std::string iptc = IptcBlock();
         // Pads 26 bytes to 28, giving a count of 7 LONGs. A reader that took the count as bytes
         // would stop after 7, inside the first dataset, and find no keyword.
         iptc.resize((iptc.size() + 3) / 4 * 4);
         const auto count = static_cast<std::uint32_t>(iptc.size() / 4);
         t.Entry(t.AddIfd(), kIptc, 4, count, iptc);
         return t.Build();
       },
       {{"Keywords", "one, two"}, {"City", "Paris"}}},
      {"IPTC block stored as UNDEFINED bytes",
       [](bool be) {
         TiffBuilder t(be);
         t.Undefined(t.AddIfd(), kIptc, IptcBlock());
         return t.Build();
       },
       {{"Keywords", "one, two"}, {"City", "Paris"}}},
      {"IPTC count far past the end is cut at the end",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // Four times this count does not fit in 32 bits, so the length must be computed wider or
         // limited first. The block is then cut at the end of the data, and the datasets inside it
         // are still found.
         t.Ascii(i0, kMake, "Canon").Entry(i0, kIptc, 4, 0xFFFFFFF0u, IptcBlock());
         return t.Build();
       },
       {{"Make", "Canon"}, {"Keywords", "one, two"}, {"City", "Paris"}}},
      {"XMP block running past the end ends the parse",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // Unlike IPTC data, an XMP block longer than the stream is not cut but raises, so Model
         // behind it is not read.
         t.Ascii(i0, kMake, "Canon").Entry(i0, kXmp, 1, 100000, "<x:xmpmeta/>").Ascii(i0, kModel, "EOS");
         return t.Build();
       },
       {{"Make", "Canon"}, {"Model", ""}},
       true},
      {"Nikon maker note",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd(), e = t.AddIfd();
         t.Ascii(i0, kMake, "NIKON CORPORATION").Pointer(i0, kExifIfd, e);
         // Its own byte order, the opposite of the block's.
         t.Short(e, kWhiteBalance, 0).Undefined(e, kMakerNote, NikonMakerNote(!be));
         return t.Build();
       },
       {{"Quality", "FINE"}, {"WhiteBalance", "Auto"}}},
      {"maker note of another make is not read",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // The note itself is well formed; the Make decides whether it is opened.
         t.Ascii(i0, kMake, "Canon").Undefined(i0, kMakerNote, NikonMakerNote(be));
         return t.Build();
       },
       {{"Quality", ""}, {"Make", "Canon"}}},
      {"maker note with a raw magic is not read",
       [](bool be) {
         TiffBuilder t(be);
         const auto i0 = t.AddIfd();
         // 0x55 is a magic that TExif can be told to accept through AcceptedMagic, but a maker
         // note carrying it is left unread.
         t.Ascii(i0, kMake, "nikon").Undefined(i0, kMakerNote, NikonMakerNote(be, 0x55));
         return t.Build();
       },
       {{"Quality", ""}}},
  };
}

TEST(ExifTest, BlocksInBothByteOrders) {
  for (const ExifCase& c : Cases()) {
    for (bool be : {false, true}) {
      SCOPED_TRACE(c.name + (be ? " (MM)" : " (II)"));
      ResetMetaKeyCatalogForTesting();
      TExif exif;
      // The block is rebuilt in the current byte order and read by a new TExif, so no value can
      // carry over from the previous run.
      TMemoryStream stream(c.block(be));
      if (c.throws) {
        EXPECT_THROW(exif.LoadFromStream(stream), EStreamReadError);
      } else {
        EXPECT_NO_THROW(exif.LoadFromStream(stream));
      }
      // Runs after a throw as well, which is how the cases prove that earlier values survive.
      for (const auto& [key, value] : c.expect) EXPECT_EQ(exif.GetValue(key), value) << key;
    }
  }
}

TEST(ExifTest, HeadersThatAreNoneReadNothing) {
  struct Case {
    const char* name;
    std::string block;
    // A magic accepted besides 42. Zero stands for none, so a block whose magic really is 0 must
    // still be refused.
    std::uint16_t acceptedMagic;
  };
  // Passing 0 for ifd0 leaves the builder's own offset in place.
  auto block = [](std::uint16_t magic, std::uint32_t ifd0 = 0) {
    TiffBuilder t(false, magic);
    t.Ascii(t.AddIfd(), kMake, "Canon");
    if (ifd0) t.Ifd0OffsetOverride(ifd0);
    return t.Build();
  };
  std::string badOrder = block(42);
  badOrder[0] = 'X';
  const Case cases[] = {
      {"byte order", badOrder, 0},
      {"magic 43", block(43), 0},
      {"raw magic not accepted", block(0x55), 0},
      {"raw magic of another format", block(0x55), 0x4F52},
      {"magic 0 with nothing accepted besides 42", block(0), 0},
      {"IFD0 offset below 8", block(42, 4), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TExif exif;
    exif.AcceptedMagic = c.acceptedMagic;
    TMemoryStream stream(c.block);
    // A header that does not fit is no error: the load returns quietly and stores nothing. That
    // includes an IFD0 offset of 4, which would lie inside the 8-byte header itself.
    EXPECT_NO_THROW(exif.LoadFromStream(stream));
    EXPECT_EQ(exif.Values.Count(), 0u);
  }
  // The same block that was refused above is read once its magic is accepted, so the refusals were
  // due to the magic alone. The lower-case key also shows that look-up ignores case.
  TExif raw;
  raw.AcceptedMagic = 0x55;
  TMemoryStream stream(block(0x55));
  raw.LoadFromStream(stream);
  EXPECT_EQ(raw.GetValue("make"), "Canon");
}

// Pointers that fan out over a block's own bytes: a load reads 64
// directories at most.
TEST(ExifTest, DirectoriesPerLoadAreCapped) {
  std::vector<std::string_view> names;
  std::vector<std::uint16_t> tags;
  for (const TTagNameRow& row : MainTagTable()) {
    // Leaves out tags whose values are turned into texts, so that each remaining one can carry the
    // plain string "v". With 104 main rows and 20 text tables, 84 tags remain.
    if (HasValueTexts(row.Tag)) continue;
    names.push_back(row.Name);
    tags.push_back(row.Tag);
  }
  // The loops below index up to 69, so a table that shrinks must fail here and not read past the
  // vector.
  ASSERT_GE(tags.size(), 70u);
  TiffBuilder t(false);
  const auto i0 = t.AddIfd();
  std::vector<std::size_t> sub;
  for (int i = 0; i < 70; ++i) sub.push_back(t.AddIfd());
  for (int i = 0; i < 70; ++i) {
    // All pointers share one tag within IFD0, and each is followed in turn. Every target holds a
    // different tag, so the number of stored values equals the number of directories read below
    // IFD0.
    t.Pointer(i0, kExifIfd, sub[i]);
    t.Ascii(sub[i], tags[i], "v");
  }
  TExif exif;
  TMemoryStream stream(t.Build());
  exif.LoadFromStream(stream);
  // IFD0 and 63 of the directories it points to.
  EXPECT_EQ(exif.Values.Count(), 63u);
  // Index 62 is the 63rd target and the last one read; index 63 would be directory 65 and is
  // skipped without an error.
  EXPECT_EQ(exif.GetValue(names[62]), "v");
  EXPECT_EQ(exif.GetValue(names[63]), "");
}

TEST(ExifTest, BlockInsideALargerStreamCountsOffsetsFromItsHeader) {
  TiffBuilder t(true);
  t.Ascii(t.AddIfd(), kMake, "Canon");
  TMemoryStream stream("Exif\0\0"s + t.Build());
  // The six bytes of prefix put the TIFF header at position 6. The load starts at the current
  // position, and offsets in the block must have 6 added, or IFD0 would be looked for six bytes
  // too early.
  stream.Seek(6);
  TExif exif;
  exif.LoadFromStream(stream);
  EXPECT_EQ(exif.HeaderBase, 6);
  EXPECT_TRUE(exif.BigEndian);
  EXPECT_EQ(exif.GetValue("Make"), "Canon");
}

TEST(ExifTest, ChildrenOfTheEmbeddedBlocks) {
  TiffBuilder t(false);
  const auto i0 = t.AddIfd(), e = t.AddIfd();
  t.Ascii(i0, kMake, "Nikon").Entry(i0, kXmp, 1, 12, "<x:xmpmeta/>").Undefined(i0, kIptc, IptcBlock());
  t.Pointer(i0, kExifIfd, e).Undefined(e, kMakerNote, NikonMakerNote(false));
  TExif exif;
  TMemoryStream stream(t.Build());
  exif.LoadFromStream(stream);

  ASSERT_NE(exif.Children.FindByClass<TXmp>(), nullptr);
  EXPECT_EQ(exif.Children.FindByClass<TXmp>()->Priority, 2);
  ASSERT_NE(exif.Children.FindByClass<TIptc>(), nullptr);
  EXPECT_EQ(exif.Children.FindByClass<TIptc>()->Priority, 5);
  const TMakerNote* note = exif.Children.FindByClass<TMakerNote>();
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Priority, 6);
  EXPECT_EQ(note->TableKind, 2);
  // The maker note's plain number: value texts belong to the main table.
  EXPECT_EQ(note->GetValue("WhiteBalance"), "1");
  // The EXIF object has no WhiteBalance of its own here, so GetValue falls back to its children
  // and returns the maker note's number.
  EXPECT_EQ(exif.GetValue("WhiteBalance"), "1");
  // Pointer entries store nothing themselves.
  EXPECT_EQ(exif.Values.Count(), 1u);
}

TEST(ExifTest, SecondLoadDoesNotAppendTheReferenceAgain) {
  TiffBuilder t(false);
  const auto i0 = t.AddIfd(), g = t.AddIfd();
  t.Pointer(i0, kGpsIfd, g);
  t.Ascii(g, 1, "N").Rational(g, 2, {{48, 1}, {51, 1}, {2952, 100}});
  const std::string block = t.Build();
  TExif exif;
  // The same object is loaded twice on purpose. The coordinate left from the first load already
  // ends in N, and the second must not add another. Each round needs a new stream because the
  // first has been read.
  for (int load = 0; load < 2; ++load) {
    TMemoryStream stream(block);
    exif.LoadFromStream(stream);
  }
  EXPECT_EQ(exif.GetValue("GPSLatitude"), kLatitude);
}

// Counts near 4 Gi read or copy only what the block holds (or raise before
// allocating anything).
TEST(ExifTest, HugeCountsAllocateOnlyWhatTheDataHolds) {
  // Just below 4 Gi, and as a count of LONGs nearly 16 GiB, which also exceeds 32-bit arithmetic.
  constexpr std::uint32_t kHuge = 0xFFFFFFF0u;
  struct Case {
    const char* name;
    std::function<void(TiffBuilder&, std::size_t)> entries;
    std::map<std::string, std::string> expect;
    bool throws;
  };
  const Case cases[] = {
      {"IPTC block as LONGs",
       [](TiffBuilder& t, std::size_t i0) { t.Entry(i0, kIptc, 4, kHuge, IptcBlock()); },
       {{"Keywords", "one, two"}},
       false},
      {"IPTC block as UNDEFINED bytes",
       [](TiffBuilder& t, std::size_t i0) { t.Entry(i0, kIptc, 7, kHuge, IptcBlock()); },
       {{"City", "Paris"}},
       false},
      {"ASCII text",
       [](TiffBuilder& t, std::size_t i0) { t.Entry(i0, kArtist, 2, kHuge, "Ann\0\0\0"s); },
       {{"Artist", "Ann"}},
       false},
      {"XMP block",
       [](TiffBuilder& t, std::size_t i0) { t.Entry(i0, kXmp, 1, kHuge, "<x:xmpmeta/>"); },
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffBuilder t(false);
    const auto i0 = t.AddIfd();
    // Stands before the huge entry so that it is read in each case, including the one that raises.
    t.Ascii(i0, kMake, "Canon");
    c.entries(t, i0);
    TMemoryStream stream(t.Build());
    TExif exif;
    // Created after the block and the stream, so that their memory is not counted and the limit
    // applies to the load.
    testing::AllocationProbe probe;
    if (c.throws) {
      EXPECT_THROW(exif.LoadFromStream(stream), EStreamReadError);
    } else {
      EXPECT_NO_THROW(exif.LoadFromStream(stream));
    }
    EXPECT_LT(probe.Largest(), testing::kOneMiB);
    EXPECT_EQ(exif.GetValue("Make"), "Canon");
    for (const auto& [key, value] : c.expect) EXPECT_EQ(exif.GetValue(key), value) << key;
  }
}

TEST(ExifTest, QuotientTexts) {
  struct Case {
    double value;
    const char* text;  // nullptr: nothing stored
  };
  // The plain form holds from 0.0001 up to 999999999999999, the largest whole number of 15 digits;
  // outside that range the E form is used, without a plus sign or padding zeros. Digits are
  // rounded, not cut: two thirds ends in 7. Infinities and NaN give no text.
  const Case cases[] = {
      {2.8, "2.8"},
      {0.004, "0.004"},
      {72, "72"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {1e20, "1E20"},
      {1e15, "1E15"},
      {999999999999999, "999999999999999"},
      {123456.5, "123456.5"},
      {-2.5, "-2.5"},
      {-0.0, "0"},
      {2147483648.0, "2147483648"},
      {4294967295.0, "4294967295"},
      {-1.25e-300, "-1.25E-300"},
      {std::numeric_limits<double>::infinity(), nullptr},
      {-std::numeric_limits<double>::infinity(), nullptr},
      {std::nan(""), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto text = FormatQuotient(c.value);
    if (c.text) {
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, c.text);
    } else {
      EXPECT_FALSE(text.has_value());
    }
  }
  // Whole numbers of every magnitude below 1E15, of both signs, are written
  // as the general form with 15 digits writes them.
  for (double magnitude = 1; magnitude < 1e15; magnitude *= 10) {
    for (const double digit : {1.0, 3.0, 7.0, 9.0}) {
      // Subtracting 1 gives runs of nines such as 999 next to the round numbers, where a rounding
      // slip would show as a wrong digit count.
      for (const double value : {digit * magnitude, -digit * magnitude, digit * magnitude - 1}) {
        if (value == 0 || std::fabs(value) >= 1e15) continue;
        char buffer[64];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
        // to_chars writes no closing zero, so the string is built from the end pointer it returns.
        EXPECT_EQ(FormatQuotient(value), std::string(buffer, end)) << value;
      }
    }
  }
}

}  // namespace
}  // namespace brix
