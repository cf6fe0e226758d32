// Black-box runs of the script method: scripts of several lines in both
// method-list forms that really rename and move files, a failing script that
// fails every item and touches nothing, the time limit of a one-item batch,
// and names that are not UTF-8.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

using ::testing::MatchesRegex;

TEST(ScriptCli, RenamesAndMovesFilesWithEitherForm) {
  const std::string methodLists[] = {
      R"({"methods": [{"methodname": "script", "applyto": "name",
          "prescript": "var prefix = 'img';\n// one per item\n",
          "script": "if (item.ext == '.md') {\n  item.newPath = 'notes';\n  return;\n}\nreturn prefix + '_' + index;"}]})",
      "[methods]\r\nm1=methodname:\"script\";applyto:\"name\";"
      "prescript:\"var prefix = 'img'$?$59$:$$?$13$:$$?$10$:$// one per item$?$13$:$$?$10$:$\";"
      "script:\"if (item.ext == '.md') {$?$13$:$$?$10$:$  item.newPath = 'notes'$?$59$:$$?$13$:$$?$10$:$"
      "  return$?$59$:$$?$13$:$$?$10$:$}$?$13$:$$?$10$:$return prefix + '_' + index$?$59$:$\";\r\n",
  };
  for (const std::string& methodList : methodLists) {
    TempTree tree;
    tree.WriteFile("p/a.txt", "a");
    tree.WriteFile("p/b.txt", "b");
    tree.WriteFile("p/c.md", "c");
    tree.WriteFile("m.brix", methodList);
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    EXPECT_EQ(r.ExitCode, 0) << methodList << "\n" << r.Output;
    EXPECT_TRUE(HasLine(r, "OK: 3")) << r.Output;
    EXPECT_EQ(FilesIn(r, "p/"), (std::vector<std::string>{"p/img_0.txt", "p/img_1.txt", "p/notes/c.md"}))
        << methodList << "\n"
        << r.Output;
    EXPECT_EQ(tree.ReadFile("p/img_0.txt"), "a");
    EXPECT_EQ(tree.ReadFile("p/notes/c.md"), "c");
  }
}

TEST(ScriptCli, FailingScriptFailsEveryItemAndTouchesNothing) {
  TempTree tree;
  tree.WriteFile("p/a.txt", "a");
  tree.WriteFile("p/b.txt", "b");
  tree.WriteFile("p/c.txt", "c");
  tree.WriteFile(
      "m.brix",
      R"({"methods": [{"methodname": "script", "script": "if (index == 1) throw new Error('x'); return 'n' + index;"}]})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 3) << r.Output;
  EXPECT_TRUE(HasLine(r, "Failed: 3")) << r.Output;
  // The first item's name was written before the failure, but it failed too.
  EXPECT_EQ(ResultLines(r),
            (std::vector<std::string>{
                "Result: : Error: x, \"" + tree.Path("p/a.txt") + "\" -> \"" + tree.Path("p/n0.txt") + "\"",
                "Result: : Error: x, \"" + tree.Path("p/b.txt") + "\" -> \"" + tree.Path("p/b.txt") + "\"",
                "Result: : Error: x, \"" + tree.Path("p/c.txt") + "\" -> \"" + tree.Path("p/c.txt") + "\"",
            }));
  EXPECT_EQ(FilesIn(r, "p/"), (std::vector<std::string>{"p/a.txt", "p/b.txt", "p/c.txt"}));
}

TEST(ScriptCli, EndlessScriptStopsAtTheTimeLimit) {
  TempTree tree;
  tree.WriteFile("p/a.txt", "a");
  tree.WriteFile("m.brix", R"({"methods": [{"methodname": "script", "script": "for (;;) {}"}]})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 3) << r.Output;
  const std::vector<std::string> results = ResultLines(r);
  ASSERT_EQ(results.size(), 1u) << r.Output;
  // 3000 ms and 10 per item; the engine asks now and then, so a little more.
  ASSERT_THAT(results[0], MatchesRegex("Result: : Script timeout: Running time: [0-9]+ms, .*")) << r.Output;
  const long long elapsed = std::stoll(results[0].substr(39));
  EXPECT_GE(elapsed, 3010);
  EXPECT_LT(elapsed, 4500);
  EXPECT_EQ(tree.ReadFile("p/a.txt"), "a");
}

TEST(ScriptCli, NamesKeepTheirBytes) {
  TempTree tree;
  tree.WriteFile("p/caf\xE9.txt", "1");
  tree.WriteFile("p/z.txt", "2");
  tree.WriteFile(
      "m.brix",
      R"({"methods": [{"methodname": "script", "script": "return index == 0 ? item.name + '_x' : 'a\\0b';"}]})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  // A zero character the script returns is cleaned from the name, not an end.
  EXPECT_EQ(FilesIn(r, "p/"), (std::vector<std::string>{"p/ab.txt", "p/caf\xE9_x.txt"})) << r.Output;

  // The default script leaves every name as it is.
  TempTree again;
  again.WriteFile("p/caf\xE9.txt", "1");
  again.WriteFile("m.brix", R"({"methods": [{"methodname": "script"}]})");
  CliResult same = RunBrixc(again, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(same.ExitCode, 0) << same.Output;
  EXPECT_EQ(FilesIn(same, "p/"), (std::vector<std::string>{"p/caf\xE9.txt"}));
}

}  // namespace
}  // namespace brix::testing
