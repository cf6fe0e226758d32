// Black-box runs over RIFF (WAVE, AVI, WebP) and ASF (WMV, WMA) files:
// renamed by the INFO title, the album descriptor, the size and the codec
// their readers give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

struct RunCase {
  const char* mask;
  std::vector<std::pair<const char*, const char*>> files;  // fixture, name in the folder
  std::vector<std::string> expected;
};

TEST(ContainerFilesCli, RenamesByTheValuesTheirReadersGive) {
  const RunCase cases[] = {
      {"<title>",
       {{"wav_info.wav", "p/take 1.wav"}, {"avi_320x240.avi", "p/clip.avi"}},
       {"p/Clip.avi", "p/Intro.wav"}},
      {"<albumtitle>",
       {{"wmv_album.wmv", "p/v.wmv"}, {"wma_tags.wma", "p/a.wma"}},
       {"p/Holidays.wma", "p/Holidays.wmv"}},
      {"<width>x<height>_<name>",
       {{"webp_1600x1080.webp", "p/plain.webp"},
        {"webp_xmp.webp", "p/tagged.webp"},
        {"avi_320x240.avi", "p/clip.avi"},
        {"wmv_album.wmv", "p/v.wmv"}},
       {"p/1600x1080_plain.webp", "p/1600x1080_tagged.webp", "p/160x120_v.wmv", "p/320x240_clip.avi"}},
      // The WMA's author descriptor is its artist.
      {"<audio track:2> <artist> - <title>", {{"wma_tags.wma", "p/a.wma"}}, {"p/03 Band - Song.wma"}},
      {"<codec> <framerate>fps <title>", {{"avi_320x240.avi", "p/clip.avi"}}, {"p/FMP4 25fps Clip.avi"}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.mask);
    TempTree tree;
    for (const auto& [fixture, name] : c.files) {
      const std::string bytes = ReadMetadataFixture(fixture);
      ASSERT_FALSE(bytes.empty()) << fixture;
      tree.WriteFile(name, bytes);
    }
    tree.WriteFile("m.brix", NewNameList(c.mask));
    const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(FilesIn(r, "p/"), c.expected) << r.Output;
  }
}

}  // namespace
}  // namespace brix::testing
