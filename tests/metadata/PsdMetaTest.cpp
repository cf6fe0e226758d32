// The Photoshop reader: fixtures made by ImageMagick and exiftool
// (tests/fixtures/make-fixtures.sh) through the registry, then
// documents built byte by byte: header values and colour modes, the image
// resource walk (name pads, odd data sizes, the end of the section, the
// shared EXIF child), and a table of malformed documents that each end
// keeping the values read before the fault, allocating little.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Exif.h"
#include "metadata/Iptc.h"
#include "metadata/MetaFileFactory.h"
#include "metadata/Stream.h"
#include "metadata/Xmp.h"
#include "metadata/readers/PsdMeta.h"
#include "support/ByteWriter.h"
#include "support/ExpectThrow.h"
#include "support/MetadataFixtures.h"
#include "support/ReaderChecks.h"
#include "support/TiffBuilder.h"
#include "support/XmpText.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

using testing::MetadataFixturePath;

// --- Building PSD files --------------------------------------------------

// The 26-byte file header.
std::string Header(std::uint32_t width, std::uint32_t height, std::uint16_t mode = 3,
                   std::uint16_t version = 1, std::string_view signature = "8BPS") {
  return ByteWriter()
      .bytes(signature)
      .be16(version)
      .pad(6)
      .be16(3)  // channels
      .be32(height)
      .be32(width)
      .be16(8)  // bits per channel
      .be16(mode)
      .str();
}
// A section: its 32-bit length, then its bytes.
std::string Section(std::string_view body) {
  return ByteWriter().be32(static_cast<std::uint32_t>(body.size())).bytes(body).str();
}
// An image resource block with its name padded to an even count and its
// data padded to an even size. The data size may be given as is.
std::string Resource(std::uint16_t id, std::string_view data, std::string_view name = "",
                     std::optional<std::uint32_t> size = std::nullopt, std::string_view signature = "8BIM") {
  ByteWriter w;
  w.bytes(signature).be16(id).u8(static_cast<std::uint8_t>(name.size())).bytes(name);
  if ((1 + name.size()) % 2 != 0) w.u8(0);
  w.be32(size.value_or(static_cast<std::uint32_t>(data.size()))).bytes(data);
  if (data.size() % 2 != 0) w.u8(0);
  return w.str();
}
// Layer and image data sections that follow the resources in a real file.
const std::string kTail = ByteWriter().be32(0).be16(0).pad(16).str();
// A whole document: header, empty colour mode data, the resources.
std::string Psd(std::string_view resources, std::uint32_t width = 640, std::uint32_t height = 480) {
  return Header(width, height) + Section("") + Section(resources) + kTail;
}

std::string IptcDataSet(std::uint8_t dataset, std::string_view data) {
  return ByteWriter()
      .u8(0x1C)
      .u8(2)
      .u8(dataset)
      .be16(static_cast<std::uint16_t>(data.size()))
      .bytes(data)
      .str();
}
std::string ExifBlock(std::string_view make, std::string_view model = "") {
  return testing::MakeOnlyTiff(make, true, model);
}
std::string XmpPacket(std::string_view title) { return testing::XmpPacketWithTitle(title); }

// Text made an odd number of bytes long by a trailing space when needed.
std::string OddSized(std::string text) {
  if (text.size() % 2 == 0) text += ' ';
  return text;
}

// --- Fixtures ------------------------------------------------------------

using testing::FixtureCase;

