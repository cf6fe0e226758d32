// Black-box runs over QuickTime and ISO media files: movies renamed by the
// date their movie header gives, a music file by its track number and
// title, a HEIF image by the make its EXIF item holds and its size, a movie
// by the latitude of its ISO 6709 location, and one by the UTF-8 title and
// artist of its user data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

struct MediaRun {
  const char* mask;
  std::vector<std::pair<const char*, const char*>> files;  // fixture, name in the tree
  std::vector<std::string> expected;
};

TEST(MediaFilesCli, RenamesByTheValuesTheirBoxesHold) {
  const MediaRun runs[] = {
      {"<video date:yyyymmdd_hhnnss>",
       {{"c.mp4", "p/harbour.mp4"}, {"loc.mov", "p/park.mov"}},
       {"p/20210704_134510.mp4", "p/20220102_030405.mov"}},
      {"<audio track:2> <title>", {{"a.m4a", "p/song.m4a"}}, {"p/03 Sea Song.m4a"}},
      {"<make>_<width>x<height>", {{"a.heic", "p/photo.heic"}}, {"p/Canon_640x480.heic"}},
      {"<gps lat>", {{"loc.mov", "p/where.mov"}}, {"p/48.8577.mov"}},
      {"<title> - <artist>",
       {{"mov_accented.mov", "p/clip.mov"}},
       {"p/Mov T\xC3\xAFtle - Zo\xC3\xAB Bront\xC3\xAB.mov"}},
  };
  for (const MediaRun& run : runs) {
    SCOPED_TRACE(run.mask);
    TempTree tree;
    for (const auto& [fixture, name] : run.files) {
      const std::string bytes = ReadMetadataFixture(fixture);
      ASSERT_FALSE(bytes.empty()) << fixture;
      tree.WriteFile(name, bytes);
    }
    tree.WriteFile("m.brix", NewNameList(run.mask));
    const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
    EXPECT_EQ(FilesIn(r, "p/"), run.expected) << r.Output;
  }
}

}  // namespace
}  // namespace brix::testing
