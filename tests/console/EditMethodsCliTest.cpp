// Black-box runs of the new case, remove, add, list, move, trim, renumber
// and swap methods: real renames from method lists in both forms, a number
// beyond 64 bits that ends the run before any file is touched, and an
// invalid expression that fails only its items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

// Each case runs twice, once from the JSON list and once from the INI list, and both runs must
// leave the same names.
TEST(EditMethodsCli, EachMethodRenamesFilesFromBothForms) {
  struct Case {
    std::string json, ini;  // one method in each form
    // The order of before is free, but after is compared element by element and so must stand in
    // the order NamesIn gives; these lists are in byte order, with "Song - Artist.mp3" ahead of
    // "a-b.mp3".
    std::vector<std::string> before, after;
  };
  // In the move case, four characters are taken from behind the "_" and put at position 1, so
  // "trip_2024" becomes "2024trip_" and the extension stays.
  const Case cases[] = {
      {R"({"methodname": "newcase", "casetype": "uppercase_firstletter_word"})",
       R"(methodname:"newcase";casetype:"uppercase_firstletter_word";)",
       {"my holiday.jpg", "\xC3\xA9t\xC3\xA9 photo.txt"},
       {"My Holiday.jpg", "\xC3\xA9t\xC3\xA9 Photo.txt"}},
      // Backwards positions count characters: "é" is one.
      {R"({"methodname": "remove", "start": "1", "count": "2", "backwards": true})",
       R"(methodname:"remove";start:"1";count:"2";backwards:"1";)",
       {"caf\xC3\xA9"
        "12.txt",
        "photo12.jpg"},
       {"caf\xC3\xA9.txt", "photo.jpg"}},
      {R"({"methodname": "add", "position": "0", "add": "-<ext>", "backwards": true})",
       R"(methodname:"add";position:"0";add:"-<ext>";backwards:"1";)",
       {"a.jpg", "\xC3\xA9.txt"},
       {"a-jpg.jpg", "\xC3\xA9-txt.txt"}},
      // Lines go to the items in name order; the third keeps its name.
      {R"({"methodname": "list", "newnames": "one\r\ntwo"})",
       R"(methodname:"list";newnames:"one$?$13$:$$?$10$:$two";)",
       {"c.jpg", "a.jpg", "b.jpg"},
       {"c.jpg", "one.jpg", "two.jpg"}},
      {R"({"methodname": "move", "movefrom": "_", "movecount": "4", "moveto": "1"})",
       R"(methodname:"move";movefrom:"_";movecount:"4";moveto:"1";)",
       {"trip_2024.jpg", "\xC3\xA9t\xC3\xA9_1999.txt"},
       {"1999\xC3\xA9t\xC3\xA9_.txt", "2024trip_.jpg"}},
      {R"({"methodname": "trim"})",
       R"(methodname:"trim";characters:"";)",
       {"--report_.pdf", "_\xC3\xA9_.txt"},
       {"report.pdf", "\xC3\xA9.txt"}},
      {R"({"methodname": "renumber"})",
       R"(methodname:"renumber";)",
       {"img7.jpg", "img3.jpg"},
       {"img1.jpg", "img2.jpg"}},
      {R"({"methodname": "swap", "separator": " - "})",
       R"(methodname:"swap";separator:" - ";)",
       {"Artist - Song.mp3", "a-b.mp3"},
       {"Song - Artist.mp3", "a-b.mp3"}},
  };
  for (const Case& c : cases) {
    for (const std::string& list :
         {R"({"methods": [)" + c.json + "]}", "[methods]\r\nm1=" + c.ini + "\r\n"}) {
      // A run renames the files on disk, so the second form needs a fresh tree with the old names.
      TempTree tree;
      for (const std::string& name : c.before) tree.WriteFile("p/" + name, name);
      tree.WriteFile("m.brix", list);
      CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
      // The checks don't stop the loop, so one failing form still lets the others run; the printed
      // list tells which one failed.
      EXPECT_EQ(r.ExitCode, 0) << list << "\n" << r.Output;
      EXPECT_EQ(NamesIn(r, "p"), c.after) << list;
    }
  }
}

TEST(EditMethodsCli, RenumberBeyond64BitsEndsTheRunUntouched) {
  TempTree tree;
  tree.WriteFile("p/a1.jpg", "1");
  // Twenty digits, above the largest unsigned 64-bit value, 18446744073709551615.
  tree.WriteFile("p/b99999999999999999999.jpg", "2");
  tree.WriteFile("m.brix", R"({"methods": [{"methodname": "renumber", "change": "relative"}]})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  // Exit code 1 means the whole run ended with an error, unlike the 3 for failed items in the next
  // test.
  EXPECT_EQ(r.ExitCode, 1);
  std::vector<std::string> lines = Lines(r.Output);
  // Calling back() on an empty vector is undefined, so the test has to stop here when nothing was
  // printed.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Error: \"99999999999999999999\" is an invalid integer");
  // a1.jpg has a number that can be read, yet it keeps its name too.
  EXPECT_EQ(NamesIn(r, "p"), (std::vector<std::string>{"a1.jpg", "b99999999999999999999.jpg"}));
}

TEST(EditMethodsCli, RemoveWithInvalidExpressionFailsItsItems) {
  TempTree tree;
  tree.WriteFile("p/a.jpg", "1");
  tree.WriteFile("p/b.jpg", "2");
  // The condition limits the broken "(" to the item named "a"; the add method has no condition and
  // would apply to both.
  tree.WriteFile("m.brix", R"({"methods": [
      {"methodname": "remove", "start": "(", "regularexpressions": true,
       "condition": {"active": true, "pattern": "a", "field": "name", "match": "equals"}},
      {"methodname": "add", "add": "x"}]})");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 3) << r.Output;
  EXPECT_NE(r.Output.find("Result: : TRegExpr compile: missing closing parenthesis, \"" +
                          tree.Path("p/a.jpg") + "\""),
            std::string::npos)
      << r.Output;
  // The failed item gets no later change either, or it would be xa.jpg; b skips the remove and
  // still gets its "x".
  EXPECT_EQ(NamesIn(r, "p"), (std::vector<std::string>{"a.jpg", "xb.jpg"}));
}

}  // namespace
}  // namespace brix::testing
