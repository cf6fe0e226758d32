// The font reader: the fontforge fixtures through the registry, then fonts
// built here: the three outline versions, name records by platform and
// encoding, field names by name id, the table walk, and malformed tables
// that end keeping the names read before the fault, allocating little.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "metadata/FieldText.h"
#include "metadata/Stream.h"
#include "metadata/readers/OtfMeta.h"
#include "support/ByteWriter.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using namespace std::string_literals;
using testing::ByteWriter;

// The length is given because the text starts with a zero byte: built from the pointer alone, the
// string would end there and be empty.
const std::string kTrueType("\0\1\0\0", 4);

// One record for NameTable to write. Bytes holds the text already encoded for its platform and
// encoding; its length and offset are worked out while the table is built, so a test that needs a
// wrong offset patches the finished table.
struct NameRecord {
  std::uint16_t Platform;
  std::uint16_t Encoding;
  std::uint16_t Language;
  std::uint16_t NameId;
  std::string Bytes;
};

// Puts a zero high byte before each character, so "Bold" becomes 8 bytes. Meant for ASCII input
// only.
std::string Utf16BE(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}
// Platform 3 with encoding 1 is Windows Unicode, hence the UTF-16BE bytes. The default language
// 0x409 is US English; the language test passes 0x407 as well, to get two records with one name
// id.
NameRecord Windows(std::uint16_t nameId, std::string_view text, std::uint16_t language = 0x409) {
  return {3, 1, language, nameId, Utf16BE(text)};
}
// Macintosh text is stored one byte per character, so the bytes go in unchanged and may lie above
// 0x7F, such as 0xE9.
NameRecord Mac(std::uint16_t nameId, std::string_view text) { return {1, 0, 0, nameId, std::string(text)}; }

// A "name" table: format 0, the records, then their strings in order.
std::string NameTable(const std::vector<NameRecord>& records) {
  ByteWriter w;
  // The third value is where the strings start, counted from the start of the table: 6 header
  // bytes and 12 for each record. With the three records of kSansBold it is 42.
  w.be16(0)
      .be16(static_cast<std::uint16_t>(records.size()))
      .be16(static_cast<std::uint16_t>(6 + 12 * records.size()));
  std::string storage;
  for (const NameRecord& r : records) {
    w.be16(r.Platform).be16(r.Encoding).be16(r.Language).be16(r.NameId);
    // A string's offset counts from the start of the storage, so the storage size is the right
    // value only until this text is appended. For kSansBold the offsets are 0, 8 and 16.
    w.be16(static_cast<std::uint16_t>(r.Bytes.size())).be16(static_cast<std::uint16_t>(storage.size()));
    storage += r.Bytes;
  }
  return w.bytes(storage).str();
}

// A font: the offset table, the table records, then the tables in order.
// A length given for a table replaces its true length in the record.
struct Table {
  std::string Tag;
  std::string Data;
  // Changes only what the record claims. Data is still written whole, so a length of 0 can be
  // given to a table that is really there.
  std::optional<std::uint32_t> Length = std::nullopt;
  // Changes only the claimed position, counted from the start of the file. The default offsets of
  // later tables still follow the data really written.
  std::optional<std::uint32_t> Offset = std::nullopt;
};
std::string Font(const std::vector<Table>& tables, std::string_view version = kTrueType) {
  ByteWriter w;
  w.bytes(version).be16(static_cast<std::uint16_t>(tables.size())).pad(6);
  // Table data starts after the 12-byte offset table and 16 bytes for each record: at 28 with one
  // table, at 188 with eleven.
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  std::string data;
  for (const Table& t : tables) {
    // The zero fills the checksum field. The offset must be computed before this table's data is
    // appended. Tables are not aligned: in the font with eleven tables the three bytes of "CFF "
    // start at 188, so "OS/2" starts at 191.
    w.fourcc(t.Tag).be32(0).be32(t.Offset.value_or(offset + static_cast<std::uint32_t>(data.size())));
    w.be32(t.Length.value_or(static_cast<std::uint32_t>(t.Data.size())));
    data += t.Data;
  }
  return w.bytes(data).str();
}

const std::vector<NameRecord> kSansBold = {Windows(1, "Sans"), Windows(2, "Bold"), Windows(4, "Sans Bold")};

TEST(OtfMetaTest, Fixtures) {
  const std::map<std::string, std::string> expect = {
      {"FontFamily", "Brix Sans"},
      {"FontSubfamily", "Bold"},
      {"FontName", "Brix Sans Bold"},
      {"Copyright", "Copyright 2024 Brix"},
      {"PostScriptFontName", "BrixSans-Bold"},
      {"FontSubfamilyID", "Brix Sans Bold 1"},
      {"Designer", "Ann"},
      {"NameTableVersion", "Version 001.000"},
  };
  for (const char* file : {"font_brix_sans.ttf", "font_brix_sans.otf"}) {
    SCOPED_TRACE(file);
    // The name is passed twice, as the fixture to read and as the file name that selects the
    // reader class. The empty list means that no children are expected.
    testing::ExpectFixtureRead({file, file, typeid(TOtfMeta), expect, std::vector<std::int32_t>{}});
  }
}

