// The item's media properties: image, video, audio and document values
// taken from a reader filled in the test, the media date by the date-field
// setting, the GPS position, and the property step of ReadFileInfo.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/Config.h"
#include "common/DateTime.h"
#include "common/IntegerText.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "metadata/MetaData.h"
#include "support/AllocProbe.h"
#include "support/MetadataFixtures.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using TValues = std::vector<std::pair<std::string, std::string>>;

// A reader of a format whose header states the picture's size, such as a
// JPEG frame or a PNG IHDR chunk.
class THeaderSizeReader final : public TMetaData {
 public:
  bool StatesPictureSize() const override { return true; }
};

template <class TReader = TMetaData>
std::shared_ptr<TMetaData> ReaderWith(const TValues& values) {
  auto reader = std::make_shared<TReader>();
  for (const auto& [key, value] : values) reader->SetValue(key, value);
  return reader;
}

TDateTime Date(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  TDateTime date = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, m, d, h, n, s, 0, date));
  return date;
}

class MediaProperties : public ::testing::Test {
 protected:
  // A blank item of no kind with the reader given.
  template <class TReader = TMetaData>
  static TRenInfo ItemWith(const TValues& values) {
    TRenInfo item;
    item.SetMetadata(ReaderWith<TReader>(values));
    return item;
  }
};

