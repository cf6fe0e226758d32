// Black-box runs over FLAC, Ogg Vorbis and Opus files: renamed by the track
// number and title of their Vorbis comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

TEST(LosslessAudioCli, RenamesFlacByTrackAndTitle) {
  TempTree tree;
  tree.WriteFile("p/a.flac", ReadMetadataFixture("a.flac"));
  tree.WriteFile("m.brix", NewNameList("<audio track:2> <title>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(FilesIn(r, "p/"), std::vector<std::string>{"p/03 Song.flac"}) << r.Output;
}

TEST(LosslessAudioCli, RenamesOggAndOpusByTitle) {
  TempTree tree;
  tree.WriteFile("p/a.ogg", ReadMetadataFixture("a.ogg"));
  tree.WriteFile("p/b.opus", ReadMetadataFixture("a.opus"));
  tree.WriteFile("m.brix", NewNameList("<title>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // The Vorbis title is "a=b": an equals sign is no invalid file-name character.
  const std::vector<std::string> expected = {"p/Tune.opus", "p/a=b.ogg"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

}  // namespace
}  // namespace brix::testing