TEST(OtfMetaTest, NameIdFields) {
  const std::pair<std::uint16_t, const char*> cases[] = {
      {0, "Copyright"},
      {1, "FontFamily"},
      {2, "FontSubfamily"},
      {3, "FontSubfamilyID"},
      {4, "FontName"},
      {5, "NameTableVersion"},
      {6, "PostScriptFontName"},
      {7, "Trademark"},
      {8, "Manufacturer"},
      {9, "Designer"},
      {10, "Description"},
      {11, "VendorURL"},
      {12, "DesignerURL"},
      {13, "License"},
      {14, "LicenseInfoURL"},
      {15, ""},
      {16, "PreferredFamily"},
      {17, "PreferredSubfamily"},
      {18, "CompatibleFontName"},
      {19, "SampleText"},
      {20, "PostScriptFontName"},
      {21, "WWSFamilyName"},
      {22, "WWSSubfamilyName"},
      {23, ""},
      {25, ""},
      {256, ""},
      {0xFFFF, ""},
  };
  // An id without a field gives an empty text, and the Names test shows that records with such
  // ids, 15 and 25, store nothing. The id is printed because all cases share this one assertion.
  for (const auto& [id, field] : cases) EXPECT_EQ(TOtfMeta::GetNameIdField(id), field) << id;
}

