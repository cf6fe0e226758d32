// The JPEG segment walk: fixtures made by exiftool and ImageMagick
// (tests/fixtures/make-fixtures.sh) through the reader and the registry, then
// files built byte by byte: which child each application segment reaches,
// the frame header, the IPTC trailer, and a table of malformed files that
// each end keeping the values read before the fault, allocating little.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "metadata/Exif.h"
#include "metadata/Iptc.h"
#include "metadata/MetaFileFactory.h"
#include "metadata/Stream.h"
#include "metadata/Xmp.h"
#include "metadata/readers/Jfif.h"
#include "metadata/readers/JpegMeta.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ExpectThrow.h"
#include "support/MetadataFixtures.h"
#include "support/ReaderChecks.h"
#include "support/TiffBuilder.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

using testing::MetadataFixturePath;

// --- Building JPEG files -------------------------------------------------

const std::string kSoi = "\xFF\xD8"s;
// A start of scan with its header, some entropy-coded bytes and the end.
const std::string kScan = "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x81\x22\xFF\xD9"s;

// A marker segment whose length field counts the payload and itself.
std::string Segment(std::uint8_t code, std::string_view payload) {
  // The length field counts its own two bytes but not the marker: a payload of 5 bytes gives 7.
  // The field has 16 bits, so a payload may have at most 65,533 bytes.
  return ByteWriter()
      .u8(0xFF)
      .u8(code)
      .be16(static_cast<std::uint16_t>(payload.size() + 2))
      .bytes(payload)
      .str();
}
// A marker segment whose length field is given as is.
std::string RawSegment(std::uint8_t code, std::uint16_t length, std::string_view payload = "") {
  // The length need not agree with the payload, which lets a case claim anything: 0 and 1 are
  // smaller than the field itself, and 0xFFFF can run past the end of the file.
  return ByteWriter().u8(0xFF).u8(code).be16(length).bytes(payload).str();
}
// APPn with an identifier, its zero byte and the block.
std::string App(std::uint8_t n, std::string_view identifier, std::string_view block) {
  // Exactly one zero byte is added after the identifier. An identifier that needs two, as Exif
  // does, must bring the first one itself.
  return Segment(static_cast<std::uint8_t>(0xE0 + n), std::string(identifier) + '\0' + std::string(block));
}
std::string Frame(std::uint8_t code, std::uint16_t width, std::uint16_t height, std::uint8_t precision = 8,
                  std::uint8_t components = 3) {
  // The header takes six bytes plus three for each component, so three components give a payload
  // of 15 and a length field of 17. The height is written before the width, the reverse of the
  // parameters.
  ByteWriter payload;
  payload.u8(precision).be16(height).be16(width).u8(components);
  // Component numbers start at 1; 0x11 is a sampling factor of one in both directions and 0 is the
  // quantisation table.
  for (std::uint8_t i = 0; i < components; ++i) payload.u8(static_cast<std::uint8_t>(i + 1)).u8(0x11).u8(0);
  return Segment(code, payload.str());
}
// The version bytes 1 and 1 are reported as 1.01. Then come the unit, the same density for both
// directions and a thumbnail of 0 by 0; the default unit 1 stands for inches.
std::string JfifBlock(std::uint16_t density, std::uint8_t units = 1) {
  return ByteWriter().u8(1).u8(1).u8(units).be16(density).be16(density).u8(0).u8(0).str();
}
std::string JfifApp0(std::uint16_t density = 72) { return App(0, kJfifIdentifier, JfifBlock(density)); }
// An "Exif" APP1: the identifier, its two zero bytes, a TIFF block.
std::string ExifApp1(std::string_view make, std::uint16_t xResolution = 300) {
  testing::TiffBuilder t(true);
  const std::size_t ifd0 = t.AddIfd();
  // The make comes from EXIF alone, while the horizontal resolution is also in a JFIF block.
  // Having both in one file shows which child answers first.
  t.Ascii(ifd0, 0x010F, make);
  t.Rational(ifd0, 0x011A, {{xResolution, 1}});
  // The TIFF block starts ten bytes into the segment: two of marker, two of length and six of
  // identifier with its zeros. The walk table cuts there to put the same block under another APPn
  // number.
  return App(1, "Exif\0"s, t.Build());
}
// A "Photoshop 3.0" APP13 whose first resource is the IPTC record.
std::string IptcDataSet(std::uint8_t dataset, std::string_view data) {
  // One dataset of record 2: a five-byte header, then the data. Tower as dataset 5 takes 10 bytes
  // in all; the tests read dataset 5 back as ObjectName and 90 as City.
  return ByteWriter()
      .u8(0x1C)
      .u8(2)
      .u8(dataset)
      .be16(static_cast<std::uint16_t>(data.size()))
      .bytes(data)
      .str();
}
std::string PhotoshopApp13(std::uint16_t resourceId, std::string_view data) {
  // Signature, id, the two name bytes and the size make 12 bytes before the data. The header of
  // the trailer block is just as long, so the first dataset lies at the same offset in both forms.
  // Data of odd length gets no padding byte.
  const std::string resource = ByteWriter()
                                   .bytes("8BIM")
                                   .be16(resourceId)
                                   .be16(0)  // empty name, padded
                                   .be32(static_cast<std::uint32_t>(data.size()))
                                   .bytes(data)
                                   .str();
  return App(13, kIptcIdentifier, resource);
}
// The IPTC block appended after the image and its "AXS!" trailer; offset
// is the trailer's o (the block starts at o + 12).
std::string AxsTrailer(std::uint32_t offset) { return ByteWriter().bytes("AXS!").be32(offset).be32(0).str(); }
std::string IptcTrailerBlock(std::string_view datasets) {
  // Eight zero bytes fill the header up to 12, the offset where the datasets start.
  return ByteWriter().bytes("IPTC").pad(8).bytes(datasets).str();
}
// A whole file: the segments after the start of image, then the scan.
std::string Jpeg(const std::string& segments) { return kSoi + segments + kScan; }
std::string JpegWithTrailer(const std::string& segments, std::string_view datasets) {
  const std::string image = Jpeg(segments);
  // Subtracting 12 makes o + 12 land on the first byte after the image: an image of 100 bytes
  // gives o = 88. The difference cannot go below zero, as the start of image and the scan alone
  // are already 16 bytes.
  return image + IptcTrailerBlock(datasets) + AxsTrailer(static_cast<std::uint32_t>(image.size() - 12));
}