TEST_F(MediaProperties, ImageValuesAndWhatIsStoredBack) {
  struct Case {
    std::string name;
    TValues values;
    std::int32_t width, height, dpi;
    TValues stored;           // read back from the reader afterwards
    bool headerSize = false;  // a reader whose header states the size
  };
  const Case cases[] = {
      {"without a size of the header (a TIFF), the EXIF size comes first",
       {{"PixelXDimension", "4000"},
        {"ImageWidth", "1000"},
        {"PixelYDimension", "3000"},
        {"ImageHeight", "750"}},
       4000,
       3000,
       72,
       {{"Width", "4000"}, {"Height", "3000"}}},
      {"a width of the reader's own comes first",
       {{"Width", "640"}, {"PixelXDimension", "4000"}, {"Height", "480"}, {"ImageHeight", "750"}},
       640,
       480,
       72,
       {{"Width", "640"}, {"Height", "480"}}},
      {"TIFF's ImageLength is its height",
       {{"ImageWidth", "4"}, {"ImageLength", "4"}},
       4,
       4,
       72,
       {{"Width", "4"}, {"Height", "4"}}},
      {"a size of 0 counts as none (a value stored under the name stays)",
       {{"PixelXDimension", "0"},
        {"ImageWidth", "32"},
        {"Height", "0"},
        {"PixelYDimension", "0"},
        {"ImageHeight", "24"}},
       32,
       24,
       72,
       {{"Width", "32"}, {"Height", "0"}}},
      {"a size that is no whole number counts as none",
       {{"PixelXDimension", "wide"},
        {"ImageWidth", "32"},
        {"PixelYDimension", "24.5"},
        {"ImageLength", "24"}},
       32,
       24,
       72,
       {{"Width", "32"}, {"Height", "24"}}},
      {"the header's size beats an EXIF size left over from before a resize",
       {{"PixelXDimension", "4608"},
        {"ImageWidth", "1280"},
        {"PixelYDimension", "3456"},
        {"ImageHeight", "960"}},
       1280,
       960,
       72,
       {{"Width", "1280"}, {"Height", "960"}},
       true},
      {"the header's size beats a width stored earlier",
       {{"Width", "640"}, {"ImageWidth", "1280"}, {"Height", "480"}, {"ImageHeight", "960"}},
       1280,
       960,
       72,
       {{"Width", "640"}, {"Height", "480"}},
       true},
      {"a header that states 0 lets the EXIF size in",
       {{"ImageWidth", "0"}, {"PixelXDimension", "4000"}, {"ImageHeight", "0"}, {"PixelYDimension", "3000"}},
       4000,
       3000,
       72,
       {{"Width", "4000"}, {"Height", "3000"}},
       true},
      {"a header that states nothing lets the EXIF size in",
       {{"PixelXDimension", "4000"}, {"PixelYDimension", "3000"}},
       4000,
       3000,
       72,
       {{"Width", "4000"}, {"Height", "3000"}},
       true},
      {"nothing: no size stored, 72 dpi", {}, 0, 0, 72, {{"Width", ""}, {"Height", ""}}},
      {"whole resolution", {{"XResolution", "300"}}, 0, 0, 300, {}},
      {"resolution that is no whole number", {{"XResolution", "300/1"}}, 0, 0, 72, {}},
      {"resolution 0", {{"XResolution", "0"}}, 0, 0, 72, {}},
      {"texts by their first key",
       {{"Artist", "Ann"},
        {"Creator", "Bob"},
        {"Copyright", "(c) Ann"},
        {"Rights", "none"},
        {"ImageDescription", "Harbour"},
        {"Title", "Boats"}},
       0,
       0,
       72,
       {{"Author", "Ann"}, {"Copyright", "(c) Ann"}, {"Subject", "Harbour"}, {"Title", "Boats"}}},
      {"texts by later keys",
       {{"Creator", "Bob"}, {"CopyrightNotice", "(c) Bob"}, {"ImageDescription", "Harbour"}},
       0,
       0,
       72,
       {{"Author", "Bob"}, {"Copyright", "(c) Bob"}, {"Subject", "Harbour"}, {"Title", "Harbour"}}},
      {"a value stored under the name already stays",
       {{"Author", "Kept"}, {"Artist", "Ann"}, {"Description", "Quay"}, {"Rights", "CC"}},
       0,
       0,
       72,
       {{"Author", "Kept"}, {"Title", "Quay"}, {"Copyright", "CC"}, {"Subject", ""}}},
      {"date taken: create date first",
       {{"DateTimeOriginal", "2021:07:04 13:45:10"},
        {"CreateDate", "2020:01:02 03:04:05"},
        {"SubSecTimeOriginal", "45"}},
       0,
       0,
       72,
       {{"DateTaken", "2020:01:02 03:04:05"}, {"DateTakenSubSecond", "45"}}},
      {"date taken: plain date/time last",
       {{"DateTime", "2019:01:01 00:00:00"}, {"CreationDate", "2018:01:01 00:00:00"}},
       0,
       0,
       72,
       {{"DateTaken", "2018:01:01 00:00:00"}, {"DateTakenSubSecond", ""}}},
  };
  for (const Case& c : cases) {
    TRenInfo item = c.headerSize ? ItemWith<THeaderSizeReader>(c.values) : ItemWith(c.values);
    item.MutableMeta().ReadImageProperties(TRenameSettings());
    EXPECT_EQ(item.MetaSoFar().Media().Width, c.width) << c.name;
    EXPECT_EQ(item.MetaSoFar().Media().Height, c.height) << c.name;
    EXPECT_EQ(item.MetaSoFar().Media().DPI, c.dpi) << c.name;
    for (const auto& [key, value] : c.stored)
      EXPECT_EQ(item.MetaSoFar().Value(key), value) << c.name << ": " << key;
  }
}

