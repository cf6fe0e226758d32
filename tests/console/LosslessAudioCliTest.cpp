// Black-box runs over FLAC, Ogg Vorbis and Opus files: renamed by the track
// number and title of their Vorbis comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

TEST(LosslessAudioCli, RenamesFlacByTrackAndTitle) {
  TempTree tree;
  const CliResult r = RenameFixtureFiles(tree, {{"p/a.flac", "a.flac"}}, "<audio track:2> <title>", "p");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(FilesIn(r, "p/"), std::vector<std::string>{"p/03 Song.flac"}) << r.Output;
}

TEST(LosslessAudioCli, RenamesOggAndOpusByTitle) {
  TempTree tree;
  const CliResult r =
      RenameFixtureFiles(tree, {{"p/a.ogg", "a.ogg"}, {"p/b.opus", "a.opus"}}, "<title>", "p");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // The Vorbis title is "a=b": an equals sign is no invalid file-name character.
  const std::vector<std::string> expected = {"p/Tune.opus", "p/a=b.ogg"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

}  // namespace
}  // namespace brix::testing
