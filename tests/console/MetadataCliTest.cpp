// Black-box runs that name files after their metadata: TIFF and camera raw
// files renamed by the make their EXIF block gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

TEST(MetadataCli, RenamesTiffAndRawFilesByTheirMake) {
  TempTree tree;
  for (const char* name : {"t_ii.tif", "t_mm.tif", "t.rw2", "t.orf"}) {
    const std::string bytes = ReadMetadataFixture(name);
    ASSERT_GT(bytes.size(), 1000u) << name;
    tree.WriteFile(std::string("p/") + name, bytes);
  }
  // Readers are chosen by the extension: Panasonic raw bytes named .tif are
  // no TIFF to the TIFF reader, and a text file has no reader at all.
  tree.WriteFile("p/raw.tif", ReadMetadataFixture("t.rw2"));
  tree.WriteFile("p/notes.txt", "Make: none");
  tree.WriteFile("m.brix",
                 R"({"methods": [{"methodname": "newname", "mask": "<make>_<name>", "applyto": "name"}]})");

  const CliResult test = RunBrixc(tree, {"-v", "-e", "m.brix", "-p", "p"});
  ASSERT_EQ(test.ExitCode, 0) << test.Output;
  EXPECT_NE(test.Output.find("Brix Camera Works_t_ii.tif"), std::string::npos) << test.Output;

  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {
      "p/Brix Camera Works_t.orf",
      "p/Brix Camera Works_t.rw2",
      "p/Brix Camera Works_t_ii.tif",
      "p/Brix Camera Works_t_mm.tif",
      "p/_notes.txt",
      "p/_raw.tif",
  };
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
  EXPECT_EQ(tree.ReadFile("p/Brix Camera Works_t_ii.tif"), ReadMetadataFixture("t_ii.tif"));
}

}  // namespace
}  // namespace brix::testing