// Each "image.datefield" setting over a reader that has every date, and over
// one that has what a photo's EXIF block gives: nothing stores a digitized
// or GPS date, so those settings give no media date for such a photo.
TEST_F(MediaProperties, MediaDateOfImagesBySetting) {
  const TValues every = {
      {"CreateDate", "2020:01:02 03:04:05"},
      {"SubSecCreateDate", "7"},
      {"TimeDigitized", "2019:02:03 04:05:06"},
      {"SubSecTimeDigitized", "12"},
      {"DateTimeOriginal", "2021:07:04 13:45:10"},
      {"SubSecTimeOriginal", "45"},
      {"GPSDateTime", "2018:03:04 05:06:07"},
      {"ModifyDate", "2017:04:05 06:07:08"},
      {"DateCreated", "2016-05-06"},
  };
  const TValues photo = {{"DateTimeOriginal", "2021:07:04 13:45:10"},
                         {"DateTimeDigitized", "2021:07:04 13:45:11"},
                         {"SubSecTimeOriginal", "45"},
                         {"SubSecTimeDigitized", "46"},
                         {"GPSTimeStamp", "11:45:10"},
                         {"DateTime", "2021:07:05 08:00:00"}};
  struct Case {
    std::int32_t setting;
    TDateTime everyDate;
    std::int32_t everySub;
    TDateTime photoDate;
    std::int32_t photoSub;
  };
  const Case cases[] = {
      {0, Date(2020, 1, 2, 3, 4, 5), 7, Date(2021, 7, 4, 13, 45, 10), 45},
      {1, Date(2019, 2, 3, 4, 5, 6), 12, 0, 46},
      {2, Date(2021, 7, 4, 13, 45, 10), 45, Date(2021, 7, 4, 13, 45, 10), 45},
      {3, Date(2018, 3, 4, 5, 6, 7), 0, 0, 0},
      {4, Date(2017, 4, 5, 6, 7, 8), 0, 0, 0},
      {5, Date(2016, 5, 6), 0, 0, 0},
      {6, Date(2020, 1, 2, 3, 4, 5), 7, 0, 0},
      {99, Date(2020, 1, 2, 3, 4, 5), 7, Date(2021, 7, 4, 13, 45, 10), 45},  // out of range: as 0
  };
  for (const Case& c : cases) {
    TRenameSettings settings;
    settings.DateField = c.setting;
    TRenInfo a = ItemWith(every);
    a.MutableMeta().ReadImageProperties(settings);
    EXPECT_DOUBLE_EQ(a.MetaSoFar().Media().MediaDate, c.everyDate) << c.setting;
    EXPECT_EQ(a.MetaSoFar().Media().Subsecond, c.everySub) << c.setting;
    TRenInfo b = ItemWith(photo);
    b.MutableMeta().ReadImageProperties(settings);
    EXPECT_DOUBLE_EQ(b.MetaSoFar().Media().MediaDate, c.photoDate) << c.setting;
    EXPECT_EQ(b.MetaSoFar().Media().Subsecond, c.photoSub) << c.setting;
  }
}

// A 10-character date that does not exist (IPTC "00000000" read as
// "0000-00-00") means no media date; the sub-second and the GPS position
// are still read, for images and videos alike.
TEST_F(MediaProperties, AnInvalidShortDateLeavesTheRestOfTheStep) {
  const TValues values = {{"DateCreated", "0000-00-00"},
                          {"SubSecTimeOriginal", "5"},
                          {"GPSLatitude", "51 deg 30' 0\" N"},
                          {"GPSLongitude", "0 deg 7' 30\" W"},
                          {"GPSAltitude", "12 m"}};
  TRenInfo image = ItemWith(values);
  image.MutableMeta().ReadImageProperties(TRenameSettings());
  EXPECT_EQ(image.MetaSoFar().Media().MediaDate, 0);
  EXPECT_EQ(image.MetaSoFar().Media().Subsecond, 5);
  EXPECT_EQ(image.MetaSoFar().Value("DateTaken"), "0000-00-00");
  EXPECT_TRUE(image.MetaSoFar().Gps().GpsExists);
  EXPECT_EQ(image.MetaSoFar().LatitudeStr(), "51.5000");
  EXPECT_EQ(image.MetaSoFar().LongitudeStr(), "-0.1250");
  EXPECT_DOUBLE_EQ(image.MetaSoFar().Gps().GpsAltitude, 12);

  TRenInfo video =
      ItemWith({{"CreateDate", "2021-02-30"}, {"GPSLatitude", "51,30.5N"}, {"GPSLongitude", "0,7.5W"}});
  video.MutableMeta().ReadVideoProperties();
  EXPECT_EQ(video.MetaSoFar().Media().MediaDate, 0);
  EXPECT_TRUE(video.MetaSoFar().Gps().GpsExists);
  EXPECT_EQ(video.MetaSoFar().LatitudeStr(), "51.5083");
  // The date conversion itself still refuses such a text.
  EXPECT_THROW(TMetaData::ParseMetaDate("0000-00-00"), EConvertError);
}

