// Black-box runs over MP3 and AIFF files: renamed by the track, artist and
// title of their ID3 tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

TEST(AudioFilesCli, RenamesMp3FilesByTrackArtistAndTitle) {
  TempTree tree;
  // The same tag as version 2.4 and as version 2.3, in folders of their own.
  tree.WriteFile("p/v24/a.mp3", ReadMetadataFixture("a.mp3"));
  tree.WriteFile("p/v23/b.mp3", ReadMetadataFixture("a_v23.mp3"));
  // An ID3 tag that does not start the file is not read.
  tree.WriteFile("p/late/c.mp3", "\xFF" + ReadMetadataFixture("a.mp3"));
  tree.WriteFile("m.brix", NewNameList("<audio track:2> <artist> - <title>_<name>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-s"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {
      "p/late/  - _c.mp3",
      "p/v23/03 Band - Song_b.mp3",
      "p/v24/03 Band - Song_a.mp3",
  };
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

TEST(AudioFilesCli, RenamesAiffFilesByTheTitleOfTheirId3Chunk) {
  TempTree tree;
  // <name> is the file's own name, not the AIFF name chunk.
  const CliResult r =
      RenameFixtureFiles(tree, {{"p/a.aiff", "a.aiff"}, {"p/b.aif", "a.aiff"}}, "<title>_<name>", "p");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"p/Intro_a.aiff", "p/Intro_b.aif"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

}  // namespace
}  // namespace brix::testing
