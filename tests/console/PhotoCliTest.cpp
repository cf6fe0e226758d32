// Black-box runs over photos (TIFF and JPEG): files renamed by the date their
// EXIF block gives, by make, size and position, and ordered by that date;
// photos (a PNG too) renamed by the picture's own size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

// The fixture's bytes with its one DateTimeOriginal text replaced by another
// of the same length.
std::string WithDate(const std::string& name, const std::string& date) {
  std::string bytes = ReadMetadataFixture(name);
  const std::string original = "2021:07:04 13:45:10";
  const std::size_t at = bytes.find(original);
  EXPECT_NE(at, std::string::npos) << name;
  EXPECT_EQ(bytes.find(original, at + 1), std::string::npos) << name;
  EXPECT_EQ(date.size(), original.size());
  if (at != std::string::npos) bytes.replace(at, original.size(), date);
  return bytes;
}

class PhotoCli : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("p/a.tif", ReadMetadataFixture("t_ii.tif"));
    tree.WriteFile("p/b.tif", WithDate("t_mm.tif", "2020:12:31 23:59:59"));
    tree.WriteFile("p/c.tif", WithDate("t_ii.tif", "2019:01:02 03:04:05"));
    tree.WriteFile("p/d.jpg", WithDate("jpeg_exif_mm.jpg", "2018:05:06 07:08:09"));
  }
  TempTree tree;
};

TEST_F(PhotoCli, RenamesByTheDateTaken) {
  tree.WriteFile("m.brix", NewNameList("<img dateoriginal:yyyymmdd_hhnnss>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"p/20180506_070809.jpg", "p/20190102_030405.tif",
                                             "p/20201231_235959.tif", "p/20210704_134510.tif"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
  EXPECT_EQ(tree.ReadFile("p/20210704_134510.tif"), ReadMetadataFixture("t_ii.tif"));
}

TEST_F(PhotoCli, RenamesByMakeSizeAndPosition) {
  tree.WriteFile("m.brix", NewNameList("<make> <width>x<height> <dpi>dpi <gps lat>,<gps lng> <name>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // A TIFF names its height ImageLength.
  const std::vector<std::string> expected = {
      "p/Brix Camera Works 16x8 72dpi 48.8582,2.2945 d.jpg",
      "p/Brix Camera Works 4x4 72dpi 48.8582,2.2945 a.tif",
      "p/Brix Camera Works 4x4 72dpi 48.8582,2.2945 b.tif",
      "p/Brix Camera Works 4x4 72dpi 48.8582,2.2945 c.tif",
  };
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

// The size a JPEG or PNG states in its own header wins over the EXIF size an
// editor copied unchanged when it resized the picture, or wrote as 0. A TIFF
// or raw file keeps its EXIF size first (the first directory of a raw file
// may hold a preview) and gives its height from ImageLength.
TEST(PhotoSizesCli, RenamesByThePicturesOwnSize) {
  TempTree tree;
  const std::pair<const char*, const char*> files[] = {
      {"jpeg_resized_exif4608.jpg", "p/resized.jpg"},
      {"jpeg_exif_size0.jpg", "p/gimp.jpg"},
      {"png_exif4282.png", "p/shot.png"},
      {"t_exif8x6.tif", "p/scan.tif"},
      {"t_mm.tif", "p/plain.tif"},
      {"t.rw2", "p/raw.rw2"},
  };
  for (const auto& [fixture, name] : files) tree.WriteFile(name, ReadMetadataFixture(fixture));
  tree.WriteFile("m.brix", NewNameList("<width>x<height>_<name>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"p/32x24_gimp.jpg", "p/32x24_resized.jpg", "p/4x4_plain.tif",
                                             "p/4x4_raw.rw2",    "p/50x50_shot.png",    "p/8x6_scan.tif"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

TEST_F(PhotoCli, OrdersByTheDateTaken) {
  tree.WriteFile("m.brix", NewNameList("<inc nr:1>_<name>"));
  struct Case {
    std::vector<std::string> order;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"-o", "datetimeoriginal"}, {"p/1_d.jpg", "p/2_c.tif", "p/3_b.tif", "p/4_a.tif"}},
      {{"-o", "datetimeoriginal", "-od"}, {"p/1_a.tif", "p/2_b.tif", "p/3_c.tif", "p/4_d.jpg"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-v", "-e", "m.brix", "-p", "p"};
    args.insert(args.end(), c.order.begin(), c.order.end());
    const CliResult r = RunBrixc(tree, args);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    // A test run: the result lines name the new paths in the items' order.
    std::vector<std::string> shown;
    for (const std::string& line : Lines(r.Output)) {
      const std::size_t at = line.rfind("/p/");
      if (line.starts_with("Result") && at != std::string::npos)
        shown.push_back(line.substr(at + 1, line.size() - at - 2));  // without the closing quote
    }
    EXPECT_EQ(shown, c.expected) << r.Output;
  }
}

}  // namespace
}  // namespace brix::testing
