// Black-box runs of the replace, remove-pattern and list-replace methods:
// real renames from method lists in both forms, and the errors that end a
// run before any file is touched (a condition's invalid expression, a
// missing replacement line) or fail only an item (the method's own invalid
// expression).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

void WriteItems(const TempTree& tree) {
  tree.WriteFile("p/IMG_0042.jpg", "1");
  tree.WriteFile("p/report (1).txt", "2");
  tree.WriteFile("p/alpha beta.TXT", "3");
}

TEST(ReplaceCli, MethodsRenameFilesFromBothForms) {
  const std::string json = R"j({"methods": [
      {"methodname": "replace", "replace": "IMG_", "replacewith": "photo-"},
      {"methodname": "removepattern", "pattern": " \\(\\d+\\)", "regularexpressions": true},
      {"methodname": "listreplace", "replace": ["alpha", "beta"], "replacewith": ["one", "two"]},
      {"methodname": "replace", "replace": "txt", "replacewith": "log", "applyto": "extension",
       "condition": {"active": true, "pattern": "TXT", "field": "ext", "match": "equals"}}]})j";
  const std::string ini =
      "[methods]\r\n"
      "m1=methodname:\"replace\";replace:\"IMG_\";replacewith:\"photo-\";\r\n"
      "m2=methodname:\"removepattern\";pattern:\" \\(\\d+\\)\";regularexpressions:\"1\";\r\n"
      "m3=methodname:\"listreplace\";replace:\"alpha$?$13$:$$?$10$:$beta\";"
      "replacewith:\"one$?$13$:$$?$10$:$two\";\r\n"
      "m4=methodname:\"replace\";replace:\"txt\";replacewith:\"log\";applyto:\"extension\";\r\n";
  for (const std::string& content : {json, ini}) {
    TempTree tree;
    WriteItems(tree);
    tree.WriteFile("m.brix", content);
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(NamesIn(r, "p"), (std::vector<std::string>{"one two.log", "photo-0042.jpg", "report.log"}))
        << content;
    EXPECT_EQ(tree.ReadFile("p/photo-0042.jpg"), "1");
  }
}

TEST(ReplaceCli, ConditionWithInvalidExpressionEndsTheRunUntouched) {
  TempTree tree;
  WriteItems(tree);
  tree.WriteFile("m.brix", R"({"methods": [
      {"methodname": "replace", "replace": "IMG_", "replacewith": "photo-"},
      {"methodname": "removepattern", "pattern": "1",
       "condition": {"active": true, "pattern": "(", "match": "regex"}}]})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-l", "run.log"});
  EXPECT_EQ(r.ExitCode, 1);
  std::vector<std::string> lines = Lines(r.Output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Error: TRegExpr compile: missing closing parenthesis");
  EXPECT_EQ(r.Output.find("Result: "), std::string::npos) << r.Output;
  EXPECT_EQ(NamesIn(r, "p"), (std::vector<std::string>{"IMG_0042.jpg", "alpha beta.TXT", "report (1).txt"}));
  EXPECT_NE(tree.ReadFile("run.log").find("Error: TRegExpr compile: missing closing parenthesis\r\n"),
            std::string::npos);
}

TEST(ReplaceCli, MissingReplacementLineEndsTheRunUntouched) {
  TempTree tree;
  WriteItems(tree);
  tree.WriteFile("m.brix", R"({"methods": [
      {"methodname": "listreplace", "replace": ["alpha", "beta"], "replacewith": ["one"]}]})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 1);
  std::vector<std::string> lines = Lines(r.Output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Error: List replace: search line 2 has no replacement line");
  EXPECT_EQ(NamesIn(r, "p"), (std::vector<std::string>{"IMG_0042.jpg", "alpha beta.TXT", "report (1).txt"}));
}

TEST(ReplaceCli, MethodsInvalidExpressionFailsItems) {
  // The replace method stops at the first item it fails (the first in name
  // order); the remove-pattern method fails every item. Failed items are not
  // renamed, the others keep their names, and the run ends with exit code 3.
  struct Case {
    std::string method, firstFailed;
    int failed;
  };
  const Case cases[] = {
      {R"({"methodname": "replace", "replace": "(", "replacewith": "x", "regularexpressions": true})",
       "alpha beta.TXT", 1},
      {R"({"methodname": "removepattern", "pattern": "<ext>(", "regularexpressions": true})",
       "alpha beta.TXT", 3},
  };
  for (const Case& c : cases) {
    TempTree tree;
    WriteItems(tree);
    tree.WriteFile("m.brix", R"({"methods": [)" + c.method + "]}");
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    EXPECT_EQ(r.ExitCode, 3) << r.Output;
    EXPECT_NE(
        r.Output.find("Result: : missing closing parenthesis, \"" + tree.Path("p/" + c.firstFailed) + "\""),
        std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("Failed: " + std::to_string(c.failed) + "\n"), std::string::npos) << r.Output;
    EXPECT_EQ(NamesIn(r, "p"),
              (std::vector<std::string>{"IMG_0042.jpg", "alpha beta.TXT", "report (1).txt"}));
  }
}

}  // namespace
}  // namespace brix::testing
