// The SVG reader: the hand-written fixtures through the registry, the
// length texts in both decimal separators, the root element and its
// children, RDF metadata through the XMP child, and documents that are not
// XML or too deep to walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/FormatSettings.h"
#include "metadata/Stream.h"
#include "metadata/XmlDom.h"
#include "metadata/Xmp.h"
#include "metadata/readers/SvgMeta.h"
#include "support/AllocProbe.h"
#include "support/MetadataFixtures.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using testing::MetadataFixturePath;

// Feeds SVG text and fixture files to TSvgMeta and compares what GetValue returns and which child
// readers were made. Length texts are parsed under a decimal separator held in process-wide format
// settings, so tests that depend on one set it first and TearDown puts the defaults back. The
// table-driven tests walk their rows in a loop; where they build the reader themselves, each row
// gets a new reader and stream, so no value carries over. An expected empty string means that
// GetValue finds nothing under that key.
class SvgMetaTest : public ::testing::Test {
 protected:
  // Also runs when an ASSERT leaves a test early, so a comma set by one test cannot change how the
  // next one parses lengths.
  void TearDown() override { ResetFormatSettings(); }
  // Starts from default settings, so the separator is the one field that differs from them, and a
  // second call does not build on the first.
  static void UseDecimalSeparator(char separator) {
    TFormatSettings settings;
    settings.DecimalSeparator = separator;
    SetFormatSettingsForTesting(settings);
  }
};

