// The INI reader: sections, keys, comments, line ends and integer values.
#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "support/TempTree.h"

namespace brix {
namespace {

// Loads INI text from memory, or from files in a temporary tree, and compares what the readers
// return with fixed expectations. The lookups take a section, a key and a fallback. The fallbacks
// "x" and -7 are the value of no tested entry, so getting one back shows that nothing usable was
// found. Each test builds its own readers, so no state passes between tests.
TEST(IniFile, ReadsSectionsKeysAndValues) {
  TIniFile ini;
  ini.LoadFromText(
      "\xEF\xBB\xBF[First]\r\n"
      "; a comment\r\n"
      "# another comment\n"
      "  Key One = value; with a semicolon \r\n"
      "empty=\n"
      "novalue line\n"
      "dup=1\n"
      "dup=2\n"
      "[second]\n"
      "eq=a=b\n"
      "[FIRST]\n"
      "later=3\n");
  EXPECT_TRUE(ini.SectionExists("first"));
  EXPECT_TRUE(ini.SectionExists("SECOND"));
  EXPECT_FALSE(ini.SectionExists("third"));
  // File order and the spelling of the first header are kept; "[FIRST]" reopens "First" and adds
  // no entry.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"First", "second"}));

  EXPECT_EQ(ini.ReadString("first", "KEY ONE", "x"), "value; with a semicolon");
  // A key with nothing after "=" is present, so its empty value wins over the fallback.
  EXPECT_EQ(ini.ReadString("first", "empty", "x"), "");
  EXPECT_EQ(ini.ReadString("first", "dup", "x"), "1");  // the first of duplicates
  EXPECT_EQ(ini.ReadString("first", "missing", "x"), "x");
  EXPECT_EQ(ini.ReadString("third", "dup", "x"), "x");
  // Only the first "=" separates key from value.
  EXPECT_EQ(ini.ReadString("second", "eq", "x"), "a=b");
  EXPECT_EQ(ini.ReadString("second", "dup", "x"), "x");

  // Unlike ReadString, the listing keeps both duplicates. The line without "=" yields no entry,
  // and "later" joins from the reopened section.
  TIniValues expected = {
      {"Key One", "value; with a semicolon"}, {"empty", ""}, {"dup", "1"}, {"dup", "2"}, {"later", "3"}};
  EXPECT_EQ(ini.ReadSectionValues("first"), expected);
  EXPECT_TRUE(ini.ReadSectionValues("third").empty());
}

TEST(IniFile, EntriesBeforeAnySectionAndLongLines) {
  std::string longValue(100000, 'v');
  TIniFile ini;
  ini.LoadFromText("orphan=1\n[s]\nlong=" + longValue);  // no line end at the end
  // Entries above the first header belong to no section, not even to one with an empty name.
  EXPECT_EQ(ini.ReadString("", "orphan", "x"), "x");
  EXPECT_EQ(ini.ReadString("s", "long", "x"), longValue);
}

TEST(IniFile, ReadIntegerTakesOnlyDecimalIntegers) {
  struct Case {
    const char* value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"1", 1},
      {" 12 ", 12},
      {"+5", 5},
      {"-3", -3},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", -7},
      {"abc", -7},
      {"12abc", -7},
      {"", -7},
      {"+-1", -7},
      {"+", -7},
      {"1.5", -7},
      {"0x10", -7},
  };
  for (const Case& c : cases) {
    TIniFile ini;
    ini.LoadFromText(std::string("[s]\nn=") + c.value + "\n");
    EXPECT_EQ(ini.ReadInteger("s", "n", -7), c.expected) << "value " << c.value;
  }
  TIniFile ini;
  EXPECT_EQ(ini.ReadInteger("s", "n", -7), -7);
}

TEST(IniFile, MissingOrUnreadableFileReadsAsEmpty) {
  testing::TempTree tree;
  tree.WriteFile("good.ini", "[globalsettings]\nlocation=1\n");
  tree.MakeDir("folder.ini");
  EXPECT_EQ(TIniFile(tree.Path("good.ini")).ReadInteger("GlobalSettings", "Location", 0), 1);
  EXPECT_FALSE(TIniFile(tree.Path("missing.ini")).SectionExists("globalsettings"));
  // The path exists but is a directory: construction must not throw, and the result is as empty as
  // for a missing file.
  EXPECT_FALSE(TIniFile(tree.Path("folder.ini")).SectionExists("globalsettings"));
  EXPECT_EQ(TIniFile(tree.Path("good.ini")).FileName(), tree.Path("good.ini"));
}

}  // namespace
}  // namespace brix
