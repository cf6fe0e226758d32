// TIFF, Panasonic and Olympus raw files read through their readers from the
// fixtures (tests/fixtures/make-fixtures.sh), and the header magic each one
// accepts.
#include <gtest/gtest.h>

#include <string>

#include "metadata/Exif.h"
#include "metadata/Iptc.h"
#include "metadata/MetaFileFactory.h"
#include "metadata/TiffMeta.h"
#include "metadata/Xmp.h"
#include "support/MetadataFixtures.h"
#include "support/TiffBuilder.h"

namespace brix {
namespace {

using testing::MetadataFixturePath;

// Reads TIFF, Panasonic and Olympus raw blocks through file readers that store no values
// themselves but pass the block to a TExif child. Values are then asked of the outer reader, whose
// lookup goes down through the child to the IPTC and XMP readers nested in it. Tables name the
// reader by a letter, which MakeReader turns into an object: 'r' and 'o' give the raw readers,
// other letters the plain TIFF one. A block whose header magic the chosen reader does not accept
// gives empty values, not an exception.
std::unique_ptr<TTiffMeta> MakeReader(char kind) {
  switch (kind) {
    case 'r': return std::make_unique<TRW2Meta>();
    case 'o': return std::make_unique<TOrfMeta>();
    default: return std::make_unique<TTiffMeta>();
  }
}

TEST(TiffMetaTest, FixturesThroughTheirReaders) {
  struct Case {
    const char* file;
    char reader;
  };
  // The four fixtures hold the same metadata in different containers, so one set of expectations
  // serves them all.
  const Case cases[] = {{"t_ii.tif", 't'}, {"t_mm.tif", 't'}, {"t.rw2", 'r'}, {"t.orf", 'o'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ResetMetaKeyCatalogForTesting();
    auto reader = MakeReader(c.reader);
    TFileStream stream(MetadataFixturePath(c.file));
    ASSERT_NO_THROW(reader->LoadFromStream(stream));

    EXPECT_EQ(reader->Values.Count(), 0u) << "the file reader stores nothing itself";
    const TExif* exif = reader->Children.FindByClass<TExif>();
    ASSERT_NE(exif, nullptr);
    EXPECT_EQ(exif->Priority, 4);
    // The reader hands its own magic to the child, and that is how a raw header gets past the TIFF
    // parser.
    EXPECT_EQ(exif->AcceptedMagic, reader->TiffMagic());

    // Lookup ignores case: "make" here and "Make" in later tests name the same value.
    EXPECT_EQ(reader->GetValue("make"), "Brix Camera Works");
    EXPECT_EQ(reader->GetValue("Model"), "BX-1");
    EXPECT_EQ(reader->GetValue("ImageWidth"), "4");
    EXPECT_EQ(reader->GetValue("Compression"), "uncompressed");
    EXPECT_EQ(reader->GetValue("Orientation"), "Horizontal (normal)");
    EXPECT_EQ(reader->GetValue("DateTimeOriginal"), "2021:07:04 13:45:10");
    EXPECT_EQ(reader->GetValue("ExposureTime"), "0.004");
    EXPECT_EQ(reader->GetValue("FNumber"), "2.8");
    EXPECT_EQ(reader->GetValue("ExifVersion"), "0232");
    EXPECT_EQ(reader->GetValue("ColorSpace"), "Uncalibrated");
    EXPECT_EQ(reader->GetValue("GPSLatitude"), "48 deg 51' 29.52\" N");
    EXPECT_EQ(reader->GetValue("GPSLongitude"), "2 deg 17' 40.2\" E");
    // IPTC stored as LONGs: both keywords and the city survive.
    EXPECT_EQ(reader->GetValue("Keywords"), "one, two");
    EXPECT_EQ(reader->GetValue("City"), "Paris");
    EXPECT_EQ(reader->GetValue("ApplicationRecordVersion"), "4");
    // IPTC and XMP hang under the EXIF child, not under the reader, so they are searched for in
    // exif->Children.
    EXPECT_NE(exif->Children.FindByClass<TIptc>(), nullptr);
    const TXmp* xmp = exif->Children.FindByClass<TXmp>();
    ASSERT_NE(xmp, nullptr);
    EXPECT_EQ(xmp->GetValue("title"), "Tower at noon");
    // The same title again, now found from the top, two levels above the reader that holds it.
    EXPECT_EQ(reader->GetValue("title"), "Tower at noon");
  }
}

// The registry picks the reader by the extension alone: the same raw bytes
// read as Panasonic raw under .rw2 and as nothing under .tif.
TEST(TiffMetaTest, FixturesThroughTheRegistry) {
  struct Case {
    const char* file;    // fixture whose bytes are read
    const char* nameAs;  // the name the registry is asked about
    const char* make;    // expected
  };
  // Directory and letter case of the name play no part. The last two rows give raw bytes to a
  // reader chosen by the wrong extension, which yields an empty make.
  const Case cases[] = {
      {"t_ii.tif", "a/t_ii.TIF", "Brix Camera Works"},
      {"t_mm.tif", "t_mm.tiff", "Brix Camera Works"},
      {"t_ii.tif", "x.dng", "Brix Camera Works"},
      {"t.rw2", "t.rw2", "Brix Camera Works"},
      {"t.rw2", "t.RWL", "Brix Camera Works"},
      {"t.orf", "t.orf", "Brix Camera Works"},
      {"t.rw2", "raw.tif", ""},
      {"t.orf", "raw.rw2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameAs);
    std::unique_ptr<TMetaData> reader = TMetaFileFactory::CreateForFile(c.nameAs);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Kinds, 4);
    // Opens the fixture, not the name given to the registry, so "x.dng" need not exist on disk.
    TFileStream stream(MetadataFixturePath(c.file));
    reader->LoadFromStream(stream);
    EXPECT_EQ(reader->GetValue("make"), c.make);
  }
}

TEST(TiffMetaTest, EachReaderAcceptsItsMagic) {
  struct Case {
    std::uint16_t magic;
    char reader;
    bool reads;
  };
  // All three readers accept the standard 42; 0x55 is accepted by the Panasonic reader alone and
  // 0x4F52 by the Olympus reader alone.
  const Case cases[] = {
      {42, 't', true},    {42, 'r', true},      {42, 'o', true},      {0x55, 't', false},  {0x55, 'r', true},
      {0x55, 'o', false}, {0x4F52, 't', false}, {0x4F52, 'r', false}, {0x4F52, 'o', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "magic " << c.magic << " reader " << c.reader);
    testing::TiffBuilder t(false, c.magic);
    // 0x010F is the TIFF tag for Make, the one entry needed to tell a parsed block from a refused
    // one.
    t.Ascii(t.AddIfd(), 0x010F, "Panasonic");
    TMemoryStream stream(t.Build());
    auto reader = MakeReader(c.reader);
    EXPECT_NO_THROW(reader->LoadFromStream(stream));
    EXPECT_EQ(reader->GetValue("Make"), c.reads ? "Panasonic" : "");
  }
}

TEST(TiffMetaTest, RawFixturesThroughAnotherReaderGiveNothing) {
  struct Case {
    const char* file;
    char reader;
  };
  // These fixtures do give a make through their own readers, so the empty result comes from the
  // refused magic and not from missing data.
  for (const Case& c : {Case{"t.rw2", 't'}, Case{"t.rw2", 'o'}, Case{"t.orf", 't'}, Case{"t.orf", 'r'}}) {
    SCOPED_TRACE(::testing::Message() << c.file << " reader " << c.reader);
    auto reader = MakeReader(c.reader);
    TFileStream stream(MetadataFixturePath(c.file));
    EXPECT_NO_THROW(reader->LoadFromStream(stream));
    EXPECT_EQ(reader->GetValue("Make"), "");
  }
}

TEST(TiffMetaTest, OrfHeaderIsIIRO) {
  testing::TiffBuilder t(false, 0x4F52);
  t.Ascii(t.AddIfd(), 0x010F, "OLYMPUS");
  const std::string block = t.Build();
  // A little-endian block starts with "II", and 0x4F52 stored low byte first is 0x52, 0x4F, which
  // reads "RO".
  EXPECT_EQ(block.substr(0, 4), "IIRO");
}

TEST(TiffMetaTest, KindsReachTheExifChild) {
  TTiffMeta reader;
  // Must precede the load, since the child that takes over the kinds is created while loading.
  reader.SetKinds(4);
  TFileStream stream(MetadataFixturePath("t_ii.tif"));
  reader.LoadFromStream(stream);
  ASSERT_NE(reader.Children.FindByClass<TExif>(), nullptr);
  EXPECT_EQ(reader.Children.FindByClass<TExif>()->Kinds, 4);
}

}  // namespace
}  // namespace brix
