// The JPEG 2000 and JPEG XL reader: the fixtures of make-fixtures.sh through
// the registry, then files built here: brands, the header box, the XML path
// values and the movie box, and a table of malformed files that each end
// keeping the values read before the fault, allocating little.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/MetaFileFactory.h"
#include "metadata/Stream.h"
#include "metadata/XmlDom.h"
#include "metadata/readers/Jpeg2000Meta.h"
#include "metadata/readers/QtffMeta.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using namespace std::string_literals;
using testing::ByteWriter;

// The length field counts its own four bytes and the four of the type, so content of 12 bytes
// gives a length of 20. Nested boxes are built inside out, by passing one box as the content of
// the next.
std::string Box(std::string_view type, std::string_view content) {
  return ByteWriter().be32(static_cast<std::uint32_t>(content.size() + 8)).bytes(type).bytes(content).str();
}
// The length is fixed at 12 because four content bytes follow the eight-byte header. Only the type
// varies, so one helper opens both JPEG 2000 and JPEG XL files.
std::string Signature(std::string_view type = "jP  ") {
  return ByteWriter().be32(12).bytes(type).bytes("\x0D\x0A\x87\x0A").str();
}
std::string Ftyp(std::string_view brand) {
  return Box("ftyp", ByteWriter().bytes(brand).be32(0).bytes(brand).str());
}
// The height goes into the file before the width, the reverse of the parameters. Cases with two
// different values catch a reader that swaps them.
std::string Ihdr(std::uint32_t width, std::uint32_t height) {
  return Box("ihdr", ByteWriter().be32(height).be32(width).be16(3).u8(7).u8(7).u8(0).u8(0).str());
}
std::string Jp2h(std::string_view children) { return Box("jp2h", children); }
std::string Xml(std::string_view text) { return Box("xml ", text); }
// A movie box of one movie header: 1000 units a second, 12 s long.
std::string Moov() {
  // The four leading zero bytes select version 0, where both times, the time scale and the
  // duration are 32-bit fields. The 80 bytes of padding bring the content to the 100 bytes of such
  // a header.
  return Box("moov", Box("mvhd", ByteWriter().pad(4).be32(0).be32(0).be32(1000).be32(12000).pad(80).str()));
}
const std::string kJp2 = Signature() + Ftyp("jp2 ");

struct TLoaded {
  std::unique_ptr<TJpeg2000Meta> Reader = std::make_unique<TJpeg2000Meta>();
  bool Threw = false;
};
// The outcome is returned with the reader, so a case that raised can still be asked for the values
// stored before the fault. An exception of a type other than Exception is not caught here and
// fails the test.
TLoaded Load(const std::string& file) {
  TLoaded loaded;
  TMemoryStream stream(file);
  try {
    loaded.Reader->LoadFromStream(stream);
  } catch (const Exception&) {
    loaded.Threw = true;
  }
  return loaded;
}

// --- Fixtures --------------------------------------------------------------

