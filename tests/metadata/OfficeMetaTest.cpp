// The document package readers: the zipped fixtures through the registry,
// the property walks over archives built in memory, entry lookup, and
// packages that are not zip archives, hold broken XML or an entry that
// inflates far past the cap.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "metadata/MetaFileFactory.h"
#include "metadata/Stream.h"
#include "metadata/XmlDom.h"
#include "metadata/readers/OfficeMeta.h"
#include "support/AllocProbe.h"
#include "support/MetadataFixtures.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using testing::MetadataFixturePath;
using TEntries = std::vector<std::pair<std::string, std::string>>;

// A zip archive holding the entries in this order, deflated.
std::string MakeZip(const TEntries& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  EXPECT_NE(buffer, nullptr);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const auto& [name, content] : entries) {
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    EXPECT_GE(zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  EXPECT_EQ(zip_close(archive), 0);
  std::string bytes;
  EXPECT_EQ(zip_source_open(buffer), 0);
  char chunk[65536];
  for (zip_int64_t got; (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(got));
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

const char kCore[] =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<cp:coreProperties xmlns:cp="c" xmlns:dc="d" xmlns:dcterms="t"><dc:title>Report</dc:title>)"
    R"(<dc:creator>Ann</dc:creator><dcterms:modified>2024-05-01T10:00:00Z</dcterms:modified></cp:coreProperties>)";

TEST(OfficeMetaTest, Fixtures) {
  struct Case {
    const char* file;
    const std::type_info* type;
    std::map<std::string, std::string> expect;
  };
  const Case cases[] = {
      {"office_report.docx",
       &typeid(TOOXmlMeta),
       {{"Title", "Report"},
        {"Creator", "Ann"},
        {"LastModifiedBy", "Bob"},
        {"Modified", "2024-05-01T10:00:00Z"},
        {"Pages", "3"},
        {"Company", "Acme"},
        {"TotalTime", "12"},
        {"Template", ""},
        // Vector items run together without separators.
        {"TitlesOfParts", "IntroEnd"},
        {"Project Code", "X1"},
        {"Reviewed", "true"}}},
      {"office_minutes.odt",
       &typeid(TOdfMeta),
       {{"InitialCreator", "Ann"},
        {"CreationDate", "2024-04-30T08:00:00"},
        {"Title", "Minutes"},
        {"Keyword", "first"},
        {"UserDefined", "Alpha"},
        {"PageCount", "2"},
        {"WordCount", "350"},
        {"TableCount", ""},
        {"DocumentStatistic", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ExpectFixtureRead({c.file, c.file, *c.type, c.expect, std::vector<std::int32_t>{}});
  }
}

TEST(OfficeMetaTest, PlainTextNamedDocxRaisesTheZipError) {
  std::unique_ptr<TMetaData> reader = TMetaFileFactory::CreateForFile("office_plain.docx");
  ASSERT_NE(reader, nullptr);
  EXPECT_THROW(reader->LoadFromFile(MetadataFixturePath("office_plain.docx")), EZipError);
  EXPECT_EQ(reader->Values.Count(), 0u);
}

TEST(OfficeMetaTest, OOXmlParts) {
  struct Case {
    const char* name;
    TEntries entries;
    std::map<std::string, std::string> expect;
  };
  const char* app =
      R"(<Properties><Pages>3</Pages><Template/><Company>Acme</Company><Pages>9</Pages></Properties>)";
  const char* custom =
      R"(<Properties xmlns:vt="v"><property name="Project Code"><vt:lpwstr>X1</vt:lpwstr></property>)"
      R"(<property pid="3"><vt:lpwstr>unnamed</vt:lpwstr></property>)"
      R"(<property name="Two"><vt:i4>1</vt:i4><vt:lpwstr>last</vt:lpwstr></property>)"
      R"(<property name="bare_name">plain</property><property name="Empty"/></Properties>)";
  const Case cases[] = {
      {"core",
       {{"docProps/core.xml", kCore}},
       {{"Title", "Report"}, {"Creator", "Ann"}, {"Modified", "2024-05-01T10:00:00Z"}}},
      // Empty elements store nothing; the first of a repeated element wins.
      {"app", {{"docProps/app.xml", app}}, {{"Pages", "3"}, {"Company", "Acme"}, {"Template", ""}}},
      // Names as written; the last child node's text; elements without a
      // name attribute are passed over.
      {"custom",
       {{"docProps/custom.xml", custom}},
       {{"Project Code", "X1"}, {"Two", "last"}, {"bare_name", "plain"}, {"BareName", ""}, {"Empty", ""}}},
      // Custom properties under the core part's name are walked as plain
      // properties; names are compared byte for byte.
      {"names",
       {{"docProps/Core.xml", kCore}, {"docprops/app.xml", app}, {"docProps/core.xml", custom}},
       {{"Title", ""}, {"Pages", ""}, {"Property", "X1"}, {"Project Code", ""}}},
      // The first part in archive order answers first.
      {"order",
       {{"docProps/app.xml", "<P><Title>From app</Title></P>"}, {"docProps/core.xml", kCore}},
       {{"Title", "From app"}, {"Creator", "Ann"}}},
      {"no parts", {{"word/document.xml", "<w:document/>"}}, {{"Title", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOOXmlMeta reader;
    TMemoryStream stream(MakeZip(c.entries));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
  }
}

TEST(OfficeMetaTest, ArchiveWithoutEntriesStoresNothing) {
  // The end-of-central-directory record alone.
  TMemoryStream stream(std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  TOOXmlMeta reader;
  EXPECT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_EQ(reader.Values.Count(), 0u);
}

TEST(OfficeMetaTest, OdfMeta) {
  struct Case {
    const char* name;
    std::string meta;
    std::map<std::string, std::string> expect;
  };
  const Case cases[] = {
      {"statistics",
       R"(<office:document-meta><office:meta><meta:document-statistic meta:page-count="2" meta:word-count="350")"
       R"( meta:object-count=""/></office:meta></office:document-meta>)",
       {{"PageCount", "2"}, {"WordCount", "350"}, {"ObjectCount", ""}, {"DocumentStatistic", ""}}},
      {"first keyword and user field",
       R"(<office:document-meta><office:meta><meta:keyword>one</meta:keyword><meta:keyword>two</meta:keyword>)"
       R"(<meta:user-defined meta:name="A">x</meta:user-defined><meta:user-defined meta:name="B">y</meta:user-defined>)"
       R"(<meta:editing-cycles>4</meta:editing-cycles></office:meta></office:document-meta>)",
       {{"Keyword", "one"}, {"UserDefined", "x"}, {"EditingCycles", "4"}, {"A", ""}}},
      // Every top-level element's children are walked, whatever their names.
      {"other layout", "<!-- c --><root><group><dc:title>T</dc:title></group></root>", {{"Title", "T"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOdfMeta reader;
    TMemoryStream stream(
        MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"meta.xml", c.meta}}));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
  }
}

// Broken packages end the read with an error; the values of parts read
// before stay.
TEST(OfficeMetaTest, MalformedPackages) {
  const std::string good =
      MakeZip({{"docProps/core.xml", kCore}, {"docProps/app.xml", "<P><Pages>3</Pages></P>"}});
  struct Case {
    const char* name;
    std::string bytes;
    bool xmlError;
    std::map<std::string, std::string> expect;
  };
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  const Case cases[] = {
      {"empty file", "", false, {{"Title", ""}}},
      {"truncated", good.substr(0, good.size() / 2), false, {{"Title", ""}}},
      {"end record only", good.substr(good.size() - 22), false, {{"Title", ""}}},
      {"broken xml after core",
       MakeZip({{"docProps/core.xml", kCore}, {"docProps/app.xml", "<P><Pages>3</Pages>"}}),
       true,
       {{"Title", "Report"}, {"Pages", ""}}},
      {"100,000 open elements",
       MakeZip({{"docProps/core.xml", kCore}, {"docProps/app.xml", deep}}),
       true,
       {{"Title", "Report"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOOXmlMeta reader;
    TMemoryStream stream(c.bytes);
    testing::AllocationProbe probe;
    if (c.xmlError)
      EXPECT_THROW(reader.LoadFromStream(stream), EXmlParseError);
    else
      EXPECT_THROW(reader.LoadFromStream(stream), EZipError);
    EXPECT_LT(probe.Largest(), 4 * testing::kOneMiB);
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
  }
}

// The second entry's size in its local header and central directory record
// set to claim.
std::string WithSecondEntrySize(std::string zip, std::uint32_t claim) {
  const auto patch = [&](const std::string& signature, std::size_t field) {
    const std::size_t first = zip.find(signature);
    const std::size_t second = zip.find(signature, first + 1);
    EXPECT_NE(second, std::string::npos);
    for (int i = 0; i < 4; ++i) zip[second + field + i] = static_cast<char>((claim >> (8 * i)) & 0xFF);
  };
  patch(std::string("PK\x03\x04", 4), 22);
  patch(std::string("PK\x01\x02", 4), 24);
  return zip;
}

// An entry of 100 MB of zeros, deflated to about 100 KB: the read ends with
// the error, the earlier part's values kept, and the bytes never held in
// memory, whether the entry states its size or claims 100 bytes.
TEST(OfficeMetaTest, ZipBombEndsTheRead) {
  const std::string zeros(std::size_t{100} << 20, '\0');
  const std::string honest = MakeZip({{"docProps/core.xml", kCore}, {"docProps/app.xml", zeros}});
  ASSERT_LT(honest.size(), std::size_t{1} << 20);
  for (const std::string& bytes : {honest, WithSecondEntrySize(honest, 100)}) {
    TOOXmlMeta reader;
    TMemoryStream stream(bytes);
    testing::AllocationProbe probe;
    EXPECT_THROW(reader.LoadFromStream(stream), EZipError);
    EXPECT_LT(probe.Largest(), testing::kOneMiB);
    EXPECT_EQ(reader.GetValue("Title"), "Report");
  }
}

}  // namespace
}  // namespace brix
