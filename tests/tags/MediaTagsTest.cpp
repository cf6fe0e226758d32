// Tags over an item whose media properties were read from a reader filled
// in the test: size, resolution, image dates and the GPS position reach the
// tags, and an item without a usable position is marked by the GPS tags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Config.h"
#include "items/ItemStatus.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "metadata/MetaData.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

using TValues = std::vector<std::pair<std::string, std::string>>;

class MediaTags : public ::testing::Test {
 protected:
  // An image item whose reader holds the values, its properties read with
  // the run's settings.
  TRenInfo Photo(const TValues& values) {
    auto reader = std::make_shared<TMetaData>();
    for (const auto& [key, value] : values) reader->SetValue(key, value);
    TRenInfo item("/photos/p.jpg", true);
    item.SetMetadata(reader);
    item.MutableMeta().ReadImageProperties(run.Settings);
    return item;
  }
  std::string Expand(const std::string& pattern, TRenInfo& item) {
    return ReplaceTags(run, NormalizeTags(run, pattern), 0, item);
  }

  TRunContext run;
};

// What a camera's EXIF block gives, as the readers store it.
const TValues kCamera = {
    {"Make", "Brix Camera Works"},
    {"ImageWidth", "1000"},
    {"ImageHeight", "750"},
    {"PixelXDimension", "4000"},
    {"PixelYDimension", "3000"},
    {"XResolution", "300"},
    {"DateTimeOriginal", "2021:07:04 13:45:10"},
    {"DateTimeDigitized", "2021:07:04 13:45:11"},
    {"SubSecTimeOriginal", "4"},
    {"GPSLatitude", "48 deg 51' 29.52\" N"},
    {"GPSLongitude", "2 deg 17' 40.20\" W"},
    {"GPSAltitude", "35.6 m"},
};

TEST_F(MediaTags, ValuesOfAPhoto) {
  TRenInfo item = Photo(kCamera);
  const std::pair<std::string, std::string> cases[] = {
      {"<make>", "Brix Camera Works"},
      {"<width>x<height>", "4000x3000"},
      {"<img width>x<img height>", "4000x3000"},
      {"<dpi>", "300"},
      {"<img dateoriginal:yyyymmdd_hhnnss>", "20210704_134510"},
      {"<img timeoriginal>", "13-45-10"},
      {"<img datecreate:yyyymmdd_hhnnss>", "20210704_134511"},
      {"<img year>-<img month>-<img day> <img hour>.<img min>.<img sec>", "2021-07-04 13.45.10"},
      {"<img subsec>", "04"},
      {"<gps lat>,<gps lng>", "48.8582,-2.2945"},
      {"<gps lat deg> <gps lat min> <gps lat sec> <gps lat dir>", "48 51 29.52 N"},
      {"<gps lng dir>", "W"},
      {"<gps alt>", "36"},
  };
  for (const auto& [pattern, value] : cases) EXPECT_EQ(Expand(pattern, item), value) << pattern;
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);
}

TEST_F(MediaTags, ImageDateFieldChoosesTheMediaDate) {
  struct Case {
    std::int32_t setting;
    std::string value;  // "<img year><img month><img day><img hour><img min><img sec>"
  };
  // A photo's EXIF block stores no "TimeDigitized" and no "GPSDateTime":
  // those settings leave it without a media date.
  const Case cases[] = {{0, "20210704134510"}, {1, ""}, {2, "20210704134510"}, {3, ""}, {4, ""}, {6, ""}};
  for (const Case& c : cases) {
    run.Settings.DateField = c.setting;
    TRenInfo item = Photo(kCamera);
    EXPECT_EQ(Expand("<img year><img month><img day><img hour><img min><img sec>", item), c.value)
        << c.setting;
  }
}

// A photo whose IPTC date is "00000000" (read as "0000-00-00") still has its
// position; one that records 0,0 has none, and the GPS tags say so.
TEST_F(MediaTags, GpsTagsAfterAnInvalidDateAndAtZero) {
  TRenInfo dated = Photo({{"DateCreated", "0000-00-00"},
                          {"SubSecTimeOriginal", "7"},
                          {"GPSLatitude", "51,30.5N"},
                          {"GPSLongitude", "0,7.5W"}});
  EXPECT_EQ(Expand("<gps lat>,<gps lng>", dated), "51.5083,-0.1250");
  EXPECT_EQ(Expand("<img subsec>", dated), "07");
  EXPECT_EQ(Expand("<img year>", dated), "");
  EXPECT_EQ(dated.ErrorCode, TStatus::Ok);

  TRenInfo zero = Photo({{"GPSLatitude", "0 deg 0' 0\" N"}, {"GPSLongitude", "0 deg 0' 0\" E"}});
  EXPECT_EQ(Expand("<gps lat>", zero), "0.0000");
  EXPECT_EQ(zero.ErrorCode, TStatus::NoGpsData);
}

}  // namespace
}  // namespace brix
