// The GIMP reader: the byte-built fixtures of make-fixtures.sh through the
// registry, then files built here: header values and the versions that are
// refused, the property walk with the compression and the parasites, the
// image-metadata tags spread into the children's dictionaries, and a table
// of malformed files that each end keeping the values read before the
// fault, allocating little.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "common/IntegerText.h"
#include "metadata/Exif.h"
#include "metadata/Iptc.h"
#include "metadata/Stream.h"
#include "metadata/XmlDom.h"
#include "metadata/Xmp.h"
#include "metadata/readers/XcfMeta.h"
#include "support/ByteWriter.h"
#include "support/ExpectThrow.h"
#include "support/MetadataFixtures.h"
#include "support/ReaderChecks.h"
#include "support/TiffBuilder.h"
#include "support/XmpText.h"

namespace brix {
namespace {

using namespace std::string_literals;
using testing::ByteWriter;
using testing::MetadataFixturePath;

// A value in a child's own dictionary ("" when absent or no such child).
template <class T>
std::string ChildValue(const TMetaData& reader, const std::string& lowerKey) {
  // A missing child and a missing key both give "", so a test that must tell them apart also
  // checks the child priorities.
  const T* child = reader.Children.FindByClass<T>();
  if (child == nullptr) return "";
  // Searches this child's dictionary and not GetValue, so a value held by another reader cannot
  // satisfy the check. The key has to be passed in lower case.
  const TFoundValue value = child->Values.Find(lowerKey);
  return value == nullptr ? "" : std::string(*value);
}

// --- Building XCF files ----------------------------------------------------

std::string Header(std::string_view tag, std::uint32_t width, std::uint32_t height,
                   std::uint32_t baseType = 0) {
  // 9 bytes of signature, 4 of version tag, a zero byte and three 32-bit numbers make 26 bytes. No
  // precision field is written, so callers add one themselves for version 4 and later.
  return ByteWriter().bytes("gimp xcf ").bytes(tag).u8(0).be32(width).be32(height).be32(baseType).str();
}
std::string XcfString(std::string_view text) {
  // The length counts the closing zero: "exif-data" has 9 characters and is written with length
  // 10. An empty text therefore has length 1, which keeps it apart from the zero length that ends
  // a parasite list.
  return ByteWriter().be32(static_cast<std::uint32_t>(text.size() + 1)).bytes(text).u8(0).str();
}
std::string Property(std::uint32_t type, std::string_view payload) {
  // The length always matches the payload here; tests that need a wrong length write the bytes
  // with ByteWriter instead.
  return ByteWriter().be32(type).be32(static_cast<std::uint32_t>(payload.size())).bytes(payload).str();
}
std::string Parasite(std::string_view name, std::string_view data) {
  // The data size is taken from the data and, unlike the name's length, counts no added
  // terminator. Callers whose data needs a zero at the end put it in themselves.
  return ByteWriter()
      .bytes(XcfString(name))
      .be32(1)
      .be32(static_cast<std::uint32_t>(data.size()))
      .bytes(data)
      .str();
}
// Type 21 holds a list of parasites, one after the other, with the total byte length as the
// property length.
std::string Parasites(std::string_view list) { return Property(21, list); }
// Type 17 carries a single byte. The tests expect 0 to 3 to read as None, RLE, Zlib and Fractal,
// and 4 to store nothing.
std::string Compression(std::uint8_t value) { return Property(17, std::string(1, static_cast<char>(value))); }
// The end of the property list, then the (empty) layer and channel lists.
const std::string kEnd = ByteWriter().be32(0).be32(0).be32(0).str();

// The s suffix keeps the two zero bytes; a plain C string would end before them. The prefix is 6
// bytes long, which is why some rows use substr(6) to drop it.
std::string ExifData(std::string_view make) { return "Exif\0\0"s + testing::MakeOnlyTiff(make, false); }
std::string XmpPacket(std::string_view title) { return testing::XmpPacketWithTitle(title); }
// GIMP's image-metadata XML with its declaration and terminating zero byte.
std::string ImageMetadata(std::string_view tags) {
  // The final "\0"s is a string of one zero byte. Without the suffix it would be an empty C string
  // and the terminator would be lost.
  return "<?xml version='1.0' encoding='UTF-8'?>\n<metadata>\n"s + std::string(tags) + "</metadata>\n\0"s;
}
std::string Tag(std::string_view name, std::string_view value) {
  // Name and value go in unescaped, so the caller has to pass text that is valid inside XML.
  return "  <tag name=\"" + std::string(name) + "\">" + std::string(value) + "</tag>\n";
}

std::string Xcf(std::string_view properties, std::string_view tag = "v003") {
  // Meant for versions up to 3: with a later tag the reader would take the first property's type
  // for the precision field.
  return Header(tag, 640, 480) + std::string(properties) + kEnd;
}

// --- Fixtures --------------------------------------------------------------

TEST(XcfMetaTest, Fixtures) {
  struct Case {
    const char* file;
    std::map<std::string, std::string> expect;
    std::vector<std::int32_t> children;
  };
  // The priorities 2, 4 and 5 stand for the XMP, EXIF and IPTC children. Make comes from the EXIF
  // parasite and Model from a tag, yet both end in one EXIF child. Author belongs to no group and
  // stays with the reader, and the empty Action shows that a tag with a path key is dropped.
  const Case cases[] = {
      {"xcf_file_1024x768.xcf",
       {{"XCFVersion", "0"},
        {"ImageWidth", "1024"},
        {"ImageHeight", "768"},
        {"ColorMode", "GRB"},
        {"Compression", "RLE"}},
       {}},
      {"xcf_v003_tagged.xcf",
       {{"XCFVersion", "3"},
        {"ImageWidth", "640"},
        {"ColorMode", "Grayscale"},
        {"Compression", "RLE"},
        {"Make", "Canon"},
        {"Title", "Sunset"},
        {"Model", "BX-1"},
        {"Creator", "Ann"},
        {"City", "Paris"},
        {"Author", "Bo"},
        {"Action", ""}},
       {2, 4, 5}},
      // The precision field after the base type is passed over.
      {"xcf_v011_precision.xcf",
       {{"XCFVersion", "11"},
        {"ImageWidth", "300"},
        {"ImageHeight", "200"},
        {"ColorMode", "Indexed"},
        {"Compression", "Zlib"},
        {"Title", "Harbour"}},
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ExpectFixtureRead({c.file, c.file, typeid(TXcfMeta), c.expect, c.children});
  }
}

TEST(XcfMetaTest, TaggedFixtureSpreadsTagsIntoTheChildren) {
  TXcfMeta reader;
  TFileStream stream(MetadataFixturePath("xcf_v003_tagged.xcf"));
  reader.LoadFromStream(stream);
  // Each value is looked up in the dictionary that should hold it, because GetValue on the reader
  // also searches the children and would not show where a tag had landed.
  EXPECT_EQ(ChildValue<TExif>(reader, "make"), "Canon");  // the EXIF parasite, parsed
  EXPECT_EQ(ChildValue<TExif>(reader, "model"), "BX-1");  // a tag, added as it stands
  EXPECT_EQ(ChildValue<TXmp>(reader, "creator"), "Ann");
  EXPECT_EQ(ChildValue<TIptc>(reader, "city"), "Paris");
  // Fatal, so that the next line never dereferences a null result.
  ASSERT_NE(reader.Values.Find("author"), nullptr);
  EXPECT_EQ(*reader.Values.Find("author"), "Bo");
}

// --- The header --------------------------------------------------------------

TEST(XcfMetaTest, HeaderValues) {
  struct Case {
    const char* name;
    std::string file;
    std::map<std::string, std::string> expect;
  };
  // Sizes are read as unsigned words but reported as signed ones, so 0x80000000 becomes
  // -2147483648 and 0xFFFFFFFF becomes -1. The Compression rows prove where the precision field is
  // expected: skipping 4 bytes in version 3 would swallow the property's type, and not skipping
  // them in version 4 would take 150 for a property type.
  const Case cases[] = {
      {"version 0",
       Header("file", 1024, 768, 0) + kEnd,
       {{"XCFVersion", "0"}, {"ImageWidth", "1024"}, {"ImageHeight", "768"}, {"ColorMode", "GRB"}}},
      {"version 3", Header("v003", 1, 2, 1) + kEnd, {{"XCFVersion", "3"}, {"ColorMode", "Grayscale"}}},
      {"indexed", Header("v001", 1, 2, 2) + kEnd, {{"XCFVersion", "1"}, {"ColorMode", "Indexed"}}},
      {"base type 3 stores no mode",
       Header("v002", 1, 2, 3) + kEnd,
       {{"ColorMode", ""}, {"ImageWidth", "1"}}},
      {"a zero size stores nothing", Header("file", 0, 0) + kEnd, {{"ImageWidth", ""}, {"ImageHeight", ""}}},
      {"sizes beyond the signed range",
       Header("file", 0x80000000u, 0xFFFFFFFFu) + kEnd,
       {{"ImageWidth", "-2147483648"}, {"ImageHeight", "-1"}}},
      // Versions 3 and before have no precision field: the compression
      // property follows the base type.
      {"version 3 without precision",
       Header("v003", 5, 6) + Compression(2) + kEnd,
       {{"Compression", "Zlib"}}},
      {"version 4 with precision",
       Header("v004", 5, 6) + ByteWriter().be32(150).str() + Compression(3) + kEnd,
       {{"XCFVersion", "4"}, {"Compression", "Fractal"}}},
      {"version 11 with precision",
       Header("v011", 5, 6) + ByteWriter().be32(100).str() + Compression(0) + kEnd,
       {{"XCFVersion", "11"}, {"Compression", "None"}}},
      // The header is all a file of these bytes yields.
      {"header alone, no property list", Header("file", 3, 4), {{"ImageWidth", "3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXcfMeta reader;
    TMemoryStream stream(c.file);
    // 26 bytes is exactly the bare header. The other rows are longer and close their property
    // list; the bare one fails when the first property type is read, after the header values have
    // been stored, so the loop below still finds the width.
    if (c.file.size() > 26)
      ASSERT_NO_THROW(reader.LoadFromStream(stream));
    else
      EXPECT_THROW_MSG(reader.LoadFromStream(stream), EStreamReadError, kStreamReadErrorText);
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
  }
}

TEST(XcfMetaTest, OtherFilesYieldNothing) {
  // None of these counts as an error: a signature that does not match, or is too short to tell,
  // ends the read quietly with an empty dictionary. The bytes after a bad signature make these
  // rows long enough that the mismatch, and not a short read, is what stops them.
  const std::string cases[] = {
      "",
      "gimp xcf",
      "gimp xcf fil",
      "GIMP XCF file\0"s + std::string(12, '\0'),
      // The first version digit must be 0.
      Header("v100", 1, 1) + kEnd,
      Header("v1..", 1, 1) + kEnd,
      Header("V003", 1, 1) + kEnd,
      Header("x003", 1, 1) + kEnd,
      // The byte after the version tag must be zero.
      "gimp xcf file\x01"s + std::string(16, '\0'),
      "gimp xcf v003 "s + std::string(16, '\0'),
      "\x89PNG\r\n\x1a\n"s + std::string(32, '\0'),
  };
  for (const std::string& file : cases) {
    // 14 bytes cover the signature, the version tag and the byte after it, which is the part the
    // rows vary. Shorter rows are shown whole.
    SCOPED_TRACE(file.substr(0, 14));
    TXcfMeta reader;
    TMemoryStream stream(file);
    EXPECT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.Values.Count(), 0u);
  }
}

TEST(XcfMetaTest, VersionDigitsMustBeANumber) {
  // A "v0" start is enough to be taken for an XCF file, so these get past the signature check that
  // turns "v100" away silently. The remaining characters then fail to convert to a number, and
  // this throws before any value is stored.
  for (const char* tag : {"v0a1", "v0.1", "v0 x"}) {
    SCOPED_TRACE(tag);
    TXcfMeta reader;
    TMemoryStream stream(Header(tag, 1, 1) + kEnd);
    EXPECT_THROW(reader.LoadFromStream(stream), EConvertError);
    EXPECT_EQ(reader.Values.Count(), 0u);
  }
}

// --- Properties and parasites ----------------------------------------------------

TEST(XcfMetaTest, PropertyWalk) {
  struct Case {
    const char* name;
    std::string properties;
    std::map<std::string, std::string> expect;
    std::vector<std::int32_t> children;
  };
  // Serves as a probe behind the property under test: Make reads "Canon" only if the walk picked
  // up again at the right byte.
  const std::string exif = Parasite("exif-data", ExifData("Canon"));
  // The end marker row writes a type of 0 and no length, then a compression that must stay unread.
  // In the short-list row the list claims 1 byte, but the length is tested between parasites, so
  // the first is still read whole and the next property starts right behind it. With two EXIF
  // parasites the second adds no child and does not replace the first Make.
  const Case cases[] = {
      {"compression 1", Compression(1), {{"Compression", "RLE"}}, {}},
      {"compression 4 stores nothing",
       Compression(4) + Parasites(exif),
       {{"Compression", ""}, {"Make", "Canon"}},
       {4}},
      // The walk goes on at the payload's end, whatever its length.
      {"compression with a longer payload",
       Property(17, "\x02\xEE\xEE\xEE") + Parasites(exif),
       {{"Compression", "Zlib"}, {"Make", "Canon"}},
       {4}},
      {"other properties are passed over",
       Property(1, std::string(12, '\x11')) + Property(19, "abcd") + Parasites(exif) + Compression(1),
       {{"Compression", "RLE"}, {"Make", "Canon"}},
       {4}},
      {"the first compression wins", Compression(0) + Compression(1), {{"Compression", "None"}}, {}},
      {"nothing after the end of the list",
       ByteWriter().be32(0).str() + Compression(1),
       {{"Compression", ""}},
       {}},
      {"XMP behind GIMP's header",
       Parasites(Parasite("gimp-metadata", "GIMP_XMP_1" + XmpPacket("Sunset"))),
       {{"Title", "Sunset"}},
       {2}},
      {"a bare XMP packet is handed over whole",
       Parasites(Parasite("gimp-metadata", XmpPacket("Whole"))),
       {{"Title", "Whole"}},
       {2}},
      {"an x:xmpmeta text is handed over whole",
       Parasites(Parasite(
           "gimp-metadata",
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
           "xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='image/x-xcf'/></rdf:RDF></x:xmpmeta>")),
       {{"Format", "image/x-xcf"}},
       {2}},
      {"other XMP headers are passed over",
       Parasites(Parasite("gimp-metadata", "GIMP_XMP_2" + XmpPacket("No")) + exif),
       {{"Title", ""}, {"Make", "Canon"}},
       {4}},
      {"EXIF without its header is passed over",
       Parasites(Parasite("exif-data", ExifData("No").substr(6)) +
                 Parasite("gimp-metadata", XmpPacket("After"))),
       {{"Make", ""}, {"Title", "After"}},
       {2}},
      {"EXIF with a non-zero pad is passed over",
       Parasites(Parasite("exif-data", "Exif\x00\x01"s + ExifData("No").substr(6))),
       {{"Make", ""}},
       {}},
      // Blocks that would hand over nothing make no child.
      {"empty blocks",
       Parasites(Parasite("exif-data", "Exif\0\0"s) + Parasite("gimp-metadata", "GIMP_XMP_1") +
                 Parasite("gimp-image-metadata", "\0"s) + Parasite("exif-data", "") +
                 Parasite("gimp-metadata", "x")) +
           Compression(1),
       {{"Compression", "RLE"}},
       {}},
      {"unknown parasites are passed over",
       Parasites(Parasite("gimp-comment", "Hello\0"s) + Parasite("", "zz") + exif),
       {{"Make", "Canon"}, {"Comment", ""}},
       {4}},
      // The parasite list ends at its payload length; the walk goes on
      // where the last parasite read ended.
      {"a list length shorter than its parasites",
       ByteWriter().be32(21).be32(1).str() + exif + Compression(2),
       {{"Make", "Canon"}, {"Compression", "Zlib"}},
       {4}},
      {"two EXIF parasites feed one child",
       Parasites(exif + Parasite("exif-data", ExifData("Nikon"))),
       {{"Make", "Canon"}},
       {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TXcfMeta reader;
    // Adds a version 3 header and the end of the list, so the rows contain property bytes alone.
    TMemoryStream stream(Xcf(c.properties));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
    EXPECT_EQ(testing::ChildPriorities(reader), c.children);
  }
}

TEST(XcfMetaTest, SplitTagName) {
  struct Case {
    const char* name;
    const char* key;
    const char* group;
  };
  // The key is what follows the last dot, with its first letter raised: "Xmp.dc.title" gives
  // "Title". A key with path characters, as in "History[1]/stEvt:action", becomes empty. The group
  // is what precedes the first dot, and only the exact spellings Exif, Xmp and Iptc count, so
  // "exif" and "Gimp" give none. Without a dot the whole name is the key, which is why "Xmp" has
  // no group while "Xmp." has a group and no key.
  const Case cases[] = {
      {"Exif.Image.Make", "Make", "Exif"},
      {"Xmp.dc.title", "Title", "Xmp"},
      {"Iptc.Application2.City", "City", "Iptc"},
      {"Xmp.xmpMM.History[1]/stEvt:action", "", "Xmp"},
      {"Gimp.Author", "Author", ""},
      {"exif.Image.Make", "Make", ""},
      {"Xmp", "Xmp", ""},
      {"Xmp.", "", "Xmp"},
      {"Xmp.dc.my key", "My key", "Xmp"},
      {"Exif..make", "Make", "Exif"},
      {"", "", ""},
      {"Xmp.dc.1st", "1st", "Xmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TXcfMeta::TTagName split = TXcfMeta::SplitTagName(c.name);
    EXPECT_EQ(split.Key, c.key);
    EXPECT_EQ(split.Group, c.group);
  }
}

TEST(XcfMetaTest, ImageMetadataTags) {
  struct Case {
    const char* name;
    std::string xml;
    // (child class, lower-cased key, value); class "" is the reader itself.
    std::vector<std::tuple<std::string, std::string, std::string>> expect;
    std::vector<std::int32_t> children;
  };
  // A group's child appears only when a value is stored in it, so the path-key and empty-value
  // rows expect no children. "Gimp.Note" and "Other.Note" share the key "note" in the reader's own
  // dictionary, and the first one stays. The metadata element has to be the sole top-level node: a
  // comment in front of it makes the whole text yield nothing, although the XML declaration
  // written by ImageMetadata does not count as a node.
  const Case cases[] = {
      {"one tag per group",
       ImageMetadata(Tag("Exif.Image.Make", "Canon") + Tag("Xmp.dc.title", "Sea") +
                     Tag("Iptc.Application2.City", "Oslo") + Tag("Gimp.Author", "Bo")),
       {{"exif", "make", "Canon"}, {"xmp", "title", "Sea"}, {"iptc", "city", "Oslo"}, {"", "author", "Bo"}},
       {2, 4, 5}},
      {"a path key stores nothing", ImageMetadata(Tag("Xmp.xmpMM.History[1]/stEvt:action", "saved")), {}, {}},
      {"an empty value stores nothing", ImageMetadata(Tag("Exif.Image.Make", "")), {}, {}},
      // Values are added as they stand, blanks included; the first wins.
      {"values as they stand",
       ImageMetadata(Tag("Gimp.Note", " a b ") + Tag("Other.Note", "second")),
       {{"", "note", " a b "}},
       {}},
      {"a tag without a name attribute is passed over",
       ImageMetadata("<tag key='Gimp.A'>x</tag>"s + Tag("Gimp.B", "y")),
       {{"", "a", ""}, {"", "b", "y"}},
       {}},
      {"other elements are passed over",
       ImageMetadata("<other name='Gimp.A'>x</other><!-- note -->"s + Tag("Gimp.B", "y")),
       {{"", "a", ""}, {"", "b", "y"}},
       {}},
      {"a root other than metadata", "<tags>" + Tag("Gimp.A", "x") + "</tags>\0"s, {{"", "a", ""}}, {}},
      {"two top-level nodes",
       "<!-- c --><metadata>" + Tag("Gimp.A", "x") + "</metadata>\0"s,
       {{"", "a", ""}},
       {}},
      {"nested text runs together",
       ImageMetadata("<tag name='Gimp.A'>x<b>y</b>z</tag>"),
       {{"", "a", "xyz"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TXcfMeta reader;
    // The XML is wrapped in a parasite, a parasite list and a file, so the rows are read along the
    // same path as a real image.
    TMemoryStream stream(Xcf(Parasites(Parasite("gimp-image-metadata", c.xml))));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    for (const auto& [cls, key, value] : c.expect) {
      std::string got;
      if (cls.empty()) {
        // Goes to the reader's own dictionary, because GetValue would also accept a value that had
        // wrongly gone to a child.
        const TFoundValue own = reader.Values.Find(key);
        got = own == nullptr ? "" : std::string(*own);
      } else if (cls == "exif") {
        got = ChildValue<TExif>(reader, key);
      } else if (cls == "xmp") {
        got = ChildValue<TXmp>(reader, key);
      } else {
        // Takes every class name not tested above, so a misspelt one in the table would be looked
        // up in the IPTC child.
        got = ChildValue<TIptc>(reader, key);
      }
      EXPECT_EQ(got, value) << cls << " " << key;
    }
    EXPECT_EQ(testing::ChildPriorities(reader), c.children);
  }
}

// --- Malformed files ---------------------------------------------------------

TEST(XcfMetaTest, MalformedFilesKeepEarlierValues) {
  struct Case {
    const char* name;
    std::string file;
    std::map<std::string, std::string> expect;
    std::vector<std::int32_t> children;
  };
  const std::string exif = Parasite("exif-data", ExifData("Canon"));
  // What survives when the fault comes after the compression property; keptExif is for rows in
  // which a sound EXIF parasite comes before the fault.
  const std::map<std::string, std::string> kept = {{"ImageWidth", "640"}, {"Compression", "RLE"}};
  const std::map<std::string, std::string> keptExif = {{"ImageWidth", "640"}, {"Make", "Canon"}};
  // Has no end of the property list, so the faulty bytes of each row are read as the next
  // property.
  const std::string head = Header("v003", 640, 480) + Compression(1);
  // A parasite whose size runs past the end, with the first bytes its
  // handler checks.
  const auto parasiteOfSize = [](std::string_view name, std::uint32_t size, std::string_view data) {
    // The size is written as given and need not match the data. The right opening bytes let the
    // parasite pass its handler's first check, and 16 filler bytes follow, so the size is the only
    // thing wrong with it.
    return ByteWriter()
        .bytes(XcfString(name))
        .be32(0)
        .be32(size)
        .bytes(data)
        .bytes(std::string(16, 'd'))
        .str();
  };
  // The cut at 20 bytes falls 2 bytes into the height: 14 bytes come before the width, which ends
  // at 18. The width has been read by then, yet ImageWidth is empty, so the size is stored only
  // once the whole group is in. The version is already there when the precision field is cut. The
  // property header row ends after the complete type 0x15, or 21, and one of the four length
  // bytes.
  const Case cases[] = {
      {"a parasite name of length 0xFFFFFFFF",
       head + Parasites(exif) + ByteWriter().be32(21).be32(64).be32(0xFFFFFFFFu).str() + std::string(64, 'n'),
       keptExif,
       {4}},
      {"a property length past the end", head + ByteWriter().be32(5).be32(0xFFFFFFFFu).str(), kept, {}},
      {"a compression length past the end",
       head + ByteWriter().be32(17).be32(0xFFFFFFF0u).u8(2).str() + std::string(32, '\0'),
       kept,
       {}},
      {"a parasite list length past the end",
       head + ByteWriter().be32(21).be32(0xFFFFFFFFu).str() + exif,
       keptExif,
       {4}},
      {"an EXIF parasite size past the end",
       head + Parasites(exif) + Parasites(parasiteOfSize("exif-data", 0xFFFFFFFFu, "Exif\0\0"s)),
       keptExif,
       {4}},
      {"an XMP parasite size past the end",
       head + Parasites(parasiteOfSize("gimp-metadata", 0xFFFFFFFFu, "GIMP_XMP_1")),
       kept,
       {}},
      {"an image-metadata parasite size past the end",
       head + Parasites(parasiteOfSize("gimp-image-metadata", 0xFFFFFFFFu, "<metadata/>")),
       kept,
       {}},
      {"another parasite size past the end",
       head + Parasites(parasiteOfSize("gimp-comment", 0xFFFFFFFFu, "")),
       kept,
       {}},
      {"cut in the canvas size", Header("v003", 640, 480).substr(0, 20), {{"ImageWidth", ""}}, {}},
      {"cut after the base type", Header("v003", 640, 480), {{"ImageWidth", "640"}}, {}},
      {"cut in the precision field", Header("v011", 640, 480) + "\0\0"s, {{"XCFVersion", "11"}}, {}},
      {"cut in a property header", head + "\0\0\0\x15\0"s, kept, {}},
      {"no end of the property list", head, kept, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXcfMeta reader;
    // Each row must end in a stream read error with allocations bounded by 4096 bytes, so a
    // claimed size such as 0xFFFFFFFF has to be checked before a buffer is made for it.
    testing::ExpectMalformedRead(reader, {c.file, testing::ReadEnd::StreamReadError(), 4096u,
                                          "nothing allocated from a size in the file", c.expect, c.children});
  }
}

// An image cut short and filled up with zeros: a zero property type ends the
// walk as the end of the list does, and a parasite without even the zero
// byte of its name ends a parasite list that runs into the zeros. An image
// metadata parasite larger than any metadata is passed over unread.
TEST(XcfMetaTest, HeaderThenZeros) {
  const std::string head = Header("v003", 640, 480) + Compression(1);
  const std::string exif = Parasite("exif-data", ExifData("Canon"));
  // 0x7FFFFFFF as list length makes the list reach far beyond the EXIF parasite, so the reader
  // looks for another name in the zeros and finds length 0. 0x30000000 is 805306368 bytes, or 768
  // times 1048576; the row writes only the parasite's header, so its data would be the zeros that
  // follow.
  const testing::ZeroTailCase cases[] = {
      {"cut after the compression", head, {{"ImageWidth", "640"}, {"Compression", "RLE"}}},
      {"a parasite list that runs into the zeros",
       head + ByteWriter().be32(21).be32(0x7FFFFFFF).str() + exif,
       {{"Compression", "RLE"}, {"Make", "Canon"}}},
      {"an image metadata parasite of 768 MB",
       head + Parasites(ByteWriter().bytes(XcfString("gimp-image-metadata")).be32(1).be32(0x30000000).str()),
       {{"Compression", "RLE"}}},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TXcfMeta>(c);
}

TEST(XcfMetaTest, ParseErrorsEndTheWalk) {
  // Malformed image-metadata XML ends the reader; the values before stay
  // and the parasites after it are not reached.
  const std::string file =
      Xcf(Compression(1) + Parasites(Parasite("exif-data", ExifData("Canon")) +
                                     Parasite("gimp-image-metadata", "<metadata><tag>\0"s) +
                                     Parasite("gimp-metadata", XmpPacket("Late"))));
  TXcfMeta reader;
  TMemoryStream stream(file);
  // The error type matters: a parse error reaches the caller as it is, neither swallowed nor
  // turned into a stream error.
  EXPECT_THROW(reader.LoadFromStream(stream), EXmlParseError);
  EXPECT_EQ(reader.GetValue("Make"), "Canon");
  EXPECT_EQ(reader.GetValue("Compression"), "RLE");
  // The late packet is sound and would give a title if it were reached, so an empty one shows that
  // the parasite list was left at the error.
  EXPECT_EQ(reader.GetValue("Title"), "");
}

TEST(XcfMetaTest, DeeplyNestedImageMetadataIsHarmless) {
  // A hundred thousand nested elements inside one tag: parsed and run
  // together without recursion.
  std::string xml = "<metadata><tag name='Gimp.Deep'>";
  // Opening and closing tags balance, so the text is valid and only its depth is unusual. One
  // stack frame per level would mean 100000 of them, both for parsing and for collecting the text.
  for (int i = 0; i < 100000; ++i) xml += "<a>";
  xml += "x";
  for (int i = 0; i < 100000; ++i) xml += "</a>";
  // The suffix is needed to append the zero byte that ends the XML, since += with a plain "\0"
  // would add nothing.
  xml += "</tag></metadata>\0"s;
  TXcfMeta reader;
  TMemoryStream stream(Xcf(Parasites(Parasite("gimp-image-metadata", xml))));
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  // The single "x" at the bottom has to come up through all the levels. Gimp is not a group, so
  // the value is in the reader's own dictionary under the key after the dot.
  EXPECT_EQ(reader.GetValue("Deep"), "x");
}

}  // namespace
}  // namespace brix
