// Tag-name tables and value texts of TIFF/EXIF, GPS and Nikon directories.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "metadata/ExifTagNames.h"

namespace brix {
namespace {

// Pins the tag-name and value-text tables and the look-ups over them. The tables are first walked
// as plain data for row counts, duplicates and order, then the look-up functions are compared with
// those rows and with hand-picked tags. An unknown tag or value must give an empty string, not an
// error. The last test ties the two kinds of table together: a tag with value texts must also have
// a name in the main table.
struct TableShape {
  const char* name;
  std::span<const TTagNameRow> rows;
  std::size_t count;
};

TEST(ExifTagNamesTest, TablesHaveTheirRowsWithoutDuplicates) {
  for (const TableShape& t : {TableShape{"main", MainTagTable(), 104}, TableShape{"gps", GpsTagTable(), 32},
                              TableShape{"nikon", NikonTagTable(), 30}}) {
    SCOPED_TRACE(t.name);
    // The counts are pinned, so adding or removing a table row means changing the number passed in
    // above.
    EXPECT_EQ(t.rows.size(), t.count);
    // The sets start empty for each table because uniqueness holds within one table, not across
    // them: "WhiteBalance", for example, names a row both in the main table and in the Nikon one.
    std::set<std::uint16_t> tags;
    std::set<std::string_view> names;
    for (const TTagNameRow& row : t.rows) {
      EXPECT_TRUE(tags.insert(row.Tag).second) << "duplicate tag " << row.Tag;
      EXPECT_TRUE(names.insert(row.Name).second) << "duplicate name " << row.Name;
      EXPECT_FALSE(row.Name.empty());
    }
  }
}

TEST(ExifTagNamesTest, NikonRowsAscend) {
  const auto rows = NikonTagTable();
  // Strict less-than rules out equal neighbours as well as a wrong order. Starting at 1 keeps i -
  // 1 from wrapping below zero and lets an empty table pass.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].Tag, rows[i].Tag);
}

TEST(ExifTagNamesTest, LookUps) {
  struct Case {
    std::uint16_t tag;
    // Selects the table to search, so one number can mean different things: tag 2 is GPSLatitude
    // in the GPS table and has no name in the main one.
    std::uint8_t kind;
    std::string_view name;
  };
  const Case cases[] = {
      {0x9286, kTagTableMain, "UserComment"},
      {0x0100, kTagTableMain, "ImageWidth"},
      {0xA462, kTagTableMain, "SourceExposureTimesOfCompositeImage"},
      {0x8834, kTagTableMain, "ISOSpeedLatitudeyyy"},
      {0x9999, kTagTableMain, ""},
      // Pointer tags have no name, so they store no value.
      {700, kTagTableMain, ""},
      {0x83BB, kTagTableMain, ""},
      {0x8769, kTagTableMain, ""},
      {0x8825, kTagTableMain, ""},
      {0x927C, kTagTableMain, ""},
      {0, kTagTableGps, "GPSVersionID"},
      {2, kTagTableGps, "GPSLatitude"},
      {31, kTagTableGps, "GPSHPositioningError"},
      {32, kTagTableGps, ""},
      {0xFFFF, kTagTableGps, ""},
      {0x0005, kTagTableNikon, "WhiteBalance"},
      {0x00B3, kTagTableNikon, "ToningEffect"},
      {0x0037, kTagTableNikon, "MechanicalShutterCount"},
      {0x0001, kTagTableNikon, ""},
      // Any other kind is the main table.
      {0x010F, 7, "Make"},
      {0x0002, kTagTableMain, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tag " << c.tag << " kind " << int(c.kind));
    EXPECT_EQ(TagName(c.tag, c.kind), c.name);
  }
  // Every row of every table is found by its tag.
  for (const TTagNameRow& row : MainTagTable()) EXPECT_EQ(MainTagName(row.Tag), row.Name);
  for (const TTagNameRow& row : NikonTagTable()) EXPECT_EQ(NikonTagName(row.Tag), row.Name);
  for (const TValueTextTable& table : ValueTextTables()) EXPECT_TRUE(HasValueTexts(table.Tag)) << table.Tag;
  EXPECT_EQ(MainTagName(0x010F), "Make");
  EXPECT_EQ(GpsTagName(1), "GPSLatitudeRef");
  EXPECT_EQ(NikonTagName(0x00AA), "Saturation");
}

TEST(ExifTagNamesTest, ValueTexts) {
  struct Case {
    std::uint16_t tag;
    std::uint32_t value;
    std::string_view text;
  };
  // A value is matched as a whole number. For 0x9209 the value 95 has its own combined text, while
  // 2 has none and gives an empty string.
  const Case cases[] = {
      {0x9207, 255, "Other"},
      {0x9207, 7, ""},
      {0xA001, 65535, "Uncalibrated"},
      {0xA001, 0xFFFD, "Wide Gamut RGB"},
      {0x0112, 6, "Rotate 90 CW"},
      {0x0112, 9, ""},
      {0x0112, 0, ""},
      {0x0103, 6, "JPEG"},
      {0x0128, 2, "inches"},
      {0xA210, 3, "cm"},
      {0x9209, 95, "Auto, Fired, Red-eye reduction, Return detected"},
      {0x9209, 2, ""},
      {0x9208, 24, "ISO Studio Tungsten"},
      {0xA300, 3, "Digital Camera"},
      {0xA408, 2, "High"},
      {0xA409, 1, "Low"},
      {0xA40A, 0, "Normal"},
      {0xA460, 3, "Composite image captured when shooting"},
      {0x8830, 7, "Standard Output Sensitivity, Recommended Exposure Index and ISO Speed"},
      // A tag without texts.
      {0x010F, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tag " << c.tag << " value " << c.value);
    EXPECT_EQ(ValueText(c.tag, c.value), c.text);
  }
  // ValueText returns an empty string both for a tag without texts and for an unlisted value such
  // as orientation 9. HasValueTexts tells the two cases apart.
  EXPECT_TRUE(HasValueTexts(0x0112));
  EXPECT_FALSE(HasValueTexts(0x010F));
}

TEST(ExifTagNamesTest, ValueTextTablesBelongToNamedMainTags) {
  std::set<std::uint16_t> tags;
  for (const TValueTextTable& table : ValueTextTables()) {
    SCOPED_TRACE(table.Tag);
    EXPECT_TRUE(tags.insert(table.Tag).second);
    EXPECT_FALSE(MainTagName(table.Tag).empty());
    std::set<std::uint32_t> values;
    // Values must be unique inside one tag's table, since a second row would make the text
    // ambiguous. Different tags may reuse a number, hence the new set per table.
    for (const TValueTextRow& row : table.Texts) EXPECT_TRUE(values.insert(row.Value).second);
  }
  EXPECT_EQ(tags.size(), 20u);
}

}  // namespace
}  // namespace brix
