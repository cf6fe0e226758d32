// Black-box runs over Office Open XML and OpenDocument files: renamed by the
// title of their core properties and by the page count of their statistics;
// a text file named .docx keeps going with no values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

TEST(OfficeFilesCli, RenamesDocxByTitle) {
  TempTree tree;
  const CliResult r = RenameFixtures(tree, {"office_report.docx", "office_plain.docx"}, "<title>_<name>");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> expected = {"p/Report_office_report.docx", "p/_office_plain.docx"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

TEST(OfficeFilesCli, RenamesOdtByPages) {
  TempTree tree;
  const CliResult r = RenameFixtures(tree, {"office_minutes.odt", "office_report.docx"}, "<pages>p_<name>");
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // The .docx counts its pages under Pages, the .odt under PageCount.
  const std::vector<std::string> expected = {"p/2p_office_minutes.odt", "p/3p_office_report.docx"};
  EXPECT_EQ(FilesIn(r, "p/"), expected) << r.Output;
}

}  // namespace
}  // namespace brix::testing
