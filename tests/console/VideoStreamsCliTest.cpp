// Black-box runs over Matroska and MPEG video files: renamed by the title,
// duration, picture size and frame rate their readers give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

TEST(VideoStreamsCli, RenamesWebmByTitleAndSize) {
  TempTree tree;
  const CliResult r = RenameFixtureFiles(tree, {{"v/a.webm", "a.webm"}}, "<title>_<width>x<height>", "v");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(FilesIn(r, "v/"), std::vector<std::string>{"v/Clip_1280x720.webm"}) << r.Output;
}

TEST(VideoStreamsCli, RenamesMatroskaAudioByTitleAndDuration) {
  TempTree tree;
  const CliResult r =
      RenameFixtureFiles(tree, {{"v/a.mka", "a.mka"}, {"v/b.webm", "a.webm"}}, "<title> <duration>", "v");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"v/Clip 2secs.webm", "v/Tune 1sec.mka"};
  EXPECT_EQ(FilesIn(r, "v/"), expected) << r.Output;
}

TEST(VideoStreamsCli, RenamesMpegVideoBySizeAndFrameRate) {
  TempTree tree;
  const CliResult r = RenameFixtureFiles(tree, {{"v/a.m2v", "a.m2v"}}, "<width>x<height>_<framerate>", "v");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(FilesIn(r, "v/"), std::vector<std::string>{"v/720x576_25.m2v"}) << r.Output;
}

}  // namespace
}  // namespace brix::testing
