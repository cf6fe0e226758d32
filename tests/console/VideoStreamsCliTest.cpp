// Black-box runs over Matroska and MPEG video files: renamed by the title,
// duration, picture size and frame rate their readers give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

TEST(VideoStreamsCli, RenamesWebmByTitleAndSize) {
  TempTree tree;
  tree.WriteFile("v/a.webm", ReadMetadataFixture("a.webm"));
  tree.WriteFile("m.brix", NewNameList("<title>_<width>x<height>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "v"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(FilesIn(r, "v/"), std::vector<std::string>{"v/Clip_1280x720.webm"}) << r.Output;
}

TEST(VideoStreamsCli, RenamesMatroskaAudioByTitleAndDuration) {
  TempTree tree;
  tree.WriteFile("v/a.mka", ReadMetadataFixture("a.mka"));
  tree.WriteFile("v/b.webm", ReadMetadataFixture("a.webm"));
  tree.WriteFile("m.brix", NewNameList("<title> <duration>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "v"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"v/Clip 2secs.webm", "v/Tune 1sec.mka"};
  EXPECT_EQ(FilesIn(r, "v/"), expected) << r.Output;
}

TEST(VideoStreamsCli, RenamesMpegVideoBySizeAndFrameRate) {
  TempTree tree;
  tree.WriteFile("v/a.m2v", ReadMetadataFixture("a.m2v"));
  tree.WriteFile("m.brix", NewNameList("<width>x<height>_<framerate>"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "v"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(FilesIn(r, "v/"), std::vector<std::string>{"v/720x576_25.m2v"}) << r.Output;
}

}  // namespace
}  // namespace brix::testing
