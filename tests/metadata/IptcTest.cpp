// The IPTC-IIM walker over datasets built in the test: names, numbers,
// reformatted dates and times, repeats, and blocks that end early.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "metadata/Iptc.h"
#include "support/ByteWriter.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

// The size field has 16 bits, so data over 65,535 bytes would be written whole under a size that
// has wrapped.
std::string DataSet(std::uint8_t record, std::uint8_t dataset, std::string_view data) {
  return ByteWriter()
      .u8(0x1C)
      .u8(record)
      .u8(dataset)
      .be16(static_cast<std::uint16_t>(data.size()))
      .bytes(data)
      .str();
}

// A dataset header whose size field is given as is.
std::string Header(std::uint8_t record, std::uint8_t dataset, std::uint16_t size) {
  // Lets a case claim a size that its data does not have, which DataSet cannot do.
  return ByteWriter().u8(0x1C).u8(record).u8(dataset).be16(size).str();
}

struct IptcCase {
  const char* name;
  std::string block;
  // Expected GetValue per key; "" means no value.
  std::map<std::string, std::string> expect;
  // Set when the load must end in a stream read error; expect is still checked afterwards.
  bool throws = false;
};

TEST(IptcTest, Blocks) {
  // Serves as a marker. Placed last, it shows that the walk got past what came before; placed
  // first, that an early end keeps values already stored.
  const std::string title = DataSet(2, 5, "Title");
  // Reformatting depends on length: "134510+0200" has 11 characters and becomes 13:45:10+02:00,
  // while "134510" stays. Numbers take only the bytes they need, so 00 02 09 09 gives 2. In 0x8004
  // the top bit marks an extended size, which ends the walk. A text cut by the end keeps what is
  // there, but a cut 16-bit number raises, since half of one has no value. Non-ASCII text is
  // replaced byte by byte, so the two bytes of one accented letter give two question marks.
  const IptcCase cases[] = {
      {"repeated keywords join in place",
       DataSet(2, 25, "one") + DataSet(2, 25, "two") + DataSet(2, 25, "three"),
       {{"Keywords", "one, two, three"}}},
      {"dates and times reformatted",
       DataSet(2, 55, "20210704") + DataSet(2, 60, "134510+0200") + DataSet(2, 30, "19991231") +
           DataSet(2, 63, "235959-0530"),
       {{"DateCreated", "2021-07-04"},
        {"TimeCreated", "13:45:10+02:00"},
        {"ReleaseDate", "1999-12-31"},
        {"DigitalCreationTime", "23:59:59-05:30"}}},
      {"dates and times of other lengths stay",
       DataSet(2, 55, "2021") + DataSet(2, 60, "134510"),
       {{"DateCreated", "2021"}, {"TimeCreated", "134510"}}},
      {"record version as a 16-bit number", DataSet(2, 0, "\x00\x04"s), {{"ApplicationRecordVersion", "4"}}},
      {"record 3 numbers and bytes",
       DataSet(3, 20, "\x01\x00"s) + DataSet(3, 55, "\x07"s) + DataSet(3, 0, "\x00\x02\x09\x09"s) +
           DataSet(3, 64, "\x05\x06"s),
       {{"ImageWidth", "256"},
        {"SupplementalType", "7"},
        {"NewsPhotoVersion", "2"},
        {"InterchangeColorSpace", "5"}}},
      {"nameless datasets are skipped",
       DataSet(1, 90, "\x1B%G"s) + DataSet(2, 199, "x") + DataSet(9, 5, "y") + title,
       {{"ObjectName", "Title"}}},
      {"record 1 names", DataSet(1, 240, "FS"), {{"FotoStation", "FS"}}},
      {"object cycle and orientation texts",
       DataSet(2, 75, "a") + DataSet(2, 131, "L"),
       {{"ObjectCycle", "morning"}, {"ImageOrientation", "Landscape"}}},
      {"other object cycle and orientation values stay",
       DataSet(2, 75, "x") + DataSet(2, 131, "l"),
       {{"ObjectCycle", "x"}, {"ImageOrientation", "l"}}},
      {"300-byte caption stores nothing, the next dataset is read",
       DataSet(2, 120, std::string(300, 'c')) + title,
       {{"Caption-Abstract", ""}, {"ObjectName", "Title"}}},
      {"255-byte caption is read",
       DataSet(2, 120, std::string(255, 'c')),
       {{"Caption-Abstract", std::string(255, 'c')}}},
      {"Photoshop resource header in front",
       "8BIM\x04\x04\0\0\0\0\0\x0B"s + title,
       {{"ObjectName", "Title"}}},
      {"bytes above 127 become ?", DataSet(2, 120, "Caf\xC3\xA9"), {{"Caption-Abstract", "Caf??"}}},
      {"zero bytes stay inside a value", DataSet(2, 5, "a\0b"s), {{"ObjectName", "a\0b"s}}},
      {"two trailing bytes end the walk", title + "\x1C\x02"s, {{"ObjectName", "Title"}}},
      {"a byte other than the marker ends the walk",
       title + "\x1D\x02\x19\x00\x03one"s + DataSet(2, 90, "Paris"),
       {{"ObjectName", "Title"}, {"City", ""}}},
      {"extended dataset ends the walk, earlier values stay",
       title + Header(2, 120, 0x8004) + "\x00\x00\x01\x00"s + DataSet(2, 90, "Paris"),
       {{"ObjectName", "Title"}, {"City", ""}, {"Caption-Abstract", ""}}},
      {"text shorter than its size keeps the bytes there",
       title + Header(2, 90, 40) + "Paris"s,
       {{"ObjectName", "Title"}, {"City", "Paris"}}},
      {"16-bit number past the end", title + Header(3, 20, 2) + "\x01"s, {{"ObjectName", "Title"}}, true},
      {"empty text stores nothing", DataSet(2, 90, "") + DataSet(2, 90, "Paris"), {{"City", "Paris"}}},
  };
  for (const IptcCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The catalog outlives a single reader, so it is reset to keep the cases independent of their
    // order.
    ResetMetaKeyCatalogForTesting();
    TIptc iptc;
    TMemoryStream stream(c.block);
    if (c.throws) {
      EXPECT_THROW(iptc.LoadFromStream(stream), EStreamReadError);
    } else {
      EXPECT_NO_THROW(iptc.LoadFromStream(stream));
    }
    // Runs after a throw as well. In the case of the cut number, the title read before it must
    // still be there.
    for (const auto& [key, value] : c.expect) EXPECT_EQ(iptc.GetValue(key), value) << key;
  }
}

TEST(IptcTest, DataSetNames) {
  // The name depends on record and dataset together. A pair without a row gives an empty name, and
  // such datasets are the ones the walk skips in the test above, as with 1:90.
  EXPECT_EQ(DataSetName(2, 25), "Keywords");
  EXPECT_EQ(DataSetName(2, 232), "ExifCameraInfo");
  EXPECT_EQ(DataSetName(3, 145), "GammaCompensatedValue");
  EXPECT_EQ(DataSetName(1, 1), "Envelope");
  EXPECT_EQ(DataSetName(1, 90), "");
  EXPECT_EQ(DataSetName(2, 1), "");
  EXPECT_EQ(DataSetName(4, 0), "");
  int record2 = 0, record3 = 0;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int d = 0; d < 256; ++d) {
    // The negated empty() is a bool and adds 1 for a dataset that has a name.
    record2 += !DataSetName(2, static_cast<std::uint8_t>(d)).empty();
    record3 += !DataSetName(3, static_cast<std::uint8_t>(d)).empty();
  }
  // Together with the spot checks, the totals show a row lost or added anywhere in records 2 and
  // 3.
  EXPECT_EQ(record2, 65);
  EXPECT_EQ(record3, 20);
}

}  // namespace
}  // namespace brix
