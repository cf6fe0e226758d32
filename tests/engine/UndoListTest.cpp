// The undo list: its items, the exact bytes of its JSON file (escapes, raw
// bytes of names that are not UTF-8, CR LF lines), the file names taken in the
// undo-lists folder, which never replace an existing list, and write errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/GlobalSettings.h"
#include "common/PlatformUtils.h"
#include "engine/UndoList.h"
#include "support/ExpectThrow.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using testing::TempTree;
using Names = std::vector<std::string>;

TDateTime Encode(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
  return value;
}

TEST(UndoList, JSONTextIsExact) {
  TUndoList list;
  list.Add("/home/u/say \"hi\".txt", "/home/u/back\\slash.txt");
  list.Add(std::string("/p/ctl\x01\t\n\x1f.txt"),
           "/p/Gr\xC3\xB6\xC3\x9F"
           "e \xE2\x82\xAC.jpg");
  // Not UTF-8: the byte is written as it is, so the path survives exactly.
  list.Add("/p/bad\xFF\xC3.txt", "/p/x.txt");
  const std::string expected =
      "{\r\n"
      "  \"type\" : \"undo\",\r\n"
      "  \"datetime\" : \"2024-03-05 06:07:08\",\r\n"
      "  \"program\" : \"Brixley 4.08\",\r\n"
      "  \"version\" : 4080000,\r\n"
      "  \"undotype\" : \"files\",\r\n"
      "  \"batchmode\" : \"Rename\",\r\n"
      "  \"files\" : [\r\n"
      "    {\r\n"
      "      \"oldfilename\" : \"/home/u/say \\\"hi\\\".txt\",\r\n"
      "      \"newfilename\" : \"/home/u/back\\\\slash.txt\"\r\n"
      "    },\r\n"
      "    {\r\n"
      "      \"oldfilename\" : \"/p/ctl\\u0001\\t\\n\\u001f.txt\",\r\n"
      "      \"newfilename\" : \"/p/Gr\xC3\xB6\xC3\x9F"
      "e \xE2\x82\xAC.jpg\"\r\n"
      "    },\r\n"
      "    {\r\n"
      "      \"oldfilename\" : \"/p/bad\xFF\xC3.txt\",\r\n"
      "      \"newfilename\" : \"/p/x.txt\"\r\n"
      "    }\r\n"
      "  ]\r\n"
      "}";
  EXPECT_EQ(list.ToJSONText(Encode(2024, 3, 5, 6, 7, 8, 900)), expected);
}

TEST(UndoList, EmptyFolderMoveList) {
  TUndoList list(TUndoType::Folders);
  list.BatchMode = TBatchMode::Move;
  const std::string expected =
      "{\r\n"
      "  \"type\" : \"undo\",\r\n"
      "  \"datetime\" : \"1999-12-31 23:59:59\",\r\n"
      "  \"program\" : \"Brixley 4.08\",\r\n"
      "  \"version\" : 4080000,\r\n"
      "  \"undotype\" : \"folders\",\r\n"
      "  \"batchmode\" : \"Move\",\r\n"
      "  \"files\" : []\r\n"
      "}";
  EXPECT_EQ(list.ToJSONText(Encode(1999, 12, 31, 23, 59, 59)), expected);
}

TEST(UndoList, ItemsAndTexts) {
  TUndoList list;
  list.Add("/a", "/b");
  list.Add("/c", "/d");
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.GetItem(1).OldFilename, "/c");
  EXPECT_EQ(list.GetItem(1).NewFilename, "/d");
  list.FileName = "/x/1.json";
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.FileName, "");

  EXPECT_THROW_MSG(list.Add("", ""), Exception, "Old filename cannot be blank");
  EXPECT_THROW_MSG(list.Add("/a", ""), Exception, "New filename cannot be blank");
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(TUndoList::UndoTypeToStr(TUndoType::Files), "files");
  EXPECT_EQ(TUndoList::UndoTypeToStr(TUndoType::Folders), "folders");
  EXPECT_THROW_MSG(TUndoList::UndoTypeToStr(static_cast<TUndoType>(2)), Exception, "Unknown undotype");
  list.BatchMode = static_cast<TBatchMode>(9);
  EXPECT_THROW_MSG(list.ToJSONText(0), Exception, "Unknown batch mode (9)");
}