TEST_F(MediaProperties, GpsPosition) {
  struct Case {
    std::string name;
    TValues values;
    bool exists;
    std::string lat, lng;
    double altitude;
  };
  const Case cases[] = {
      {"degree form with reference",
       {{"GPSLatitude", "48 deg 51' 29.52\" N"},
        {"GPSLongitude", "2 deg 17' 40.20\" E"},
        {"GPSAltitude", "35.5 m"}},
       true,
       "48.8582",
       "2.2945",
       35.5},
      {"decimal comma in the seconds",
       {{"GPSLatitude", "51 deg 30' 36,36\" N"}, {"GPSLongitude", "1 deg 0' 0\" E"}},
       true,
       "51.5101",
       "1.0000",
       0},
      {"comma form",
       {{"GPSLatitude", "51,30.5N"}, {"GPSLongitude", "0,7.5W"}},
       true,
       "51.5083",
       "-0.1250",
       0},
      {"south and west",
       {{"GPSLatitude", "33 deg 52' 4\" S"}, {"GPSLongitude", "151 deg 12' 36\" W"}},
       true,
       "-33.8678",
       "-151.2100",
       0},
      {"lower-case w is not west",
       {{"GPSLatitude", "1 deg 0' 0\" n"}, {"GPSLongitude", "2 deg 0' 0\" w"}},
       true,
       "1.0000",
       "2.0000",
       0},
      {"0,0 is no position; the altitude is read",
       {{"GPSLatitude", "0 deg 0' 0\" N"}, {"GPSLongitude", "0 deg 0' 0\" E"}, {"GPSAltitude", "10"}},
       false,
       "0.0000",
       "0.0000",
       10},
      {"half a second rounds to 0",
       {{"GPSLatitude", "0 deg 0' 0.5\" N"}, {"GPSLongitude", "0 deg 0' 0.49\" E"}},
       false,
       "0.0001",
       "0.0001",
       0},
      {"one and a half seconds round to 2",
       {{"GPSLatitude", "0 deg 0' 1.5\" N"}, {"GPSLongitude", "0 deg 0' 0\" E"}},
       true,
       "0.0004",
       "0.0000",
       0},
      {"texts of no known form",
       {{"GPSLatitude", "north"}, {"GPSLongitude", "east"}},
       false,
       "0.0000",
       "0.0000",
       0},
      {"no longitude: nothing read",
       {{"GPSLatitude", "48 deg 51' 29.52\" N"}, {"GPSAltitude", "35"}},
       false,
       "0.0000",
       "0.0000",
       0},
      {"altitude without a number",
       {{"GPSLatitude", "1,1.5N"}, {"GPSLongitude", "1,1.5E"}, {"GPSAltitude", "m"}},
       true,
       "1.0250",
       "1.0250",
       0},
  };
  for (const Case& c : cases) {
    TRenInfo item = ItemWith(c.values);
    item.MutableMeta().ReadGps();
    EXPECT_TRUE(item.MetaSoFar().GpsParsed()) << c.name;
    EXPECT_EQ(item.MetaSoFar().Gps().GpsExists, c.exists) << c.name;
    EXPECT_EQ(item.MetaSoFar().LatitudeStr(), c.lat) << c.name;
    EXPECT_EQ(item.MetaSoFar().LongitudeStr(), c.lng) << c.name;
    EXPECT_DOUBLE_EQ(item.MetaSoFar().Gps().GpsAltitude, c.altitude) << c.name;
  }
  // Read once: values stored later change nothing.
  TRenInfo item = ItemWith({{"GPSLatitude", "1,1.5N"}});
  item.MutableMeta().ReadGps();
  item.MetaSoFar().Reader()->SetValue("GPSLongitude", "1,1.5E");
  item.MutableMeta().ReadGps();
  EXPECT_FALSE(item.MetaSoFar().Gps().GpsExists);
  // Without a reader nothing happens, not even the mark.
  TRenInfo bare;
  bare.MutableMeta().ReadGps();
  EXPECT_FALSE(bare.MetaSoFar().GpsParsed());
}