template <class T>
const T* Child(const TJpegMeta& reader) {
  return reader.Children.FindByClass<T>();
}

// --- Fixtures ------------------------------------------------------------

using testing::FixtureCase;

TEST(JpegMetaTest, Fixtures) {
  // The last member lists the expected child priorities in ascending order: 1 for JFIF, 2 for XMP,
  // 3 for extended XMP, 4 for EXIF, 5 for IPTC and 6 for JPS. An empty expected value means that
  // the key gives nothing, as with Orientation in the second EXIF file.
  const FixtureCase cases[] = {
      {"jpeg_plain.jpg",
       {{"ImageWidth", "16"},
        {"ImageHeight", "8"},
        {"EncodingProcess", "Baseline DCT, Huffman coding"},
        {"BitsPerSample", "8"},
        {"ColorComponents", "1"},
        {"JFIFVersion", "1.01"},
        {"ResolutionUnit", "None"},
        {"XResolution", "1"}},
       {1}},
      {"jpeg_progressive.jpg",
       {{"EncodingProcess", "Progressive DCT, Huffman coding"}, {"ImageWidth", "16"}},
       {1}},
      {"jpeg_jfif72.jpg", {{"ResolutionUnit", "inches"}, {"XResolution", "72"}, {"YResolution", "72"}}, {1}},
      {"jpeg_noapp.jpg", {{"ImageWidth", "16"}, {"ImageHeight", "8"}, {"JFIFVersion", ""}}, {}},
      {"jpeg_exif_mm.jpg",
       {{"ImageWidth", "16"},
        {"ImageHeight", "8"},
        {"Make", "Brix Camera Works"},
        {"Model", "BX-1"},
        {"DateTimeOriginal", "2021:07:04 13:45:10"},
        {"SubSecTimeOriginal", "25"},
        {"UserComment", "ASCII\0\0\0Tower at noon"s},
        {"GPSLatitude", "48 deg 51' 29.52\" N"},
        {"GPSLongitude", "2 deg 17' 40.2\" E"}},
       {4}},
      {"jpeg_exif_ii_orientation9.jpg", {{"Make", "Brix"}, {"Orientation", ""}}, {4}},
      {"jpeg_thumbnail.jpg", {{"Make", "Brix"}, {"ImageWidth", "16"}}, {4}},
      // The frame's own values come before the EXIF child's.
      {"jpeg_frame1000.jpg", {{"ImageWidth", "1000"}, {"ImageHeight", "8"}}, {4}},
      {"jpeg_iptc.jpg",
       {{"ObjectName", "Tower"}, {"Keywords", "one, two"}, {"City", "Paris"}, {"DateCreated", "2021-07-04"}},
       {5}},
      {"jpeg_iptc_baddate_gps.jpg",
       {{"DateCreated", "0000-00-00"}, {"GPSLatitude", "48 deg 51' 29.52\" N"}},
       {4, 5}},
      {"jpeg_gps_zero.jpg", {{"GPSLatitude", "0 deg 0' 0\" N"}, {"GPSLongitude", "0 deg 0' 0\" E"}}, {4}},
      {"jpeg_xmp_elements.jpg", {{"ImageWidth", "16"}}, {2}},
      {"jpeg_xmp_attributes.jpg", {{"ImageWidth", "16"}}, {2}},
      // Every chunk reaches the one extended-XMP child.
      {"jpeg_xmpext_inorder.jpg", {{"ImageWidth", "16"}}, {2, 3}},
      {"jpeg_xmpext_213.jpg", {{"ImageWidth", "16"}}, {2, 3}},
      {"jpeg_xmpext_badguid.jpg", {{"ImageWidth", "16"}}, {2, 3}},
      // No application segment: the IPTC block appended after the image.
      {"jpeg_axs_trailer.jpg", {{"ObjectName", "Tower"}, {"City", "Paris"}, {"ImageWidth", "16"}}, {5}},
      {"jpeg_stereo.jps",
       {{"JPSType", "Stereo"},
        {"JPSLayout", "Side By Side"},
        {"JPSHeightFlag", "Full height"},
        {"JPSWidthFlag", "Full width"},
        {"JPSComment", "Brix stereo"}},
       {6}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    // Done before each reader is made, so that the keys met in one fixture have no part in the
    // next case.
    ResetMetaKeyCatalogForTesting();
    TJpegMeta reader;
    TFileStream stream(MetadataFixturePath(c.file));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    testing::ExpectValues(reader, c.expect);
    EXPECT_EQ(testing::ChildPriorities(reader), c.children);
  }
}

// Values that come from XMP packets: they hold once the XMP reader parses
// its packets and the extended-XMP reader reassembles its chunks.
TEST(JpegMetaTest, XmpFixtures) {
  // A text of 135,000 characters cannot fit one segment, whose payload ends at 65,533 bytes, so at
  // least three chunks must be put together. The inorder and 213 files expect the same text;
  // badguid expects none, though its extended child is still there.
  const FixtureCase cases[] = {
      {"jpeg_xmp_elements.jpg",
       {{"Title", "Tower at noon"},
        {"Creator", "A, B"},
        {"Rating", "5"},
        {"DateTimeOriginal", "2021-07-04T13:45:10"}},
       {2}},
      {"jpeg_xmp_attributes.jpg", {{"Rating", "5"}, {"CreatorTool", "Brix"}}, {2}},
      {"jpeg_xmpext_inorder.jpg",
       {{"Title", "Tower at noon"}, {"Description", std::string(135000, 'x')}},
       {2, 3}},
      {"jpeg_xmpext_213.jpg",
       {{"Title", "Tower at noon"}, {"Description", std::string(135000, 'x')}},
       {2, 3}},
      {"jpeg_xmpext_badguid.jpg", {{"Title", "Tower at noon"}, {"Description", ""}}, {2, 3}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    TJpegMeta reader;
    TFileStream stream(MetadataFixturePath(c.file));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
    if (c.expect.count("Description") == 0) continue;  // no extended XMP in the file
    const TXmpExtended* extended = Child<TXmpExtended>(reader);
    ASSERT_NE(extended, nullptr);
    // The reassembled values sit in the extended child, never in the packet's.
    const bool complete = !c.expect.at("Description").empty();
    // The child's own values are asked, in lower case, because GetValue on the reader would not
    // tell which child had answered.
    EXPECT_EQ(extended->Values.Find("description") != nullptr, complete);
  }
}

TEST(JpegMetaTest, RegistryReadsEveryJpegExtension) {
  for (const char* name : {"a.jpg", "a.JPEG", "a.jpe", "a.jif", "a.jfif", "a.jfi", "a.mpo", "a.jps"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<TMetaData> reader = TMetaFileFactory::CreateForFile(name);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(typeid(*reader) == typeid(TJpegMeta));
    // The extension decides the class only: the same EXIF file is read for each name, so the
    // values below do not vary.
    reader->LoadFromFile(MetadataFixturePath("jpeg_exif_mm.jpg"));
    // The keys are in lower case here and capitalised in other tests, because GetValue accepts
    // both.
    EXPECT_EQ(reader->GetValue("make"), "Brix Camera Works");
    EXPECT_EQ(reader->GetValue("imagewidth"), "16");
  }
}

// --- The walk over built files --------------------------------------------

using testing::WalkCase;

TEST(JpegMetaTest, Walk) {
  const std::string tower = IptcDataSet(5, "Tower");
  // A well-formed segment whose identifier has no child class. The JFIF segment behind it is found
  // only if the walk moves on by the length field.
  const std::string iccProfile = App(2, "ICC_PROFILE", "\x01\x01"s + std::string(40, 'p'));
  // A frame needs a length of at least 8: two bytes for the field and six up to the component
  // count. So length 7 is stepped over and the next frame gives the size, while length 8 stores a
  // frame without components. The FF FF case drops the first two bytes of its EXIF segment because
  // the marker is written by hand behind the fill. Forty characters just fill the GUID, length and
  // offset of an extended chunk, so such a chunk carries no packet text.
  const WalkCase cases[] = {
      {"JFIF answers before EXIF",
       Jpeg(JfifApp0(72) + ExifApp1("Canon", 300)),
       {{"XResolution", "72"}, {"Make", "Canon"}, {"ResolutionUnit", "inches"}},
       {1, 4}},
      {"JFIF in an APP1 is still JFIF; an ICC profile is passed over",
       Jpeg(iccProfile + App(1, kJfifIdentifier, JfifBlock(96))),
       {{"XResolution", "96"}},
       {1}},
      {"the APPn number plays no part",
       Jpeg(App(15, "Exif\0"s, ExifApp1("Nikon").substr(10))),
       {{"Make", "Nikon"}},
       {4}},
      {"two EXIF segments go to one child; the first value wins",
       Jpeg(ExifApp1("First") + ExifApp1("Second")),
       {{"Make", "First"}},
       {4}},
      {"two JFIF segments: one child, the first density",
       Jpeg(JfifApp0(72) + JfifApp0(300)),
       {{"XResolution", "72"}},
       {1}},
      {"baseline frame",
       Jpeg(Frame(0xC0, 640, 480)),
       {{"ImageWidth", "640"},
        {"ImageHeight", "480"},
        {"EncodingProcess", "Baseline DCT, Huffman coding"},
        {"BitsPerSample", "8"},
        {"ColorComponents", "3"}},
       {}},
      {"lossless differential frame, 12-bit, one component",
       Jpeg(Frame(0xC7, 1, 65535, 12, 1)),
       {{"EncodingProcess", "Lossless, Differential Huffman coding"},
        {"ImageWidth", "1"},
        {"ImageHeight", "65535"},
        {"BitsPerSample", "12"},
        {"ColorComponents", "1"}},
       {}},
      {"arithmetic frame after tables and a comment",
       Jpeg(Segment(0xDB, std::string(65, 'q')) + Segment(0xDD, "\x00\x10"s) + Segment(0xFE, "made here") +
            Frame(0xCF, 32, 16)),
       {{"EncodingProcess", "Lossless, differential arithmetic coding"}, {"ImageWidth", "32"}},
       {}},
      {"a frame of length 7 stores nothing",
       Jpeg(RawSegment(0xC0, 7, "\x08\x01\x00\x02\x00"s) + Frame(0xC2, 5, 6)),
       {{"ImageWidth", "5"}, {"EncodingProcess", "Progressive DCT, Huffman coding"}},
       {}},
      {"a frame of length 8 has no components to pass over",
       Jpeg(Segment(0xC1, "\x08\x00\x02\x00\x03\x00"s)),
       {{"ImageWidth", "3"}, {"ImageHeight", "2"}, {"ColorComponents", "0"}},
       {}},
      {"Huffman, reserved and conditioning segments are no frames",
       Jpeg(Segment(0xC4, "\x08\x01\x00\x02\x00\x03"s) + Segment(0xC8, "\x08\x01\x00\x02\x00\x03"s) +
            Segment(0xCC, "\x08\x01\x00\x02\x00\x03"s) + Frame(0xC0, 7, 9)),
       {{"ImageWidth", "7"}, {"ImageHeight", "9"}},
       {}},
      {"the first frame wins",
       Jpeg(Frame(0xC0, 10, 20) + Frame(0xC2, 30, 40)),
       {{"ImageWidth", "10"}, {"EncodingProcess", "Baseline DCT, Huffman coding"}},
       {}},
      {"an APPn of length 2 is passed over",
       Jpeg(RawSegment(0xE1, 2) + JfifApp0()),
       {{"JFIFVersion", "1.01"}},
       {1}},
      {"a payload without a zero byte is all identifier",
       Jpeg(Segment(0xE0, "Ducky") + Frame(0xC0, 4, 4)),
       {{"ImageWidth", "4"}},
       {}},
      {"identifiers are compared exactly",
       Jpeg(App(0, "jfif", JfifBlock(72)) + App(1, "Exif ", "x") + App(13, "Photoshop 3.0 ", tower) +
            App(1, "http://ns.adobe.com/xap/1.0", "<x:xmpmeta/>") +
            App(3, "_JPSJPS", "\x04\x00\x00\x01\x01"s) + Frame(0xC0, 4, 4)),
       {{"ImageWidth", "4"}, {"XResolution", ""}},
       {}},
      {"non-ASCII bytes before the zero byte",
       Jpeg(App(0, "JFIF\xE9", JfifBlock(72)) + Frame(0xC0, 4, 4)),
       {{"XResolution", ""}, {"ImageWidth", "4"}},
       {}},
      {"XMP packets and extended chunks reach their children",
       Jpeg(App(1, kXmpIdentifier, "<x:xmpmeta/>") + App(1, kXmpExtendedIdentifier, std::string(40, '0')) +
            App(1, kXmpExtendedIdentifier, std::string(40, '0'))),
       {},
       {2, 3}},
      {"every kind of block at once, in priority order",
       Jpeg(App(3, kJpsIdentifier, "\x04\x00\x00\x02\x01\x00\x00"s) + PhotoshopApp13(0x0404, tower) +
            ExifApp1("Canon") + App(1, kXmpExtendedIdentifier, std::string(40, '0')) +
            App(1, kXmpIdentifier, "<x:xmpmeta/>") + JfifApp0()),
       {{"JPSLayout", "Side By Side"}, {"ObjectName", "Tower"}, {"Make", "Canon"}, {"XResolution", "72"}},
       {1, 2, 3, 4, 5, 6}},
      {"IPTC as the first image resource",
       Jpeg(PhotoshopApp13(0x0404, tower + IptcDataSet(90, "Paris"))),
       {{"ObjectName", "Tower"}, {"City", "Paris"}},
       {5}},
      {"another resource first: no dataset where the parser starts",
       Jpeg(PhotoshopApp13(0x03ED, std::string(16, '\x01'))),
       {{"ObjectName", ""}},
       {5}},
      {"the walk ends at the scan: segments after it are never read",
       kSoi + Frame(0xC0, 8, 8) + kScan + JfifApp0(),
       {{"ImageWidth", "8"}, {"XResolution", ""}},
       {}},
      {"a second start of image, a restart and an end of image end the walk",
       kSoi + Frame(0xC0, 8, 8) + "\xFF\xD8"s + JfifApp0() + kScan,
       {{"ImageWidth", "8"}, {"XResolution", ""}},
       {}},
      {"a restart marker ends the walk",
       kSoi + JfifApp0(72) + "\xFF\xD3"s + ExifApp1("Canon"),
       {{"XResolution", "72"}, {"Make", ""}},
       {1}},
      {"an end of image ends the walk",
       kSoi + JfifApp0(72) + "\xFF\xD9"s + ExifApp1("Canon"),
       {{"Make", ""}},
       {1}},
      {"unknown markers end the walk without an error",
       kSoi + JfifApp0(72) + "\xFF\xDC"s + ExifApp1("Canon"),
       {{"XResolution", "72"}, {"Make", ""}},
       {1}},
      {"FF FF fill ends the walk without an error",
       kSoi + JfifApp0(72) + "\xFF\xFF\xFF\xE1"s + ExifApp1("Canon").substr(2),
       {{"XResolution", "72"}, {"Make", ""}},
       {1}},
      {"no start of image: nothing", JfifApp0() + kScan, {{"XResolution", ""}}, {}},
      {"one byte", "\xFF"s, {}, {}},
      {"an empty file", "", {}, {}},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TJpegMeta>(c);
}

TEST(JpegMetaTest, ChildClassesAndTheirPriorities) {
  // The segments stand in priority order here, while the walk table has a file with exactly the
  // reverse. What this test adds is the class behind each priority.
  const std::string file = Jpeg(JfifApp0() + App(1, kXmpIdentifier, "<x:xmpmeta/>") +
                                App(1, kXmpExtendedIdentifier, std::string(40, '0')) + ExifApp1("C") +
                                PhotoshopApp13(0x0404, IptcDataSet(5, "T")) +
                                App(3, kJpsIdentifier, "\x04\x00\x00\x02\x01\x00\x00"s));
  TJpegMeta reader;
  TMemoryStream stream(file);
  reader.LoadFromStream(stream);
  ASSERT_EQ(reader.Children.Count(), 6u);
  EXPECT_TRUE(typeid(reader.Children[0]) == typeid(TJFIF));
  EXPECT_TRUE(typeid(reader.Children[1]) == typeid(TXmp));
  EXPECT_TRUE(typeid(reader.Children[2]) == typeid(TXmpExtended));
  EXPECT_TRUE(typeid(reader.Children[3]) == typeid(TExif));
  EXPECT_TRUE(typeid(reader.Children[4]) == typeid(TIptc));
  EXPECT_TRUE(typeid(reader.Children[5]) == typeid(TJPS));
  // The frame's values belong to the reader itself and those of application segments to the
  // children, so a file without a frame leaves the reader's own dictionary empty.
  EXPECT_EQ(reader.Values.Count(), 0u) << "no frame header in this file";
}

TEST(JpegMetaTest, IptcTrailer) {
  const std::string tower = IptcDataSet(5, "Tower");
  // The identifier Ducky has no child class, so the walk ends without a child, which is the
  // condition for looking at the trailer at all.
  const std::string unknownApp = App(4, "Ducky", "\x01\x02"s);
  const std::string image = Jpeg(unknownApp);
  const std::string block = IptcTrailerBlock(tower);
  const auto trailerAt = [&](std::uint32_t o) { return image + block + AxsTrailer(o); };
  const std::uint32_t blockOffset = static_cast<std::uint32_t>(image.size() - 12);
  // The image has 28 bytes and the block 22, so the trailer starts at 50 and blockOffset is 16. In
  // the case inside the trailer, o is 28 + 22 - 8 = 42 and the block would start at 54, four bytes
  // into the trailer. With no block, o + 12 is 28, exactly where the trailer begins, which leaves
  // zero bytes. 0xFFFFFFF0 plus 12 is 0xFFFFFFFC, past the end without wrapping in 32 bits.
  const WalkCase cases[] = {
      {"only unrecognised segments: the trailer's block",
       trailerAt(blockOffset),
       {{"ObjectName", "Tower"}},
       {5}},
      {"ignored once a JFIF segment was found",
       JpegWithTrailer(JfifApp0(), tower),
       {{"ObjectName", ""}, {"JFIFVersion", "1.01"}},
       {1}},
      {"ignored once an EXIF segment was found",
       JpegWithTrailer(ExifApp1("C"), tower),
       {{"ObjectName", ""}},
       {4}},
      {"block not starting with IPTC",
       image + "IPTX" + std::string(8, '\0') + tower + AxsTrailer(blockOffset),
       {{"ObjectName", ""}},
       {}},
      {"no AXS! signature",
       image + block + "AXS?" + AxsTrailer(blockOffset).substr(4),
       {{"ObjectName", ""}},
       {}},
      {"empty block", image + AxsTrailer(static_cast<std::uint32_t>(image.size() - 12)), {}, {}},
      {"block starting inside the trailer",
       trailerAt(static_cast<std::uint32_t>(image.size() + block.size() - 8)),
       {},
       {}},
      {"block starting past the end of the file", trailerAt(0xFFFFFFF0u), {}, {}},
      {"o = 0 where the file has no IPTC at 12", trailerAt(0), {}, {}},
      {"exactly the 12-byte trailer after a start of image and an unknown marker",
       "\xFF\xD8\xFF\x01"s + AxsTrailer(0),
       {},
       {}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    TJpegMeta reader;
    testing::ExpectBuiltRead(reader, {c.file, c.expect, c.children});
  }
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  // The exception class expected: 's' stream read error, 'm' "Invalid marker".
  char raises;
  // Values read before the fault, which stay.
  std::map<std::string, std::string> expect;
};

TEST(JpegMetaTest, MalformedFilesKeepEarlierValues) {
  // Both places that hold values are filled before the fault: the density in the JFIF child and
  // the width in the reader itself.
  const std::string before = JfifApp0(72) + Frame(0xC0, 640, 480);
  const std::map<std::string, std::string> kept = {{"XResolution", "72"}, {"ImageWidth", "640"}};
  const std::string huge(2 * testing::kOneMiB, '\x55');
  // A skip is the length less two. Table length 0 goes two bytes back onto 00 00 and comment
  // length 1 one byte back onto 01; neither is FF, so the marker is invalid. An application
  // segment of these lengths raises a read error instead. The table cut to 8 bytes keeps 4 of its
  // 10 payload bytes; the skip takes the other 6 from the scan and lands on 00 00. JFIF without a
  // zero byte leaves the position past its payload, so the first read of the block fails.
  const MalformedCase cases[] = {
      {"APP length 0", kSoi + before + RawSegment(0xE1, 0) + ExifApp1("C"), 's', kept},
      {"APP length 1", kSoi + before + RawSegment(0xE1, 1) + ExifApp1("C"), 's', kept},
      {"APP payload past the end", kSoi + before + RawSegment(0xE1, 0xFFFF, "Exif\0\0"s), 's', kept},
      {"APP length field cut", kSoi + before + "\xFF\xE1\x01"s, 's', kept},
      {"table length 0 reads its own length as a marker", kSoi + before + RawSegment(0xDB, 0) + kScan, 'm',
       kept},
      {"comment length 1", kSoi + before + RawSegment(0xFE, 1) + kScan, 'm', kept},
      {"frame length 0", kSoi + before + RawSegment(0xC2, 0) + kScan, 'm', kept},
      {"a non-FF byte where a marker is expected", kSoi + before + "\x00\xDA"s + kScan, 'm', kept},
      {"a segment shorter than its length",
       kSoi + before + Segment(0xDB, std::string(10, 'q')).substr(0, 8) + kScan, 'm', kept},
      {"a cut frame header", kSoi + before + Frame(0xC2, 1, 2).substr(0, 7), 's', kept},
      {"no marker after a segment", kSoi + before, 's', kept},
      {"one byte of a marker", kSoi + before + "\xFF"s, 's', kept},
      {"start of image alone", kSoi, 's', {}},
      {"JFIF without its zero byte: the block is read past its end",
       kSoi + before + Segment(0xE0, "JFIF") + kScan, 's', kept},
      {"a cut JFIF block", kSoi + before + App(0, kJfifIdentifier, "\x01\x01\x01"s) + kScan, 's', kept},
      {"a cut EXIF block", kSoi + before + App(1, "Exif\0"s, "MM\x00\x2A\x00\x00\x00\x08\x00\x05"s) + kScan,
       's', kept},
      // The IPTC parser finds no dataset after the block's 12-byte header.
      {"trailer block of the IPTC header only",
       Jpeg(App(4, "Ducky", "x")) + "IPTC" + std::string(8, '\0') +
           AxsTrailer(static_cast<std::uint32_t>(Jpeg(App(4, "Ducky", "x")).size() - 12)),
       's',
       {}},
      {"a segment skip past a huge file's end", kSoi + before + RawSegment(0xE1, 0xFFFF, huge.substr(0, 100)),
       's', kept},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TJpegMeta reader;
    // Running out of bytes gives the stream's read error, wrong bytes give "Invalid marker". The
    // limit of 70,000 bytes leaves room for one segment, at most 65,535 with its length field, and
    // little more.
    testing::ExpectMalformedRead(reader, {c.file,
                                          c.raises == 's' ? testing::ReadEnd::StreamReadError()
                                                          : testing::ReadEnd::Raises("Invalid marker"),
                                          70000u, "no copy beyond one segment", c.expect});
  }
}

TEST(JpegMetaTest, ShortFilesHaveNoSignature) {
  // None of these opens with FF D8, so they are passed over without an error. A bare FF D8, in the
  // malformed table, does raise, because the walk has begun by then and needs a marker.
  for (const std::string& file : {""s, "\xFF"s, "\xD8"s, "\xFF\xD9"s, "\xD8\xFF"s, "GIF89a"s}) {
    SCOPED_TRACE(file.size());
    TJpegMeta reader;
    TMemoryStream stream(file);
    EXPECT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.Values.Count(), 0u);
    EXPECT_EQ(reader.Children.Count(), 0u);
  }
}

TEST(JpegMetaTest, ClassifyMarker) {
  struct Case {
    std::uint8_t first;
    std::uint8_t code;
    TJpegMarkerKind kind;
  };
  // The frame, restart and application ranges are tested at both ends, and codes next to a range
  // with them: BF lies just below the frames, FD just below the comment FE. C4 counts as a frame
  // here although it holds Huffman tables; the walk table shows that such a segment still stores
  // no size.
  const Case cases[] = {
      {0xFF, 0xC0, TJpegMarkerKind::Frame},        {0xFF, 0xC4, TJpegMarkerKind::Frame},
      {0xFF, 0xCF, TJpegMarkerKind::Frame},        {0xFF, 0xDB, TJpegMarkerKind::Table},
      {0xFF, 0xDD, TJpegMarkerKind::Table},        {0xFF, 0xFE, TJpegMarkerKind::Table},
      {0xFF, 0xE0, TJpegMarkerKind::Application},  {0xFF, 0xEF, TJpegMarkerKind::Application},
      {0xFF, 0xD8, TJpegMarkerKind::StartOfImage}, {0xFF, 0xDA, TJpegMarkerKind::StartOfScan},
      {0xFF, 0xD0, TJpegMarkerKind::Restart},      {0xFF, 0xD7, TJpegMarkerKind::Restart},
      {0xFF, 0xD9, TJpegMarkerKind::EndOfImage},   {0xFF, 0xDC, TJpegMarkerKind::Unknown},
      {0xFF, 0xDE, TJpegMarkerKind::Unknown},      {0xFF, 0xDF, TJpegMarkerKind::Unknown},
      {0xFF, 0xF0, TJpegMarkerKind::Unknown},      {0xFF, 0xFD, TJpegMarkerKind::Unknown},
      {0xFF, 0xFF, TJpegMarkerKind::Unknown},      {0xFF, 0x00, TJpegMarkerKind::Unknown},
      {0xFF, 0x01, TJpegMarkerKind::Unknown},      {0xFF, 0xBF, TJpegMarkerKind::Unknown},
  };
  // The cast to int prints the code as a number in the failure message; a uint8_t would come out
  // as a character.
  for (const Case& c : cases)
    EXPECT_EQ(TJpegMeta::ClassifyMarker(c.first, c.code), c.kind) << std::hex << int(c.code);
  // The second byte is a valid code throughout, so the first alone is at fault. D8 and FE are
  // marker codes themselves, but a marker must open with FF.
  for (const std::uint8_t first : std::initializer_list<std::uint8_t>{0x00, 0x01, 0xD8, 0xFE})
    EXPECT_THROW_MSG(TJpegMeta::ClassifyMarker(first, 0xD8), Exception, "Invalid marker");
}

TEST(JpegMetaTest, SegmentIdentifier) {
  struct Case {
    std::string payload;
    std::string identifier;
    // The position is just behind the zero byte: 5 for Exif, so its second zero is left for
    // whoever takes the block. Seven characters without a zero give 8, as if one had been read.
    std::int64_t positionAfter;
  };
  const Case cases[] = {
      {"Exif\0\0MM"s, "Exif", 5}, {"JFIF\0"s, "JFIF", 5},
      {"\0rest"s, "", 1},         {"no zero"s, "no zero", 8},  // past the end: a read there raises
      {"a\xE9\0"s, "a\xE9", 3},
  };
  for (const Case& c : cases) {
    TMemoryStream payload(c.payload);
    EXPECT_EQ(TJpegMeta::ReadSegmentIdentifier(payload), c.identifier);
    EXPECT_EQ(payload.Position(), c.positionAfter);
  }
}

// Records the furthest byte read, to show that the walk stops at the scan.
class TReadWatchStream final : public TStream {
 public:
  explicit TReadWatchStream(std::string bytes) : data_(std::move(bytes)) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  std::int64_t FurthestRead() const { return furthest_; }

 protected:
  // The count is cut to what is left, so a read near the end returns fewer bytes than asked for,
  // and one at the end returns 0. The position must not lie beyond the data, as the difference is
  // unsigned and would wrap.
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, data_.size() - static_cast<std::size_t>(position));
    std::copy_n(data_.data() + position, n, static_cast<char*>(buffer));
    // Holds the offset just behind the last byte read. The maximum is taken because a later read
    // may lie further forward in the file.
    furthest_ = std::max<std::int64_t>(furthest_, position + static_cast<std::int64_t>(n));
    return n;
  }

 private:
  std::string data_;
  std::int64_t furthest_ = 0;
};

TEST(JpegMetaTest, ImageDataIsNeverRead) {
  // The header has 39 bytes: 2 for the start of image, 18 for JFIF and 19 for the frame. The JFIF
  // segment matters: with no child found, the reader would look for a trailer at the end of the
  // file, and the furthest read would be there.
  const std::string header = kSoi + JfifApp0() + Frame(0xC0, 64, 64);
  // The scan marker and its length, then a megabyte of entropy-coded bytes.
  TReadWatchStream stream(header + "\xFF\xDA\x00\x08"s + std::string(testing::kOneMiB, '\x5A') + "\xFF\xD9"s);
  TJpegMeta reader;
  reader.LoadFromStream(stream);
  EXPECT_EQ(reader.GetValue("ImageWidth"), "64");
  // The two bytes beyond the header are the scan marker, so the furthest read ends at 41. Not even
  // the length field of the scan is read.
  EXPECT_EQ(stream.FurthestRead(), static_cast<std::int64_t>(header.size() + 2));
}

TEST(JpegMetaTest, TrailerBlockIsCheckedBeforeItIsCopied) {
  // A large file whose trailer claims a block from offset 12: without
  // "IPTC" there, nothing of it is read or copied.
  const std::string image = Jpeg(App(4, "Ducky", "x")) + std::string(4 * testing::kOneMiB, '\0');
  // With o = 0 the block would run from byte 12 up to the trailer, more than 4 MiB.
  TMemoryStream stream(image + AxsTrailer(0));
  TJpegMeta reader;
  // Placed after the stream is built, so that the file itself does not count and only what the
  // load allocates is measured.
  testing::AllocationProbe probe;
  EXPECT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_LT(probe.Largest(), 4096u);
  EXPECT_EQ(reader.Children.Count(), 0u);
}

TEST(JpegMetaTest, ChildrenGetTheReadersKinds) {
  TJpegMeta reader;
  // Set before the load, since it is the load that makes the children and gives them this value.
  reader.SetKinds(kMetaKindImage);
  TMemoryStream stream(Jpeg(JfifApp0() + ExifApp1("C")));
  reader.LoadFromStream(stream);
  ASSERT_EQ(reader.Children.Count(), 2u);
  EXPECT_EQ(reader.Children[0].Kinds, kMetaKindImage);
  EXPECT_EQ(reader.Children[1].Kinds, kMetaKindImage);
}

}  // namespace
}  // namespace brix