TEST(Jpeg2000MetaTest, Fixtures) {
  struct Case {
    const char* file;
    std::map<std::string, std::string> expect;
  };
  const Case cases[] = {
      {"jp2_640x480.jp2", {{"MajorBrand", "JPEG 2000 Image"}, {"ImageWidth", "640"}, {"ImageHeight", "480"}}},
      {"jxl_container.jxl", {{"MajorBrand", "JPEG XL Image"}, {"ImageWidth", ""}}},
      // A bare codestream (FF 0A) is not read.
      {"jxl_codestream.jxl", {{"MajorBrand", ""}, {"ImageWidth", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ExpectFixtureRead(
        {c.file, c.file, typeid(TJpeg2000Meta), c.expect, std::vector<std::int32_t>{}});
  }
}

TEST(Jpeg2000MetaTest, EveryExtensionComesHere) {
  for (const char* name : {"a.jp2", "a.jxl", "a.jpf", "a.jpx", "a.jpm", "a.mj2", "a.mjp2"}) {
    std::unique_ptr<TMetaData> reader = TMetaFileFactory::CreateForFile(name);
    ASSERT_NE(reader, nullptr) << name;
    EXPECT_TRUE(typeid(*reader) == typeid(TJpeg2000Meta)) << name;
  }
}

// --- Built files -----------------------------------------------------------

TEST(Jpeg2000MetaTest, BoxWalk) {
  struct Case {
    const char* name;
    std::string file;
    std::map<std::string, std::string> expect;
  };
  // Several cases below put this box behind the one under test: a width of 640 then proves that
  // the walk stepped over that box by the right number of bytes.
  const std::string size = Jp2h(Ihdr(640, 480));
  // The boxes of length 0 and 1 are bare eight-byte headers here, so the next box starts right
  // where the walk goes on. The length 13 comes with one extra byte, so that the box still ends
  // where ftyp begins and only the length is wrong. A rejected signature gives no values and
  // raises nothing.
  const Case cases[] = {
      {"jp2 with a trailing blank",
       kJp2 + size,
       {{"MajorBrand", "JPEG 2000 Image"}, {"ImageWidth", "640"}, {"ImageHeight", "480"}}},
      {"jpm", Signature() + Ftyp("jpm "), {{"MajorBrand", "JPEG 2000 Compound Image"}}},
      {"jpx", Signature() + Ftyp("jpx "), {{"MajorBrand", "JPEG 2000 with extensions"}}},
      {"jph", Signature() + Ftyp("jph "), {{"MajorBrand", "High-throughput JPEG 2000"}}},
      {"mjp2", Signature() + Ftyp("mjp2"), {{"MajorBrand", "Motion JPEG 2000"}}},
      {"an unknown brand is kept", Signature() + Ftyp("jpxb"), {{"MajorBrand", "jpxb"}}},
      {"JPEG XL container", Signature("JXL ") + Ftyp("jxl "), {{"MajorBrand", "JPEG XL Image"}}},
      {"the first brand wins", kJp2 + Ftyp("jpx "), {{"MajorBrand", "JPEG 2000 Image"}}},
      {"ihdr at the top level counts too", kJp2 + Ihdr(7, 9), {{"ImageWidth", "7"}, {"ImageHeight", "9"}}},
      {"boxes of other types are passed over",
       kJp2 + Box("colr", "\x01\0\0\0\x10"s) + Box("uuid", "x") + size,
       {{"ImageWidth", "640"}}},
      // The codestream box of length 0 is not followed to the end: the walk
      // goes on after its header and finds the box behind it.
      {"a box of length 0 is stepped over",
       kJp2 + ByteWriter().be32(0).bytes("jp2c").str() + size,
       {{"ImageWidth", "640"}}},
      {"a box of length 1 is stepped over",
       kJp2 + ByteWriter().be32(1).bytes("jp2c").str() + size,
       {{"ImageWidth", "640"}}},
      {"a signature with one blank too many",
       Signature("jP  ").replace(4, 4, " jP ") + Ftyp("jp2 "),
       {{"MajorBrand", "JPEG 2000 Image"}}},
      {"a wrong signature length",
       ByteWriter().be32(13).bytes("jP  \x0D\x0A\x87\x0A").u8(0).str() + Ftyp("jp2 "),
       {{"MajorBrand", ""}}},
      {"a wrong signature content",
       ByteWriter().be32(12).bytes("jP  \x0D\x0A\x87\x0B").str() + Ftyp("jp2 "),
       {{"MajorBrand", ""}}},
      {"a bare JPEG XL codestream", "\xFF\x0A\xCB\xF0"s + Ftyp("jxl "), {{"MajorBrand", ""}}},
      {"an ISO media file", Ftyp("jp2 ") + size, {{"MajorBrand", ""}, {"ImageWidth", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLoaded loaded = Load(c.file);
    EXPECT_FALSE(loaded.Threw);
    for (const auto& [key, value] : c.expect) EXPECT_EQ(loaded.Reader->GetValue(key), value) << key;
  }
}

// The prefix up to the colon goes, and so do hyphen and underscore: x-y_z becomes Xyz. A name that
// starts with # gives an empty key.
TEST(Jpeg2000MetaTest, NormalizeKeyLowerCasesAllButTheFirstLetter) {
  TJpeg2000Meta reader;
  EXPECT_EQ(reader.NormalizeKey("gml:FeatureCollection"), "Featurecollection");
  EXPECT_EQ(reader.NormalizeKey("dc:creator"), "Creator");
  EXPECT_EQ(reader.NormalizeKey("x-y_z"), "Xyz");
  EXPECT_EQ(reader.NormalizeKey("#comment"), "");
}

TEST(Jpeg2000MetaTest, XmlBoxesGiveElementPaths) {
  struct Case {
    const char* name;
    std::string xml;
    std::map<std::string, std::string> expect;
    // How many distinct keys the XML should add, so that a key stored by mistake fails the case
    // even though expect does not name it.
    std::size_t count;
  };
  // The top-level element leaves no trace in a key: r holding b holding c gives "b c". Texts with
  // the same path are joined by a comma and a blank, be they from two a elements or from either
  // side of a child. An element without text, such as b in the CDATA case, adds no key, hence the
  // count of 1 there.
  const Case cases[] = {
      {"repeated paths are joined",
       "<r><a>1</a><a>2</a><b><c>3</c></b></r>",
       {{"a", "1, 2"}, {"b c", "3"}},
       2},
      {"text inside the top-level element is ignored", "<r>only text</r>", {}, 0},
      {"names are normalised",
       "<gml:Root><gml:FeatureCollection><x:the-name>v</x:the-name></gml:FeatureCollection></gml:Root>",
       {{"featurecollection thename", "v"}},
       1},
      {"an XMP packet gives paths of element names",
       "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description><dc:creator><rdf:Seq>"
       "<rdf:li>Ann</rdf:li><rdf:li>Bo</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></"
       "x:xmpmeta>",
       {{"rdf description creator seq li", "Ann, Bo"}},
       1},
      {"CDATA, comments and attributes are not read",
       "<r><a k='v'><![CDATA[hidden]]><!-- note -->shown</a><b k='v'/></r>",
       {{"a", "shown"}, {"b", ""}},
       1},
      {"texts around a child element", "<r><a>x<b>y</b>z</a></r>", {{"a", "x, z"}, {"a b", "y"}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLoaded loaded = Load(kJp2 + Xml(c.xml));
    EXPECT_FALSE(loaded.Threw);
    for (const auto& [key, value] : c.expect) EXPECT_EQ(loaded.Reader->GetValue(key), value) << key;
    // The brand and the XML values.
    EXPECT_EQ(loaded.Reader->Values.Count(), 1 + c.count);
  }
}

TEST(Jpeg2000MetaTest, TheFirstXmlBoxWinsAKey) {
  // Texts are joined within one box only: the second a gives neither "2" nor "1, 2". The second
  // box lies in a jp2h, which shows that XML is read there too and that its new key b is still
  // taken.
  TLoaded loaded = Load(kJp2 + Xml("<r><a>1</a></r>") + Jp2h(Xml("<r><a>2</a><b>3</b></r>")));
  EXPECT_FALSE(loaded.Threw);
  EXPECT_EQ(loaded.Reader->GetValue("a"), "1");
  EXPECT_EQ(loaded.Reader->GetValue("b"), "3");
}

TEST(Jpeg2000MetaTest, XmlPathsAreCapped) {
  // Elements deeper than the cap, or whose path would pass its length, are
  // skipped with their subtree; their siblings are still read.
  std::string deep = "<r>";
  // The element r does not count towards the depth, so one e more than the cap puts the text
  // exactly one level too deep.
  for (int i = 0; i < TJpeg2000Meta::kMaxXmlDepth + 1; ++i) deep += "<e>";
  deep += "too deep";
  for (int i = 0; i < TJpeg2000Meta::kMaxXmlDepth + 1; ++i) deep += "</e>";
  // This sibling follows the skipped subtree, so finding it proves that the reader came back out
  // at the right level.
  deep += "<s>kept</s></r>";
  std::string atCap = "<r>";
  for (int i = 0; i < TJpeg2000Meta::kMaxXmlDepth; ++i) atCap += "<e>";
  atCap += "deepest";
  for (int i = 0; i < TJpeg2000Meta::kMaxXmlDepth; ++i) atCap += "</e>";
  atCap += "</r>";
  std::string deepestPath = "e";
  for (int i = 1; i < TJpeg2000Meta::kMaxXmlDepth; ++i) deepestPath += " e";

  // The name leaves room for a blank and one letter. Were the cap 100, the name would have 98
  // letters: with " a" the path is 100 long and fits, with " bb" it is 101 and is dropped.
  const std::string longName(TJpeg2000Meta::kMaxXmlPath - 2, 'n');
  const std::string longXml = "<r><" + longName + "><a>fits</a><bb>too long</bb></" + longName + "></r>";

  TLoaded loaded = Load(kJp2 + Xml(deep) + Xml(atCap) + Xml(longXml));
  EXPECT_FALSE(loaded.Threw);
  const TMetaDataDictionary& values = loaded.Reader->Values;
  EXPECT_EQ(values.Find("s") ? *values.Find("s") : "", "kept");
  EXPECT_EQ(values.Find(deepestPath) ? *values.Find(deepestPath) : "", "deepest");
  EXPECT_EQ(values.Find(deepestPath + " e"), nullptr);
  // The path in the spelling of NormalizeKey: a capital, kMaxXmlPath - 3 more letters, the blank
  // and the a. The dictionary is asked in lower case, so the capital is lowered before the lookup.
  const std::string fits = "N" + std::string(TJpeg2000Meta::kMaxXmlPath - 3, 'n') + " a";
  ASSERT_EQ(fits.size(), TJpeg2000Meta::kMaxXmlPath);
  std::string lowerFits = fits;
  lowerFits[0] = 'n';
  EXPECT_EQ(values.Find(lowerFits) ? *values.Find(lowerFits) : "", "fits");
  // The brand, "s", the deepest path and the one that fits.
  EXPECT_EQ(values.Count(), 4u);
}

TEST(Jpeg2000MetaTest, MovieBoxGoesToTheQuickTimeChild) {
  // The movie box comes first in both files, once at the top level and once inside the header box,
  // so the width is reached only if the walk leaves the movie box at its end.
  for (const std::string& file : {kJp2 + Moov() + Jp2h(Ihdr(64, 48)), kJp2 + Jp2h(Moov() + Ihdr(64, 48))}) {
    TLoaded loaded = Load(file);
    EXPECT_FALSE(loaded.Threw);
    ASSERT_EQ(loaded.Reader->Children.Count(), 1u);
    const TMetaData& child = loaded.Reader->Children[0];
    EXPECT_TRUE(typeid(child) == typeid(TQtffMeta));
    EXPECT_EQ(child.Priority, TJpeg2000Meta::kMoviePriority);
    EXPECT_EQ(loaded.Reader->GetValue("Duration"), "12");
    // The walk goes on after the movie box.
    EXPECT_EQ(loaded.Reader->GetValue("ImageWidth"), "64");
  }
}

// --- Malformed files -------------------------------------------------------

TEST(Jpeg2000MetaTest, MalformedFilesKeepEarlierValues) {
  struct Case {
    const char* name;
    std::string file;
    bool throws;
  };
  const std::string head = kJp2 + Jp2h(Ihdr(640, 480));
  std::string nested = Ihdr(1, 1);
  // Each round adds eight bytes, giving about 80 KB. The innermost header says 1 by 1, so a later
  // header replacing the first values would show, and a reader that recursed without a limit would
  // need a stack frame for each level.
  for (int i = 0; i < 10000; ++i) nested = Jp2h(nested);
  std::string deepXml;
  for (int i = 0; i < 100000; ++i) deepXml += "<a>";
  deepXml += "x";
  for (int i = 0; i < 100000; ++i) deepXml += "</a>";
  // The box types that the reader opens (xml, jp2h, moov, ihdr) raise when their length runs past
  // the end; jp2c, which it only steps over, ends the walk quietly. The two stray zero bytes raise
  // because not even a length field can be read.
  const Case cases[] = {
      {"jp2h nested 10,000 deep", head + nested, false},
      {"100,000 nested XML elements", head + Xml(deepXml), false},
      {"malformed XML", head + Xml("<r><a>1</b></r>"), true},
      {"an XML box running past the end", head + ByteWriter().be32(0xFFFFFFF0u).bytes("xml <r/>").str(),
       true},
      {"a jp2h box running past the end",
       head + ByteWriter().be32(0xFFFFFFF0u).bytes("jp2h").str() + Ihdr(1, 1), true},
      {"a moov box running past the end", head + ByteWriter().be32(0xFFFFFFF0u).bytes("moov").str(), true},
      {"a truncated ihdr", head + ByteWriter().be32(16).bytes("ihdr").be32(1).str(), true},
      {"an other box running past the end",
       head + ByteWriter().be32(0xFFFFFFF0u).bytes("jp2c").str() + Ihdr(1, 1), false},
      {"a header cut short", head + "\0\0"s, true},
      {"many boxes of length 0", head + std::string(8 * 100000, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AllocationProbe probe;
    TLoaded loaded = Load(c.file);
    // A length of 0xFFFFFFF0 claims almost 4 GB. Staying below the file size plus 1 MiB shows that
    // no buffer was sized from such a claim.
    EXPECT_LT(probe.Largest(), c.file.size() + testing::kOneMiB);
    EXPECT_EQ(loaded.Threw, c.throws);
    EXPECT_EQ(loaded.Reader->GetValue("MajorBrand"), "JPEG 2000 Image");
    EXPECT_EQ(loaded.Reader->GetValue("ImageWidth"), "640");
    EXPECT_EQ(loaded.Reader->GetValue("ImageHeight"), "480");
  }
}

// A file cut short and filled up with zeros: a box type with a zero byte
// ends the walk, so the zeros are not walked eight bytes at a time. An XML
// box larger than any metadata is passed over unread.
TEST(Jpeg2000MetaTest, HeaderThenZeros) {
  const std::string head = kJp2 + Jp2h(Ihdr(640, 480)) + Xml("<a><b>Text</b></a>");
  // The key is B and not "A B" because the top-level element a is left out of the path.
  const testing::ValueTable values = {{"ImageWidth", "640"}, {"B", "Text"}};
  // The header box that claims 1000 bytes holds a 22-byte ihdr and then zeros; the width read
  // before them stays. 0x30000000 is 805,306,368 bytes, and C must come back empty because the
  // text of that box is not parsed.
  const testing::ZeroTailCase cases[] = {
      {"cut after the header boxes", head, values},
      {"cut inside the codestream box", head + ByteWriter().be32(100000).bytes("jp2c").pad(100, 0xFF).str(),
       values},
      {"cut inside the header box",
       kJp2 + ByteWriter().be32(1000).bytes("jp2h").str() + Ihdr(640, 480),
       {{"ImageWidth", "640"}}},
      {"an XML box of 768 MB is passed over",
       head + ByteWriter().be32(0x30000000).bytes("xml <r><c>Lost</c></r>").str(),
       {{"ImageWidth", "640"}, {"B", "Text"}, {"C", ""}}},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TJpeg2000Meta>(c);
}

TEST(Jpeg2000MetaTest, HeaderBoxesDeeperThanTheCapArePassedOver) {
  // At the cap, the innermost 5 by 6 header is reached first and wins over the later 7 by 8. One
  // level more and it is passed over, so the top-level header gives the width 7.
  for (int levels : {TJpeg2000Meta::kMaxHeaderDepth, TJpeg2000Meta::kMaxHeaderDepth + 1}) {
    SCOPED_TRACE(levels);
    std::string nested = Ihdr(5, 6);
    for (int i = 0; i < levels; ++i) nested = Jp2h(nested);
    TLoaded loaded = Load(kJp2 + nested + Ihdr(7, 8));
    EXPECT_FALSE(loaded.Threw);
    EXPECT_EQ(loaded.Reader->GetValue("ImageWidth"), levels <= TJpeg2000Meta::kMaxHeaderDepth ? "5" : "7");
  }
}

}  // namespace
}  // namespace brix