TEST_F(MediaProperties, VideoValues) {
  TRenInfo item = ItemWith({{"Width", "1280"},
                            {"SourceImageWidth", "1920"},
                            {"ImageHeight", "1080"},
                            {"Height", "720"},
                            {"FrameRate", "25"},
                            {"VideoFrameRate", "29.97"},
                            {"DateTimeOriginal", "2021:07:04 13:45:10"},
                            {"MediaCreateDate", "2022:08:09 10:11:12"},
                            {"GPSLatitude", "1,1.5N"},
                            {"GPSLongitude", "1,1.5E"}});
  item.MutableMeta().ReadVideoProperties();
  EXPECT_EQ(item.MetaSoFar().Media().Width, 1920);
  EXPECT_EQ(item.MetaSoFar().Media().Height, 1080);
  EXPECT_EQ(item.MetaSoFar().Value("FrameRate"), "25");  // the reader's own value stays
  EXPECT_DOUBLE_EQ(item.MetaSoFar().Media().MediaDate, Date(2022, 8, 9, 10, 11, 12));
  EXPECT_EQ(item.MetaSoFar().Media().DPI, 0);
  EXPECT_TRUE(item.MetaSoFar().Gps().GpsExists);
  EXPECT_EQ(item.MetaSoFar().Value("DateTaken"), "2022:08:09 10:11:12");
  // Stored back under one name when the reader has none of its own.
  TRenInfo plain =
      ItemWith({{"SourceImageWidth", "1920"}, {"SourceImageHeight", "1080"}, {"VideoFrameRate", "29.97"}});
  plain.MutableMeta().ReadVideoProperties();
  const TValues stored = {{"Width", "1920"}, {"Height", "1080"}, {"FrameRate", "29.97"}};
  for (const auto& [key, value] : stored) EXPECT_EQ(plain.MetaSoFar().Value(key), value) << key;

  // A size of 0 counts as none.
  TRenInfo zero =
      ItemWith({{"ImageWidth", "0"}, {"SourceImageWidth", "1920"}, {"ImageHeight", "0"}, {"Height", "1080"}});
  zero.MutableMeta().ReadVideoProperties();
  EXPECT_EQ(zero.MetaSoFar().Media().Width, 1920);
  EXPECT_EQ(zero.MetaSoFar().Media().Height, 1080);

  TRenInfo late = ItemWith({{"ModifyTime", "2001:01:01 00:00:00"}, {"CreationTime", "2002:02:02 00:00:00"}});
  late.MutableMeta().ReadVideoProperties();
  EXPECT_DOUBLE_EQ(late.MetaSoFar().Media().MediaDate, Date(2002, 2, 2));
}