TEST(OtfMetaTest, Names) {
  struct Case {
    const char* name;
    std::string font;
    // An empty text here means that the field must not have been stored.
    std::map<std::string, std::string> expect;
  };
  // The cut table keeps 42 bytes: 6 of header, 24 for two records, 8 for "Bold" and 4 of the 8 for
  // "Sans", which leaves "Sa". In the ANSI case the single byte E9 must come out as the UTF-8 pair
  // C3 A9.
  const Case cases[] = {
      {"Windows names",
       Font({{"name", NameTable(kSansBold)}}),
       {{"FontFamily", "Sans"}, {"FontSubfamily", "Bold"}, {"FontName", "Sans Bold"}}},
      {"a Macintosh name first wins",
       Font({{"name", NameTable({Mac(1, "Sans Mac"), Windows(1, "Sans")})}}),
       {{"FontFamily", "Sans Mac"}}},
      // Macintosh text goes through the ANSI converter.
      {"Macintosh text as ANSI",
       Font({{"name", NameTable({Mac(9, "Jos\xE9")})}}),
       {{"Designer", "Jos\xC3\xA9"}}},
      {"Unicode platform names",
       Font({{"name", NameTable({{0, 3, 0, 1, Utf16BE("Uni")}})}}),
       {{"FontFamily", "Uni"}}},
      {"Windows symbol encoding as ANSI",
       Font({{"name", NameTable({{3, 0, 0x409, 1, "Sym"}, Windows(2, "Bold")})}}),
       {{"FontFamily", "Sym"}, {"FontSubfamily", "Bold"}}},
      {"the lowest language first",
       Font({{"name", NameTable({Windows(1, "Eins", 0x407), Windows(1, "One", 0x409)})}}),
       {{"FontFamily", "Eins"}}},
      {"ids 15 and 25 store nothing",
       Font({{"name", NameTable({Windows(15, "x"), Windows(25, "y"), Windows(4, "Full")})}}),
       {{"FontName", "Full"}}},
      {"ids 6 and 20 share a field; the first wins",
       Font({{"name", NameTable({Windows(20, "Cid-Name"), Windows(6, "PS-Name")})}}),
       {{"PostScriptFontName", "Cid-Name"}}},
      {"trailing blanks trimmed, empty names not stored",
       Font({{"name", NameTable({Windows(1, "Sans  "), Windows(2, ""), Windows(2, "Bold")})}}),
       {{"FontFamily", "Sans"}, {"FontSubfamily", "Bold"}}},
      {"CFF outlines", Font({{"name", NameTable(kSansBold)}}, "OTTO"), {{"FontFamily", "Sans"}}},
      {"Apple TrueType", Font({{"name", NameTable(kSansBold)}}, "true"), {{"FontFamily", "Sans"}}},
      {"the name table after ten others",
       Font({{"CFF ", "cff"},
             {"OS/2", "os2"},
             {"cmap", "c"},
             {"head", "h"},
             {"hhea", "hh"},
             {"hmtx", "hm"},
             {"maxp", "m"},
             {"post", "p"},
             {"GSUB", "g"},
             {"GPOS", "gp"},
             {"name", NameTable(kSansBold)}},
            "OTTO"),
       {{"FontFamily", "Sans"}}},
      // The walk stops at "name": a second one is never read.
      {"tables after the name table are not visited",
       Font({{"name", NameTable({Windows(1, "First")})}, {"name", NameTable({Windows(2, "Second")})}}),
       {{"FontFamily", "First"}, {"FontSubfamily", ""}}},
      {"no name table", Font({{"head", "h"}, {"post", "p"}}), {{"FontFamily", ""}}},
      {"a table count of 0", Font({}) + NameTable(kSansBold), {{"FontFamily", ""}}},
      {"a name table of length 0", Font({{"name", NameTable(kSansBold), 0}}), {{"FontFamily", ""}}},
      {"a record count of 0", Font({{"name", NameTable({})}}), {{"FontFamily", ""}}},
      // A string past the table's end gives a short text, and the walk goes on.
      {"a string cut by the table's end",
       Font({{"name", NameTable({Windows(2, "Bold"), Windows(1, "Sans")}).substr(0, 6 + 24 + 8 + 4)}}),
       {{"FontSubfamily", "Bold"}, {"FontFamily", "Sa"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TOtfMeta reader;
    testing::ExpectBuiltRead(reader, {c.font, c.expect});
  }
}

TEST(OtfMetaTest, StringOffsetsBeyondTheTable) {
  // Offsets that point past the table's end give empty texts, which store
  // nothing; the records after them are still read.
  std::string table = NameTable({Windows(1, "Sans"), Windows(2, "Bold")});
  // First record's string offset (record 0 starts at 6; offset field at +10).
  table[6 + 10] = '\x7F';
  // With the byte set before it this makes the offset 0x7FFF, or 32767, while the whole table has
  // 46 bytes. The second record keeps its own offset of 8, so "Bold" can still be found.
  table[6 + 11] = '\xFF';
  TOtfMeta reader;
  TMemoryStream stream(Font({{"name", table}}));
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_EQ(reader.GetValue("FontFamily"), "");
  EXPECT_EQ(reader.GetValue("FontSubfamily"), "Bold");
}

TEST(OtfMetaTest, OtherFilesYieldNothing) {
  // The name table is a good one, so in the cases that carry it only the four version bytes can be
  // the reason that nothing is stored. "OTTo" shows that letter case counts.
  const std::string name = NameTable(kSansBold);
  const std::string cases[] = {
      "",
      "OTT",
      Font({{"name", name}}, "ttcf"),
      Font({{"name", name}}, "OTTo"),
      Font({{"name", name}}, std::string("\0\2\0\0", 4)),
      Font({{"name", name}}, "wOFF"),
  };
  for (const std::string& font : cases) {
    SCOPED_TRACE(font.substr(0, 4));
    TOtfMeta reader;
    TMemoryStream stream(font);
    EXPECT_NO_THROW(reader.LoadFromStream(stream));
    // Counts the whole list instead of asking for single fields, so a value stored under an
    // unexpected name fails too.
    EXPECT_EQ(reader.Values.Count(), 0u);
  }
}

TEST(OtfMetaTest, MalformedFontsKeepEarlierValues) {
  struct Case {
    const char* name;
    std::string font;
    std::map<std::string, std::string> expect;
  };
  const std::string name = NameTable(kSansBold);
  // Every case expects an empty FontFamily, so no family name may be stored before the error. The
  // record count 0xFFFF would need 12 * 65535 bytes of records. The cut at 30 bytes leaves the
  // 12-byte offset table, the whole "head" record and 2 bytes of the "name" record.
  const Case cases[] = {
      {"a table length past the end", Font({{"name", name, 0xFFFFFFFFu}}), {{"FontFamily", ""}}},
      {"a table offset past the end",
       Font({{"name", name, std::nullopt, 0xFFFFFF00u}}),
       {{"FontFamily", ""}}},
      {"a record count past the table's end",
       Font({{"name", ByteWriter().be16(0).be16(0xFFFF).be16(0).str() + name.substr(6)}}),
       {{"FontFamily", ""}}},
      {"a table cut in its header", Font({{"name", "\0\0\0"s}}), {{"FontFamily", ""}}},
      {"table records cut", Font({{"head", "h"}, {"name", name}}).substr(0, 30), {{"FontFamily", ""}}},
      {"the offset table cut", kTrueType + "\0"s, {{"FontFamily", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOtfMeta reader;
    // Each case must end with the stream read error and stay within the 4096-byte limit, even
    // where the file claims a table of nearly 4 GiB.
    testing::ExpectMalformedRead(reader, {c.font, testing::ReadEnd::StreamReadError(), 4096u,
                                          "nothing allocated from a size in the file", c.expect});
  }
}

}  // namespace
}  // namespace brix
