// Black-box runs of the ExifTool tag with a copy of brixc, once without an
// "exiftool" next to it and once with a stand-in there that would record
// being started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

TEST(ExifToolCli, TagWithAndWithoutTheProgram) {
  for (const bool present : {false, true}) {
    TempTree tree;
    tree.WriteFile("p/a.jpg", "not really a photo");
    tree.WriteFile("p/b.raf", "read by ExifTool only");
    tree.WriteFile("m.brix", R"({"methods": [{"methodname": "newname", "mask": "<exiftool:Make>x<name>"}]})");
    const std::string program = tree.Path("app/exiftool");
    if (present) {
      tree.WriteFile("app/exiftool", "#!/bin/sh\ntouch '" + tree.Path("started") + "'\n");
      chmod(program.c_str(), 0755);
    }
    CliOptions options;
    options.ExecutableDir = "app";
    const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"}, options);

    // Without the program the items still succeed (status 125) and say why.
    const std::string status = present ? "" : ": ExifTool not found (" + program + ")";
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_TRUE(HasLine(r, "OK: 2")) << r.Output;
    EXPECT_EQ(
        ResultLines(r),
        (std::vector<std::string>{
            "Result: " + status + ", \"" + tree.Path("p/a.jpg") + "\" -> \"" + tree.Path("p/xa.jpg") + "\"",
            "Result: " + status + ", \"" + tree.Path("p/b.raf") + "\" -> \"" + tree.Path("p/xb.raf") + "\"",
        }));
    EXPECT_EQ(FilesIn(r, "p/"), (std::vector<std::string>{"p/xa.jpg", "p/xb.raf"}));
    // No extension is accepted, so the program is never started.
    EXPECT_FALSE(tree.Exists("started"));
  }
}

}  // namespace
}  // namespace brix::testing