TEST(UndoList, SavesNeverReplaceAnEarlierList) {
  TempTree tree;
  tree.MakeDir("UndoLists");
  // The local clock time counted as UTC: the same number in every zone.
  const TDateTime now = Encode(2024, 1, 2, 3, 4, 5, 999);
  const std::string folder = tree.Path("UndoLists");
  TUndoList first;
  first.Add("/a", "/b");
  EXPECT_EQ(first.SaveToFolder(folder, now), folder + "/1704164645.json");
  EXPECT_EQ(first.FileName, folder + "/1704164645.json");

  TUndoList second;
  EXPECT_EQ(second.SaveToFolder(folder + "/", now), folder + "/17041646452.json");
  // A folder holding the next name is passed over too.
  tree.MakeDir("UndoLists/17041646453.json");
  TUndoList third;
  third.BatchMode = TBatchMode::Copy;
  EXPECT_EQ(third.SaveToFolder(folder, now), folder + "/17041646454.json");

  EXPECT_EQ(tree.ReadFile("UndoLists/1704164645.json"), first.ToJSONText(now));
  EXPECT_EQ(tree.ReadFile("UndoLists/17041646452.json"), second.ToJSONText(now));
  EXPECT_EQ(tree.ReadFile("UndoLists/17041646454.json"), third.ToJSONText(now));
}

TEST(UndoList, SaveUsesTheUndoListsFolder) {
  TempTree tree;
  tree.WriteFile("prog/globalsettings", "[globalsettings]\nlocation=1\n");
  tree.MakeDir("prog/BrixData/UndoLists");
  SetProgramFolderForTesting(tree.Path("prog"));
  ResetPathCaches();
  TUndoList list;
  const std::string fileName = list.Save();
  SetProgramFolderForTesting("");
  ResetPathCaches();
  EXPECT_EQ(ExtractFilePath(fileName), tree.Path("prog/BrixData/UndoLists/"));
  EXPECT_EQ(tree.List().size(), 5u);
  EXPECT_NE(tree.ReadFile("prog/BrixData/UndoLists/" + ExtractFileName(fileName)).find("\"files\" : []"),
            std::string::npos);
}

TEST(UndoList, WriteErrorsCarryTheSystemsReason) {
  TempTree tree;
  tree.WriteFile("taken.json", "old");
  TUndoList list;
  EXPECT_THROW_MSG(
      list.SaveToFolder(tree.Path("missing"), 0), EFileError,
      "Unable to create file \"" + tree.Path("missing") + "/-2209161600.json\": No such file or directory");
  EXPECT_THROW_MSG(list.SaveToFile(tree.Path("taken.json")), EFileError,
                   "Unable to create file \"" + tree.Path("taken.json") + "\": File exists");
  EXPECT_EQ(list.FileName, "");
  EXPECT_EQ(tree.ReadFile("taken.json"), "old");
  TUndoList::WriteTextToFile(tree.Path("empty.json"), "");
  EXPECT_EQ(tree.List(), (Names{"taken.json"}));
}

TEST(UndoList, MakeUniqueFileName) {
  TempTree tree;
  tree.WriteFile("a.json");
  tree.WriteFile("a2.json");
  tree.WriteFile("noext");
  tree.MakeDir("folder.json");
  tree.WriteFile("x.y/name");
  const std::pair<std::string, std::string> cases[] = {
      {"free.json", "free.json"},     {"a.json", "a3.json"},     {"noext", "noext2"},
      {"folder.json", "folder.json"}, {"x.y/name", "x.y/name2"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(MakeUniqueFileName(tree.Path(name)), tree.Path(expected));
}

}  // namespace
}  // namespace brix
