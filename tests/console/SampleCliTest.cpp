// The quick-start sample: its method list run over a copy of its photos, in
// test mode as the README's first command does and then for real, so the
// sample and what the README says of it cannot drift from the program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/FileReading.h"
#include "support/CliHarness.h"

namespace brix::testing {
namespace {

const std::string kSample = std::string(BRIXC_SOURCE_DIR) + "/sample/";
const std::vector<std::string> kPhotos = {"DSC_1107.jpg", "IMG_0041.jpg", "IMG_0041.xmp", "IMG_0042.jpg",
                                          "IMG_0043.jpg"};

class SampleCli : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& name : kPhotos)
      tree.WriteFile("photos/" + name, ReadFile(kSample + "photos/" + name));
  }
  CliResult Run(bool testMode) const {
    std::vector<std::string> args = {"-e", kSample + "rename.brix", "-p", "photos"};
    if (testMode) args.insert(args.begin(), "-v");
    return RunBrixc(tree, args);
  }
  TempTree tree;
};

TEST_F(SampleCli, CopiesThePhotosUnderTheDateTakenWithTheirSidecar) {
  // Named by the date taken; the burst of two photos in one second gets a
  // counter, and the sidecar follows its photo through it.
  const std::vector<std::pair<std::string, std::string>> copies = {
      {"DSC_1107.jpg", "2023-07-13_194430.jpg"},     {"IMG_0041.jpg", "2023-07-14_102105_001.jpg"},
      {"IMG_0041.xmp", "2023-07-14_102105_001.xmp"}, {"IMG_0042.jpg", "2023-07-14_102105_002.jpg"},
      {"IMG_0043.jpg", "2023-07-15_080251.jpg"},
  };
  std::vector<std::string> results;
  std::vector<std::string> made;
  for (const auto& [from, to] : copies) {
    results.push_back("Result: , \"" + tree.Path("photos/" + from) + "\" -> \"" + tree.Path("sorted/" + to) +
                      "\"");
    made.push_back(to);
  }

  const CliResult test = Run(true);
  ASSERT_EQ(test.ExitCode, 0) << test.Output << test.Errors;
  EXPECT_TRUE(HasLine(test, "Items: 5 files")) << test.Output;
  EXPECT_TRUE(HasLine(test, "Batch mode: Copy")) << test.Output;
  EXPECT_EQ(ResultLines(test), results) << test.Output;
  EXPECT_TRUE(HasLine(test, "OK: 5")) << test.Output;
  EXPECT_EQ(NamesIn(test, "photos"), kPhotos);
  EXPECT_FALSE(tree.Exists("sorted"));

  const CliResult real = Run(false);
  ASSERT_EQ(real.ExitCode, 0) << real.Output << real.Errors;
  EXPECT_EQ(ResultLines(real), results) << real.Output;
  EXPECT_EQ(NamesIn(real, "sorted"), made);
  EXPECT_EQ(NamesIn(real, "photos"), kPhotos);
  for (const auto& [from, to] : copies)
    EXPECT_EQ(tree.ReadFile("sorted/" + to), tree.ReadFile("photos/" + from)) << to;
}

}  // namespace
}  // namespace brix::testing
