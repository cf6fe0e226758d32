// Black-box runs over GIMP images, SVG drawings, fonts and Windows
// executables: renamed by the size, the font family and the product
// version their readers give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

TEST(DocumentFilesCli, RenamesImagesAndDrawingsBySize) {
  TempTree tree;
  const CliResult r = RenameFixtures(
      tree, {"xcf_file_1024x768.xcf", "xcf_v003_tagged.xcf", "xcf_v011_precision.xcf", "svg_640x480.svg"},
      "<width>x<height>_<name>");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {
      "p/1024x768_xcf_file_1024x768.xcf",
      "p/300x200_xcf_v011_precision.xcf",
      "p/640x480_svg_640x480.svg",
      "p/640x480_xcf_v003_tagged.xcf",
  };
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

TEST(DocumentFilesCli, RenamesFontsByFamily) {
  TempTree tree;
  const CliResult r =
      RenameFixtures(tree, {"font_brix_sans.ttf", "font_brix_sans.otf"}, "<fontfamily> <fontsubfamily>");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"p/Brix Sans Bold.otf", "p/Brix Sans Bold.ttf"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

TEST(DocumentFilesCli, RenamesExecutablesByVersion) {
  TempTree tree;
  // A text file named .exe has no version and is renamed all the same.
  tree.WriteFile("p/notes.exe", "not an executable\n");
  const CliResult r = RenameFixtures(tree, {"exe_pe32plus.exe", "exe_pe32.exe"}, "<version>-<name>");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"p/-notes.exe", "p/4.8.0.1-exe_pe32.exe",
                                             "p/4.8.0.1-exe_pe32plus.exe"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

}  // namespace
}  // namespace brix::testing