TEST_F(MediaProperties, AudioTrackAndDiscSplits) {
  struct Case {
    std::string text;
    std::int32_t number, count;
  };
  const Case cases[] = {
      {"3/12", 3, 12},  {"3 of 12", 3, 12}, {"3", 3, 9},     {"3/12/2", 3, 9},    {"A/12", 0, 12},
      {"3\\12", 3, 12}, {"3 12", 3, 12},    {"3  12", 3, 9}, {"/12", 0, 12},      {"3/", 3, 0},
      {"3 of", 3, 0},   {"3 OF 12", 3, 9},  {"", 5, 9},      {"$A/0x10", 10, 16},
  };
  for (const Case& c : cases) {
    // Both fields start at values of the test's, so "unchanged" shows.
    for (const char* key : {"Track", "TrackNumber", "Track Number"}) {
      TRenInfo item = ItemWith({{key, c.text}});
      item.MutableMeta().MutableMedia().Track = 5;
      item.MutableMeta().MutableMedia().TrackCount = 9;
      item.MutableMeta().ReadAudioProperties();
      EXPECT_EQ(item.MetaSoFar().Media().Track, c.number) << key << " '" << c.text << "'";
      EXPECT_EQ(item.MetaSoFar().Media().TrackCount, c.count) << key << " '" << c.text << "'";
      // Stored back, unless the key read holds a value already.
      if (std::string(key) != "Track") {
        EXPECT_EQ(item.MetaSoFar().IntValue("Track"), c.number) << c.text;
      }
      EXPECT_EQ(item.MetaSoFar().IntValue("TrackCount"), c.count) << c.text;
    }
    for (const char* key : {"Disc", "DiskNumber"}) {
      TRenInfo item = ItemWith({{key, c.text}});
      item.MutableMeta().MutableMedia().Disc = 5;
      item.MutableMeta().MutableMedia().DiscCount = 9;
      item.MutableMeta().ReadAudioProperties();
      EXPECT_EQ(item.MetaSoFar().Media().Disc, c.number) << key << " '" << c.text << "'";
      EXPECT_EQ(item.MetaSoFar().Media().DiscCount, c.count) << key << " '" << c.text << "'";
      EXPECT_EQ(item.MetaSoFar().IntValue("DiscCount"), c.count) << c.text;
    }
  }
  TRenInfo item = ItemWith({{"Year", "1999"},
                            {"Lead Performer", "Band"},
                            {"Author", "Writer"},
                            {"AlbumTitle", "Live"},
                            {"TrackNumber", "0/0"}});
  item.MutableMeta().ReadAudioProperties();
  EXPECT_EQ(item.MetaSoFar().Media().Id3Year, 1999);
  // A year that is no whole number is none.
  for (const char* year : {"1999-05", ""}) {
    TRenInfo other = ItemWith({{"Year", year}});
    other.MutableMeta().ReadAudioProperties();
    EXPECT_EQ(other.MetaSoFar().Media().Id3Year, 0) << year;
  }
  EXPECT_EQ(item.MetaSoFar().Value("Artist"), "Band");
  EXPECT_EQ(item.MetaSoFar().Value("Album"), "Live");
  EXPECT_EQ(item.MetaSoFar().Value("Track"), "");  // 0 is never stored
  EXPECT_EQ(item.MetaSoFar().Media().DPI, 0);
  EXPECT_FALSE(item.MetaSoFar().GpsParsed());  // audio reads no position
}

TEST_F(MediaProperties, DocumentPages) {
  const std::pair<TValues, std::string> cases[] = {
      {{{"Pages", "12"}, {"PageCount", "3"}}, "12"},
      {{{"PageCount", "3"}}, "3"},
      {{{"Slides", "20"}}, "20"},
      {{{"PageCount", "many"}, {"Slides", "20"}}, ""},  // the first value found does not convert
      {{}, ""},
  };
  for (const auto& [values, pages] : cases) {
    TRenInfo item = ItemWith(values);
    item.MutableMeta().ReadDocumentProperties();
    EXPECT_EQ(item.MetaSoFar().Value("Pages"), pages) << (values.empty() ? "" : values[0].second);
  }
}

// ---- The property step of the metadata read ----

class PropertyStep : public MediaProperties {
 protected:
  testing::TempTree tree;
};

// A reader that stores what the test gives it and then fails part-way.
class TFailingReader final : public TMetaData {
 public:
  void LoadFromFile(const TFileToRead&) override {
    SetValue("PixelXDimension", "800");
    SetValue("GPSLatitude", "1,1.5N");
    SetValue("GPSLongitude", "1,1.5E");
    throw std::runtime_error("cut short");
  }
};

TEST_F(PropertyStep, RunsForTheItemsKindsAfterTheLoading) {
  TRunContext run;
  tree.WriteFile("cut.jpg", "bytes");
  tree.WriteFile("clip.mp4", "bytes");
  // The values stored before a failure still make the item's properties.
  TRenInfo image(tree.Path("cut.jpg"), true);
  image.SetMetadata(std::make_shared<TFailingReader>());
  image.ReadFileInfo(run);
  EXPECT_EQ(image.Meta(run).Media().Width, 800);
  EXPECT_EQ(image.Meta(run).Media().DPI, 72);
  EXPECT_TRUE(image.Meta(run).Gps().GpsExists);

  // A clip is video and audio: both readers run.
  TRenInfo clip(tree.Path("clip.mp4"), true);
  clip.SetMetadata(
      ReaderWith({{"ImageWidth", "1920"}, {"Track", "2/7"}, {"CreateDate", "2021:07:04 13:45:10"}}));
  clip.ReadFileInfo(run);
  EXPECT_EQ(clip.Meta(run).Media().Width, 1920);
  EXPECT_EQ(clip.Meta(run).Media().Track, 2);
  EXPECT_EQ(clip.Meta(run).Media().TrackCount, 7);
  EXPECT_DOUBLE_EQ(clip.Meta(run).Media().MediaDate, Date(2021, 7, 4, 13, 45, 10));
  EXPECT_EQ(clip.Meta(run).Media().DPI, 0);  // not an image
}