TEST_F(SvgMetaTest, Fixtures) {
  struct Case {
    const char* file;
    std::map<std::string, std::string> expect;
    std::vector<std::int32_t> children;
  };
  // Fractional lengths need the period: "99.6" parses to 100 under it and to 0 under a comma.
  UseDecimalSeparator('.');
  // The 2 in the children list is the priority of the XMP child. The last row expects no size but
  // still a title, so a length the reader cannot use must not stop the rest of the read.
  const Case cases[] = {
      // The reader's own title answers before the XMP child's.
      {"svg_640x480.svg",
       {{"ImageWidth", "640"},
        {"ImageHeight", "480"},
        {"Title", "Logo"},
        {"Desc", "A blue square"},
        {"Creator", "Ann"}},
       {2}},
      {"svg_fraction.svg", {{"ImageWidth", "100"}, {"ImageHeight", "100"}}, {}},
      {"svg_mm.svg", {{"ImageWidth", ""}, {"ImageHeight", ""}, {"Title", "Page"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ExpectFixtureRead({c.file, c.file, typeid(TSvgMeta), c.expect, c.children});
  }
}

TEST_F(SvgMetaTest, FixtureWorkTitleLandsInTheXmpChild) {
  TSvgMeta reader;
  TFileStream stream(MetadataFixturePath("svg_640x480.svg"));
  reader.LoadFromStream(stream);
  // Has to be fatal, because the next lines index Children[0].
  ASSERT_EQ(reader.Children.Count(), 1u);
  // Compares the exact dynamic type, so a class derived from TXmp would fail here. The two titles
  // below then show that both are kept: the reader answers with its own, and the child's is
  // reached by asking the child.
  ASSERT_TRUE(typeid(reader.Children[0]) == typeid(TXmp));
  EXPECT_EQ(reader.Children[0].GetValue("Title"), "Work title");
  EXPECT_EQ(reader.GetValue("Title"), "Logo");
}

TEST_F(SvgMetaTest, ParseLength) {
  struct Case {
    const char* text;
    std::int32_t point;  // with "." as the decimal separator
    std::int32_t comma;  // with ","
  };
  // Whole numbers give the same result under both separators, with or without "px"; fractions
  // parse only under the matching separator and without a unit, so "100.5px" is 0. The suffix is
  // case-sensitive. Halves go to the even neighbour: 1.5 and 2.5 both give 2, -3.5 gives -4.
  // Values outside the 32-bit range give 0, as 2147483648 does. The lowest value is written as
  // -2147483647 - 1 because the literal 2147483648 does not fit an int.
  const Case cases[] = {
      {"640", 640, 640},    {"640px", 640, 640},
      {"0x10px", 16, 16},  // the integer conversion's hexadecimal form
      {"100.5px", 0, 0},    {"px", 0, 0},
      {"99.6", 100, 0},     {"99,6", 0, 100},
      {"0.5", 0, 0},  // halves to even
      {"1.5", 2, 0},        {"2.5", 2, 0},
      {"-3.5", -4, 0},      {"+7", 7, 7},
      {" 12 ", 12, 12},     {"1e3", 1000, 1000},
      {"2.5E1", 25, 0},     {"210mm", 0, 0},
      {"50%", 0, 0},        {"12pt", 0, 0},
      {"10PX", 0, 0},       {"", 0, 0},
      {"inf", 0, 0},        {"nan", 0, 0},
      {"1e40", 0, 0},       {"2147483647", 2147483647, 2147483647},
      {"2147483648", 0, 0}, {"-2147483648", -2147483647 - 1, -2147483647 - 1},
      {"1.2.3", 0, 0},      {"--1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // ParseLength takes no separator argument, so the setting must be changed before each call.
    // "99,6" gives 0 here and 100 after the switch to a comma.
    UseDecimalSeparator('.');
    EXPECT_EQ(TSvgMeta::ParseLength(c.text), c.point);
    UseDecimalSeparator(',');
    EXPECT_EQ(TSvgMeta::ParseLength(c.text), c.comma);
  }
}

TEST_F(SvgMetaTest, Documents) {
  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, std::string> expect;
    std::vector<std::int32_t> children;
  };
  UseDecimalSeparator('.');
  // The prefixes are bound to the dummy namespaces 'r', 'c' and 'd', so the values expected from
  // the XMP child cannot depend on the standard namespace addresses.
  const std::string rdf =
      "<metadata><rdf:RDF xmlns:rdf='r'><cc:Work xmlns:cc='c' xmlns:dc='d'><dc:title>Work</dc:title>"
      "<dc:format>image/svg+xml</dc:format></cc:Work></rdf:RDF></metadata>";
  // Title shows the order of lookup: with its own title the reader answers "Own" though the RDF
  // says "Work", and without one the child's "Work" comes through. A title of blanks counts as
  // absent, so the later "Late" is taken instead.
  const Case cases[] = {
      {"size, title and description",
       "<svg width='640' height='480'><title>Logo</title><desc>Blue</desc></svg>",
       {{"ImageWidth", "640"}, {"ImageHeight", "480"}, {"Title", "Logo"}, {"Desc", "Blue"}},
       {}},
      {"the first title wins",
       "<svg><title>One</title><svg:title xmlns:svg='s'>Two</svg:title></svg>",
       {{"Title", "One"}},
       {}},
      {"prefixed children count", "<svg><svg:desc xmlns:svg='s'>D</svg:desc></svg>", {{"Desc", "D"}}, {}},
      {"the viewBox plays no part", "<svg viewBox='0 0 10 20'/>", {{"ImageWidth", ""}}, {}},
      {"an empty title stores nothing",
       "<svg><title>  </title><title>Late</title></svg>",
       {{"Title", "Late"}},
       {}},
      {"a prefixed root is not read",
       "<svg:svg xmlns:svg='s' width='5'><svg:title>T</svg:title></svg:svg>",
       {{"ImageWidth", ""}, {"Title", ""}},
       {}},
      {"another root is not read", "<html><svg width='5'/></html>", {{"ImageWidth", ""}}, {}},
      {"titles deeper down are not read", "<svg><g><title>Deep</title></g></svg>", {{"Title", ""}}, {}},
      {"RDF metadata",
       "<svg><title>Own</title>" + rdf + "</svg>",
       {{"Title", "Own"}, {"Format", "image/svg+xml"}},
       {2}},
      {"RDF metadata alone", "<svg>" + rdf + "</svg>", {{"Title", "Work"}}, {2}},
      {"metadata without RDF makes no child", "<svg><metadata><x/></metadata></svg>", {}, {}},
      {"a declaration and a comment before the root",
       "<?xml version='1.0'?><!-- c --><svg height='7px'/>",
       {{"ImageHeight", "7"}},
       {}},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF<svg width='12'/>", {{"ImageWidth", "12"}}, {}},
      {"a document type is not read",
       "<!DOCTYPE svg [<!ENTITY t 'Ent'>]><svg><title>A</title></svg>",
       {{"Title", "A"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call names no reader, so what it resets is shared between readers. Doing it before the
    // reader is built keeps a row from depending on the rows before it.
    ResetMetaKeyCatalogForTesting();
    TSvgMeta reader;
    TMemoryStream stream(c.text);
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
    // Compares the whole list, so an empty expectation also proves that no child was made, as for
    // metadata without RDF.
    EXPECT_EQ(testing::ChildPriorities(reader), c.children);
  }
}

TEST_F(SvgMetaTest, ReadsFromTheStreamsStart) {
  TSvgMeta reader;
  TMemoryStream stream("<svg width='3' height='4'/>");
  // Offset 10 is the "=" after width, inside the root's start tag. A read that began there would
  // find no root element, so the width can come only from a reader that goes back to the start.
  stream.Seek(10);
  reader.LoadFromStream(stream);
  EXPECT_EQ(reader.GetValue("ImageWidth"), "3");
}

// A drawing larger than kMaxReadSize is read from its first kMaxReadSize
// bytes: the root's attributes and the children that end before the limit
// count, the child the limit cuts and everything after it do not, and
// memory follows the limit, not the file.
TEST_F(SvgMetaTest, LargeDrawingsAreReadUpToTheLimit) {
  UseDecimalSeparator('.');
  const std::size_t limit = static_cast<std::size_t>(TSvgMeta::kMaxReadSize);
  const std::string rdf =
      "<metadata><rdf:RDF xmlns:rdf='r'><rdf:Description xmlns:dc='d'><dc:format>image/svg+xml</dc:format>"
      "</rdf:Description></rdf:RDF></metadata>";
  // Whole 28-byte elements are added until the text is at least 1000 bytes over the limit, so the
  // limit falls inside the shapes or before them wherever they are placed.
  std::string shapes;
  while (shapes.size() < limit + 1000) shapes += "<rect width='1' height='1'/>";
  // Leaves the root open; each row adds its own content and closing tag.
  const std::string open = "<svg width='640' height='480'><title>Logo</title>" + rdf;
  struct Case {
    const char* name;
    std::string text;
    // Handed to the stream apart from the text, so the gigabyte row needs no gigabyte string.
    std::int64_t zeros;
    std::map<std::string, std::string> expect;
  };
  // The title row makes the title itself longer than the limit. In the start-tag row the blanks
  // push the end of the root's tag past it, and then even the width in front of them is lost. The
  // last row has its mismatched tag before the limit: since the drawing is longer than the limit,
  // this must not throw, and the title and description before the fault stay.
  const Case cases[] = {
      {"metadata first, shapes past the limit",
       open + "<g>" + shapes + "</g><desc>Late</desc></svg>",
       0,
       {{"ImageWidth", "640"}, {"Title", "Logo"}, {"Format", "image/svg+xml"}, {"Desc", ""}}},
      {"shapes past the limit as children of the root",
       open + shapes + "</svg>",
       0,
       {{"ImageHeight", "480"}, {"Title", "Logo"}, {"Format", "image/svg+xml"}}},
      {"the title the limit cuts is not read",
       "<svg width='640'><title>" + std::string(limit + 10, 't') + "</title></svg>",
       0,
       {{"ImageWidth", "640"}, {"Title", ""}}},
      {"a start tag the limit cuts is not read",
       "<svg width='640' " + std::string(limit, ' ') + "height='480'><title>T</title></svg>",
       0,
       {{"ImageWidth", ""}, {"Title", ""}}},
      {"a whole drawing followed by a gigabyte of zeros",
       open + "</svg>",
       std::int64_t{1} << 30,
       {{"ImageWidth", "640"}, {"Title", "Logo"}, {"Format", "image/svg+xml"}}},
      {"a fault before the limit keeps what came before it",
       open + "<desc>D</desc><a></b>" + shapes + "</svg>",
       0,
       {{"Title", "Logo"}, {"Desc", "D"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TSvgMeta reader;
    testing::TReadCountStream stream(c.text, c.zeros);
    // Created after the text and the stream, whose size exceeds the limit, so that their own
    // allocations come before the probe exists.
    testing::AllocationProbe probe;
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_LE(stream.BytesRead(), TSvgMeta::kMaxReadSize);
    EXPECT_LT(probe.Largest(), 4 * limit);
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
  }
}

TEST_F(SvgMetaTest, MalformedDocuments) {
  // Balanced, so it parses, and the title's text lies under 100000 nested elements. A parser or
  // text walk that recursed once per level would risk running out of stack.
  const std::string deep = [] {
    std::string text = "<svg width='9'><title>";
    for (int i = 0; i < 100000; ++i) text += "<a>";
    text += "T";
    for (int i = 0; i < 100000; ++i) text += "</a>";
    return text + "</title></svg>";
  }();
  const std::string unclosed = [] {
    std::string text = "<svg width='9'>";
    for (int i = 0; i < 100000; ++i) text += "<g>";
    return text;
  }();
  struct Case {
    const char* name;
    std::string text;
    bool throws;
    std::map<std::string, std::string> expect;
  };
  // Unlike a drawing cut at the read limit, a short document that does not parse throws and keeps
  // nothing: the unclosed root has a readable width of 640, yet ImageWidth stays empty.
  const Case cases[] = {
      {"not XML", "width=640 height=480", true, {{"ImageWidth", ""}}},
      {"unclosed root", "<svg width='640'><title>T</title>", true, {{"ImageWidth", ""}}},
      {"empty", "", true, {{"ImageWidth", ""}}},
      {"a hundred thousand unclosed groups", unclosed, true, {{"ImageWidth", ""}}},
      {"a title a hundred thousand levels deep", deep, false, {{"ImageWidth", "9"}, {"Title", "T"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSvgMeta reader;
    TMemoryStream stream(c.text);
    if (c.throws)
      EXPECT_THROW(reader.LoadFromStream(stream), EXmlParseError);
    else
      EXPECT_NO_THROW(reader.LoadFromStream(stream));
    // Checked after a throw as well, so a reader whose load failed must still answer lookups.
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
  }
}

}  // namespace
}  // namespace brix
