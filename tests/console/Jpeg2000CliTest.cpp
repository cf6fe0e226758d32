// Black-box run over JPEG 2000 files: renamed by the size the reader takes
// from the header box, also when the box sits behind a codestream of length 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

TEST(Jpeg2000Cli, RenamesByTheSizeOfTheHeaderBox) {
  TempTree tree;
  const std::string jp2 = ReadMetadataFixture("jp2_640x480.jp2");
  ASSERT_FALSE(jp2.empty());
  tree.WriteFile("p/a.jp2", jp2);
  // A codestream box of length 0, then a header box of 64x48.
  const std::string tail =
      std::string("\0\0\0\0jp2c", 8) +
      std::string("\0\0\0\x1Ejp2h\0\0\0\x16ihdr\0\0\0\x30\0\0\0\x40\0\x03\x07\x07\0\0", 30);
  tree.WriteFile("p/b.jpx", jp2.substr(0, 32) + tail);
  tree.WriteFile("m.brix", NewNameList("<width>x<height>_<name>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"p/640x480_a.jp2", "p/64x48_b.jpx"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

}  // namespace
}  // namespace brix::testing