// Files through their readers: the size a file's own header states beats an
// EXIF size that an editor left behind or wrote as 0, as exiftool reports
// them. A TIFF or raw file keeps its EXIF size first (its first directory
// may describe a preview) and names its height ImageLength.
TEST_F(PropertyStep, PictureSizeOfFiles) {
  TRunContext run;
  struct Case {
    std::string fixture;
    std::int32_t width, height;
  };
  const Case cases[] = {
      {"jpeg_resized_exif4608.jpg", 32, 24},  // resized, EXIF 4608x3456 kept
      {"png_exif4282.png", 50, 50},           // eXIf 4282x2844
      {"jpeg_exif_size0.jpg", 32, 24},        // EXIF 0x0
      {"jpeg_frame1000.jpg", 1000, 8},        // IFD0 4000x3000
      {"webp_xmp.webp", 1600, 1080},
      {"a.heic", 640, 480},
      {"psd_tagged.psd", 100, 50},
      {"xcf_v003_tagged.xcf", 640, 480},
      {"t_exif8x6.tif", 8, 6},  // 4x4 in IFD0
      {"t_ii.tif", 4, 4},
      {"t_mm.tif", 4, 4},
      {"t.rw2", 4, 4},
      {"t.orf", 4, 4},
  };
  for (const Case& c : cases) {
    TRenInfo item(testing::MetadataFixturePath(c.fixture), true);
    item.ReadFileInfo(run);
    EXPECT_EQ(item.Meta(run).Media().Width, c.width) << c.fixture;
    EXPECT_EQ(item.Meta(run).Media().Height, c.height) << c.fixture;
    EXPECT_EQ(item.Meta(run).Value("Width"), std::to_string(c.width)) << c.fixture;
    EXPECT_EQ(item.Meta(run).Value("Height"), std::to_string(c.height)) << c.fixture;
  }
}

// Items whose loading was skipped make no reader; when the registry has one
// for them, the properties are those of a reader that read nothing (an
// image's 72 dpi). Items without a reader get nothing.
TEST_F(PropertyStep, SkippedLoadingReadsAsAnEmptyReader) {
  tree.WriteFile("photo.jpg", "x");
  tree.WriteFile("empty.jpg", "");
  tree.WriteFile("notes.txt", "x");
  struct Case {
    std::string name;
    bool skipImages;
    std::int32_t dpi;
  };
  const Case cases[] = {
      {"photo.jpg", true, 72},
      {"empty.jpg", false, 72},
      {"missing.jpg", false, 72},
      {"notes.txt", false, 0},
  };
  for (const Case& c : cases) {
    TRunContext run;
    run.Settings.DontAnalyzeImage = c.skipImages;
    TRenInfo item(tree.Path(c.name), true);
    item.ReadFileInfo(run);
    {
      // Until something asks for its metadata, the item carries no side
      // structure: a copy allocates its path only.
      testing::AllocationProbe probe;
      TRenInfo copy = item;
      EXPECT_LT(probe.Largest(), sizeof(TItemMetadata)) << c.name;
    }
    EXPECT_EQ(item.Meta(run).Reader(), nullptr) << c.name;
    EXPECT_EQ(item.Meta(run).Media().DPI, c.dpi) << c.name;
    EXPECT_EQ(item.Meta(run).Media().Width, 0) << c.name;
    EXPECT_FALSE(item.Meta(run).Gps().GpsExists) << c.name;
    TRenInfo copy = item;
    EXPECT_EQ(copy.MetaSoFar().Media().DPI, c.dpi) << c.name;
    // Another side structure made later leaves the resolution as it is.
    copy.SetScriptLog("log");
    EXPECT_EQ(copy.MetaSoFar().Media().DPI, c.dpi) << c.name;
  }
}

}  // namespace
}  // namespace brix
