// Black-box runs of the new-name method: method lists in the JSON and the
// INI form that really rename files, test mode, tag errors, conditions, a
// copy batch into another folder, and tags asked for more than a name holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

void WriteThreeFiles(TempTree& tree) {
  tree.WriteFile("p/b.txt", "b");
  tree.WriteFile("p/a.txt", "a");
  tree.WriteFile("p/c.md", "c");
}

TEST(NewNameCli, RenamesFilesWithEitherForm) {
  struct Case {
    std::string methodList;
    std::vector<std::pair<std::string, std::string>> files;  // new file and its content
  };
  const Case cases[] = {
      {R"({"methods": [{"methodname": "newname", "mask": "<name>_<inc nr:01>", "applyto": "name"}]})",
       {{"p/a_01.txt", "a"}, {"p/b_02.txt", "b"}, {"p/c_03.md", "c"}}},
      {"[methods]\r\nm1=methodname:\"newname\";mask:\"<name>_<inc nr:01>\";applyto:\"name\";\r\n",
       {{"p/a_01.txt", "a"}, {"p/b_02.txt", "b"}, {"p/c_03.md", "c"}}},
      {"[methods]\nm1=methodname:\"newname\";mask:\"<ext>.bak\";applyto:\"extension\";\n",
       {{"p/a.txt.bak", "a"}, {"p/b.txt.bak", "b"}, {"p/c.md.bak", "c"}}},
      // Two methods in order: the second sees the first one's result.
      {"[methods]\nm1=methodname:\"newname\";mask:\"x<name>\";\n"
       "m2=methodname:\"New Name\";mask:\"old\";applyto:\"extension\";\n",
       {{"p/xa.old", "a"}, {"p/xb.old", "b"}, {"p/xc.old", "c"}}},
      // Only the items the condition picks are renamed.
      {R"({"methods": [{"methodname": "newname", "mask": "n<inc nr>", "applyto": "nameandextension",
                        "condition": {"active": true, "field": "ext", "match": "equals", "pattern": "TXT"}}]})",
       {{"p/n1", "a"}, {"p/n2", "b"}, {"p/c.md", "c"}}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    WriteThreeFiles(tree);
    tree.WriteFile("m.brix", c.methodList);
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    EXPECT_EQ(r.ExitCode, 0) << c.methodList << "\n" << r.Output;
    EXPECT_TRUE(HasLine(r, "OK: 3")) << r.Output;
    std::vector<std::string> expected;
    for (const auto& [file, content] : c.files) expected.push_back(file);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(FilesIn(r, "p/"), expected) << c.methodList << "\n" << r.Output;
    for (const auto& [file, content] : c.files) EXPECT_EQ(tree.ReadFile(file), content);
  }
}

TEST(NewNameCli, TestModeShowsTheNamesAndLeavesTheDisk) {
  TempTree tree;
  WriteThreeFiles(tree);
  tree.WriteFile("m.brix",
                 "[methods]\nm1=methodname:\"newname\";mask:\"<name>_<inc nr:01>\";applyto:\"name\";\n");
  CliResult r = RunBrixc(tree, {"-v", "-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_TRUE(HasLine(r, "Methods: 1 - newname")) << r.Output;
  EXPECT_EQ(ResultLines(r),
            (std::vector<std::string>{
                "Result: , \"" + tree.Path("p/a.txt") + "\" -> \"" + tree.Path("p/a_01.txt") + "\"",
                "Result: , \"" + tree.Path("p/b.txt") + "\" -> \"" + tree.Path("p/b_02.txt") + "\"",
                "Result: , \"" + tree.Path("p/c.md") + "\" -> \"" + tree.Path("p/c_03.md") + "\"",
            }));
  EXPECT_EQ(FilesIn(r, "p/"), (std::vector<std::string>{"p/a.txt", "p/b.txt", "p/c.md"}));
}

TEST(NewNameCli, UnbalancedTagsFailEveryItemAndTouchNothing) {
  TempTree tree;
  WriteThreeFiles(tree);
  tree.WriteFile("m.brix", R"({"methods": [{"methodname": "newname", "mask": "<name_x"}]})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 3) << r.Output;
  EXPECT_TRUE(HasLine(r, "OK: 0")) << r.Output;
  EXPECT_TRUE(HasLine(r, "Failed: 3")) << r.Output;
  EXPECT_EQ(FilesIn(r, "p/"), (std::vector<std::string>{"p/a.txt", "p/b.txt", "p/c.md"}));
}

TEST(NewNameCli, SameNameForEveryItemIsResolvedByTheCollisionRule) {
  TempTree tree;
  tree.WriteFile("p/a.txt", "a");
  tree.WriteFile("p/b.txt", "b");
  tree.WriteFile("m.brix", R"({"methods": [{"methodname": "newname", "mask": "same"}],
                               "batchmode": "copy", "outputfolder": "../sorted",
                               "namecollision.rule": "append_number", "namecollision.separator": "_"})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  // The originals stay; the copies get distinct names.
  EXPECT_EQ(tree.ReadFile("p/a.txt"), "a");
  EXPECT_EQ(tree.ReadFile("p/b.txt"), "b");
  ASSERT_EQ(FilesIn(r, "sorted/"), (std::vector<std::string>{"sorted/same_001.txt", "sorted/same_002.txt"}))
      << r.Output;
  EXPECT_EQ(tree.ReadFile("sorted/same_001.txt"), "a");
  EXPECT_EQ(tree.ReadFile("sorted/same_002.txt"), "b");
}

TEST(NewNameCli, AMaskThatEmptiesTheNameFailsThatItem) {
  TempTree tree;
  tree.WriteFile("p/a.txt", "a");
  tree.WriteFile(
      "m.brix",
      "[methods]\nm1=methodname:\"newname\";mask:\"<nosuchfield>\";applyto:\"nameandextension\";\n");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 3) << r.Output;
  EXPECT_EQ(tree.ReadFile("p/a.txt"), "a");
}

// A tag asked for gigabytes (the content of a 3 GiB file, random letters)
// gives no more than a name could use, at once and without the memory: the
// name fails as too long, as any other does.
TEST(NewNameCli, TagsAskedForMoreThanANameHoldsFailAsTooLong) {
  TempTree tree;
  tree.WriteSparseFile("p/big.bin", std::int64_t{3} << 30, 0, std::string(5000, 'x'));
  for (const char* mask : {"<file content:0:2900000000>", "<rand str:300000000>", "<rand str:1000000000>"}) {
    SCOPED_TRACE(mask);
    tree.WriteFile("m.brix", NewNameList(mask));
    for (const bool test : {true, false}) {
      std::vector<std::string> args = {"-e", "m.brix", "-p", "p"};
      if (test) args.push_back("-v");
      const CliResult r = RunBrixc(tree, args);
      EXPECT_EQ(r.ExitCode, 3) << r.Output;
      const std::vector<std::string> results = ResultLines(r);
      ASSERT_EQ(results.size(), 1u) << r.Output;
      EXPECT_EQ(results[0].rfind("Result: : New name too long, \"" + tree.Path("p/big.bin") + "\" -> ", 0),
                0u);
      EXPECT_EQ(FilesIn(r, "p/"), std::vector<std::string>{"p/big.bin"});
    }
  }
}

}  // namespace
}  // namespace brix::testing