TEST(PsdMetaTest, Fixtures) {
  const FixtureCase cases[] = {
      {"psd_rgb.psd", {{"ImageWidth", "800"}, {"ImageHeight", "600"}, {"ColorMode", "RGB"}}, {}},
      // A white canvas is written as a one-channel grey document.
      {"psd_white.psd", {{"ImageWidth", "100"}, {"ImageHeight", "50"}, {"ColorMode", "Grayscale"}}, {}},
      // Resolution (passed over), IPTC of an odd size, EXIF, XMP.
      {"psd_tagged.psd",
       {{"ImageWidth", "100"},
        {"ImageHeight", "50"},
        {"ColorMode", "RGB"},
        {"Title", "Sunset"},
        {"Make", "Canon"},
        {"XResolution", "72"},
        {"ObjectName", "Obj"}},
       {2, 4, 5}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ExpectFixtureRead({c.file, c.file, typeid(TPsdMeta), c.expect, c.children});
  }
}

TEST(PsdMetaTest, TaggedFixtureChildren) {
  TPsdMeta reader;
  TFileStream stream(MetadataFixturePath("psd_tagged.psd"));
  reader.LoadFromStream(stream);
  ASSERT_EQ(reader.Children.Count(), 3u);
  EXPECT_TRUE(typeid(reader.Children[0]) == typeid(TXmp));
  EXPECT_TRUE(typeid(reader.Children[1]) == typeid(TExif));
  EXPECT_TRUE(typeid(reader.Children[2]) == typeid(TIptc));
  // The resolution resource is passed over: the reader keeps only its own
  // three header values.
  EXPECT_EQ(reader.Values.Count(), 3u);
}

// --- The header ----------------------------------------------------------

TEST(PsdMetaTest, HeaderValues) {
  struct Case {
    const char* name;
    std::string file;
    std::map<std::string, std::string> expect;
  };
  const Case cases[] = {
      {"bitmap", Header(1, 2, 0) + Section("") + Section(""), {{"ColorMode", "Bitmap"}, {"ImageWidth", "1"}}},
      {"grayscale", Header(1, 2, 1) + Section("") + Section(""), {{"ColorMode", "Grayscale"}}},
      {"indexed", Header(1, 2, 2) + Section("") + Section(""), {{"ColorMode", "Indexed"}}},
      {"rgb", Header(1, 2, 3) + Section("") + Section(""), {{"ColorMode", "RGB"}}},
      {"cmyk", Header(1, 2, 4) + Section("") + Section(""), {{"ColorMode", "CMYK"}}},
      {"mode 5 stores nothing", Header(1, 2, 5) + Section("") + Section(""), {{"ColorMode", ""}}},
      {"mode 6 stores nothing", Header(1, 2, 6) + Section("") + Section(""), {{"ColorMode", ""}}},
      {"multichannel", Header(1, 2, 7) + Section("") + Section(""), {{"ColorMode", "Multichannel"}}},
      {"duotone", Header(1, 2, 8) + Section("") + Section(""), {{"ColorMode", "Duotone"}}},
      {"lab", Header(1, 2, 9) + Section("") + Section(""), {{"ColorMode", "Lab"}}},
      {"mode 10 stores nothing", Header(1, 2, 10) + Section("") + Section(""), {{"ColorMode", ""}}},
      {"mode 0xFFFF stores nothing", Header(1, 2, 0xFFFF) + Section("") + Section(""), {{"ColorMode", ""}}},
      {"a zero size stores nothing",
       Header(0, 0) + Section("") + Section(""),
       {{"ImageWidth", ""}, {"ImageHeight", ""}, {"ColorMode", "RGB"}}},
      // Sizes above 2^31 - 1 are narrowed to the signed store.
      {"sizes beyond the signed range",
       Header(0x80000000u, 0xFFFFFFFFu) + Section("") + Section(""),
       {{"ImageWidth", "-2147483648"}, {"ImageHeight", "-1"}}},
      {"the largest signed size",
       Header(0x7FFFFFFFu, 3) + Section("") + Section(""),
       {{"ImageWidth", "2147483647"}, {"ImageHeight", "3"}}},
      // The colour mode data is passed over whatever it holds.
      {"colour mode data passed over",
       Header(7, 9) + Section(std::string(768, '\xAB')) + Section(Resource(1028, IptcDataSet(5, "Palette"))) +
           kTail,
       {{"ImageWidth", "7"}, {"ImageHeight", "9"}, {"ObjectName", "Palette"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPsdMeta reader;
    testing::ExpectBuiltRead(reader, {c.file, c.expect});
  }
}

TEST(PsdMetaTest, OtherFilesYieldNothing) {
  const std::string resources = Section(Resource(1028, IptcDataSet(5, "Obj")));
  const std::string cases[] = {
      "",
      "8BP",
      "8BPS"s.substr(0, 3) + "s",
      // The large document format is not read.
      Header(640, 480, 3, 2) + Section("") + resources,
      Header(640, 480, 3, 0) + Section("") + resources,
      Header(640, 480, 3, 1, "8BPX") + Section("") + resources,
      "GIF89a"s + std::string(40, '\0'),
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(file.substr(0, 8));
    TPsdMeta reader;
    TMemoryStream stream(file);
    EXPECT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.Values.Count(), 0u);
    EXPECT_EQ(reader.Children.Count(), 0u);
  }
}

// --- The resource walk ---------------------------------------------------

using testing::WalkCase;

TEST(PsdMetaTest, ResourceWalk) {
  const std::string iptc = Resource(1028, IptcDataSet(5, "Obj"));
  const std::string resolution = Resource(1005, ByteWriter().be32(0x00480000).be16(1).be16(1).str());
  const WalkCase cases[] = {
      {"resolution, IPTC and XMP",
       Psd(resolution + iptc + Resource(1060, XmpPacket("Sunset"))),
       {{"ObjectName", "Obj"}, {"Title", "Sunset"}, {"ImageWidth", "640"}},
       {2, 5}},
      {"a three-character name has no pad byte",
       Psd(Resource(1005, "abcd", "abc") + iptc),
       {{"ObjectName", "Obj"}},
       {5}},
      {"a two-character name has one pad byte",
       Psd(Resource(1005, "abcd", "ab") + iptc),
       {{"ObjectName", "Obj"}},
       {5}},
      {"a named IPTC resource",
       Psd(Resource(1028, IptcDataSet(5, "Named"), "IPTC")),
       {{"ObjectName", "Named"}},
       {5}},
      {"an odd data size is followed by its pad byte",
       Psd(Resource(1005, "abc") + Resource(1060, OddSized(XmpPacket("Odd"))) + iptc),
       {{"ObjectName", "Obj"}, {"Title", "Odd"}},
       {2, 5}},
      // IPTC datasets of an odd total size, handed over without the pad.
      {"an odd IPTC resource",
       Psd(Resource(1028, IptcDataSet(5, "Ob")) + Resource(1060, XmpPacket("After"))),
       {{"ObjectName", "Ob"}, {"Title", "After"}},
       {2, 5}},
      {"both EXIF resources feed one child; the first value wins",
       Psd(Resource(1058, ExifBlock("First")) + Resource(1059, ExifBlock("Second", "M3"))),
       {{"Make", "First"}, {"Model", "M3"}},
       {4}},
      {"EXIF data 3 before EXIF data 1",
       Psd(Resource(1059, ExifBlock("Three")) + Resource(1058, ExifBlock("One"))),
       {{"Make", "Three"}},
       {4}},
      {"a resource of size 0 makes no child",
       Psd(Resource(1028, "") + Resource(1060, "") + iptc),
       {{"ObjectName", "Obj"}},
       {5}},
      {"another signature ends the walk",
       Psd(Resource(1005, "abcd") + Resource(1028, IptcDataSet(5, "Obj"), "", std::nullopt, "MeSa") +
           Resource(1060, XmpPacket("Late"))),
       {{"ObjectName", ""}, {"Title", ""}, {"ImageWidth", "640"}},
       {}},
      {"the walk ends at the section's end",
       Header(640, 480) + Section("") + Section(Resource(1005, "abcd")) + iptc + kTail,
       {{"ObjectName", ""}, {"ImageWidth", "640"}},
       {}},
      {"an empty section",
       Header(640, 480) + Section("") + Section("") + iptc + kTail,
       {{"ObjectName", ""}},
       {}},
      {"a section length past the end of the file",
       Header(640, 480) + Section("") + ByteWriter().be32(0xFFFFFFF0u).str() + iptc + kTail,
       {{"ObjectName", "Obj"}},
       {5}},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TPsdMeta>(c);
}

TEST(PsdMetaTest, TheWalkNeedsMoreThanTenBytesAfterASignature) {
  // The last resource is 10 bytes after its signature (id, empty name, size
  // 2, two data bytes): it is read only when one more byte follows.
  const std::string last = Resource(1028, IptcDataSet(5, "").substr(0, 2));
  ASSERT_EQ(last.size(), 14u);
  for (const bool extra : {false, true}) {
    SCOPED_TRACE(extra);
    const std::string file = Header(1, 1) + Section("") + Section(last) + (extra ? "\0"s : ""s);
    TPsdMeta reader;
    TMemoryStream stream(file);
    if (extra) {
      // The IPTC child reads its two bytes; the next signature read fails.
      EXPECT_THROW_MSG(reader.LoadFromStream(stream), EStreamReadError, kStreamReadErrorText);
      EXPECT_EQ(testing::ChildPriorities(reader), std::vector<std::int32_t>{5});
    } else {
      EXPECT_NO_THROW(reader.LoadFromStream(stream));
      EXPECT_EQ(reader.Children.Count(), 0u);
    }
  }
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  // Values read before the fault, which stay.
  std::map<std::string, std::string> expect;
  std::vector<std::int32_t> children;
};

TEST(PsdMetaTest, MalformedFilesKeepEarlierValues) {
  const std::string header = Header(640, 480);
  const std::string iptc = Resource(1028, IptcDataSet(5, "Obj"));
  const std::map<std::string, std::string> kept = {{"ImageWidth", "640"}, {"ColorMode", "RGB"}};
  const std::map<std::string, std::string> keptIptc = {{"ImageWidth", "640"}, {"ObjectName", "Obj"}};
  const std::string padding(64, '\0');
  const MalformedCase cases[] = {
      {"XMP resource size 0xFFFFFFFF",
       header + Section("") + Section(iptc + Resource(1060, "", "", 0xFFFFFFFFu)) + padding,
       keptIptc,
       {5}},
      {"IPTC resource size 0xFFFFFFFF",
       header + Section("") + Section(Resource(1028, "", "", 0xFFFFFFFFu)) + padding,
       kept,
       {}},
      {"EXIF resource size 0xFFFFFFFF",
       header + Section("") + Section(iptc + Resource(1058, "", "", 0xFFFFFFFFu)) + padding,
       keptIptc,
       {5}},
      {"other resource size 0xFFFFFFFF",
       header + Section("") + Section(iptc + Resource(1005, "", "", 0xFFFFFFFFu)) + padding,
       keptIptc,
       {5}},
      {"XMP resource size one past the end",
       header + Section("") +
           Section(iptc + Resource(1060, "", "", static_cast<std::uint32_t>(padding.size() + 1))) + padding,
       keptIptc,
       {5}},
      {"colour mode data length past the end",
       header + ByteWriter().be32(0xFFFFFFFFu).str() + padding,
       kept,
       {}},
      {"colour mode data length cut", header + "\x00\x00"s, kept, {}},
      {"header cut after the signature and version",
       "8BPS\x00\x01"s + std::string(10, '\0'),
       {{"ImageWidth", ""}},
       {}},
      {"resource section length cut", header + Section("") + "\x00\x00\x01"s, kept, {}},
      {"no signature after the section length", header + Section("") + "\x00\x00\x00\x20\x38\x42"s, kept, {}},
      {"a name past the end",
       header + Section("") + "\x00\x00\x01\x00"s + "8BIM\x03\xED\xFF"s + "abcdefghijkl"s,
       kept,
       {}},
      {"a resource cut in its data",
       header + Section("") + Section(iptc + Resource(1005, std::string(40, 'x'))).substr(0, 50),
       keptIptc,
       {5}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPsdMeta reader;
    testing::ExpectMalformedRead(reader, {c.file, testing::ReadEnd::StreamReadError(), 4096u,
                                          "nothing allocated from a size in the file", c.expect, c.children});
  }
}

TEST(PsdMetaTest, ChildErrorsEndTheWalk) {
  // The XMP child refuses text that is no XML; the IPTC resource after it
  // is never reached, the values before it stay.
  const std::string bad = "<?xpacket begin=''?><x:xmpmeta><unclosed></x:xmpmeta><?xpacket end='w'?>";
  const std::string file =
      Psd(Resource(1058, ExifBlock("Canon")) + Resource(1060, bad) + Resource(1028, IptcDataSet(5, "Obj")));
  TPsdMeta reader;
  TMemoryStream stream(file);
  EXPECT_THROW(reader.LoadFromStream(stream), Exception);
  EXPECT_EQ(reader.GetValue("Make"), "Canon");
  EXPECT_EQ(reader.GetValue("ImageWidth"), "640");
  EXPECT_EQ(reader.GetValue("ObjectName"), "");
}

TEST(PsdMetaTest, ChildrenGetTheReadersKinds) {
  std::unique_ptr<TMetaData> reader = TMetaFileFactory::CreateForFile("a.psd");
  ASSERT_NE(reader, nullptr);
  reader->LoadFromFile(MetadataFixturePath("psd_tagged.psd"));
  ASSERT_EQ(reader->Children.Count(), 3u);
  for (std::size_t i = 0; i < reader->Children.Count(); ++i)
    EXPECT_EQ(reader->Children[i].Kinds, kMetaKindImage);
}

}  // namespace
}  // namespace brix
