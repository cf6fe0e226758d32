// Black-box runs over PNG, GIF, BMP, icon and Photoshop files: renamed by
// the size their readers give, and by the title their XMP holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

TEST(ImageFilesCli, RenamesByTheSizeTheirReadersGive) {
  TempTree tree;
  for (const char* name : {"png_rgb.png", "gif87_320x200.gif", "gif_anim3.gif", "bmp_win40_100x50.bmp",
                           "ico_256_32_16.ico", "psd_white.psd", "psd_tagged.psd"}) {
    const std::string bytes = ReadMetadataFixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    tree.WriteFile(std::string("p/") + name, bytes);
  }
  tree.WriteFile("m.brix", NewNameList("<width>x<height>_<name>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {
      "p/100x50_bmp_win40_100x50.bmp", "p/100x50_png_rgb.png",        "p/100x50_psd_tagged.psd",
      "p/100x50_psd_white.psd",        "p/256x256_ico_256_32_16.ico", "p/320x200_gif87_320x200.gif",
      "p/40x30_gif_anim3.gif",
  };
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

TEST(ImageFilesCli, RenamesByTheTitleTheirXmpHolds) {
  TempTree tree;
  tree.WriteFile("p/a.png", ReadMetadataFixture("png_tagged.png"));
  tree.WriteFile("p/b.psd", ReadMetadataFixture("psd_tagged.psd"));
  tree.WriteFile("p/c.gif", ReadMetadataFixture("gif_xmp.gif"));
  tree.WriteFile("m.brix", NewNameList("<title> <make>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // A GIF holds no EXIF block, so it has no make.
  const std::vector<std::string> expected = {"p/Sunset .gif", "p/Sunset Canon.png", "p/Sunset Canon.psd"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

}  // namespace
}  // namespace brix::testing
