// The undo list: its items, the exact bytes of its JSON file (escapes, names
// that are not UTF-8, CR LF lines), the file names taken in the undo-lists
// folder, which never replace an existing list, write errors, and the file
// reserved before a run with its journal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/GlobalSettings.h"
#include "engine/UndoList.h"
#include "items/RenInfo.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"
#include "support/UndoReading.h"

namespace brix {
namespace {

using testing::FakeSystemCalls;
using testing::SysCall;
using testing::TempTree;
using testing::UndoPairs;
using Names = std::vector<std::string>;

// A rejected date fails the test through EXPECT_TRUE but does not stop it; the caller then goes on
// with whatever value holds.
TDateTime Encode(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, ms, value));
  return value;
}

TEST(UndoList, JSONTextIsExact) {
  TUndoList list;
  // In the text a quote and a backslash each get a backslash in front.
  list.Add("/home/u/say \"hi\".txt", "/home/u/back\\slash.txt");
  list.Add(std::string("/p/ctl\x01\t\n\x1f.txt"),
           "/p/Gr\xC3\xB6\xC3\x9F"
           "e \xE2\x82\xAC.jpg");
  // Not UTF-8: each byte is written as the lone surrogate U+DC00 + byte.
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
      "      \"oldfilename\" : \"/p/bad\\udcff\\udcc3.txt\",\r\n"
      "      \"newfilename\" : \"/p/x.txt\"\r\n"
      "    }\r\n"
      "  ]\r\n"
      "}";
  // The 900 milliseconds are cut off, not rounded: the text says 06:07:08.
  EXPECT_EQ(list.ToJSONText(Encode(2024, 3, 5, 6, 7, 8, 900)), expected);
}

// With no items the array closes on its own line as [], without the line breaks that a filled one
// has.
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
  // Set by hand, so that Clear can be seen to forget the file name along with the items.
  list.FileName = "/x/1.json";
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.FileName, "");

  // With both names blank the old one is reported, so it is checked first. Neither refused call
  // adds an item, as the count below shows.
  EXPECT_THROW_MSG(list.Add("", ""), Exception, "Old filename cannot be blank");
  EXPECT_THROW_MSG(list.Add("/a", ""), Exception, "New filename cannot be blank");
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(TUndoList::UndoTypeToStr(TUndoType::Files), "files");
  EXPECT_EQ(TUndoList::UndoTypeToStr(TUndoType::Folders), "folders");
  EXPECT_THROW_MSG(TUndoList::UndoTypeToStr(static_cast<TUndoType>(2)), Exception, "Unknown undotype");
  // The bad mode is accepted here and refused when the text is built, with its number in the
  // message.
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
  // The name is the count of seconds since 1970: 2024-01-02 03:04:05 gives 1704164645, and the 999
  // milliseconds are dropped.
  EXPECT_EQ(first.SaveToFolder(folder, now), folder + "/1704164645.json");
  EXPECT_EQ(first.FileName, folder + "/1704164645.json");

  TUndoList second;
  // The counter starts at 2 and is put straight after the digits, so 1704164645 becomes
  // 17041646452. The folder may be given with or without its closing slash; the result has one
  // either way.
  EXPECT_EQ(second.SaveToFolder(folder + "/", now), folder + "/17041646452.json");
  // A folder holding the next name is passed over too.
  tree.MakeDir("UndoLists/17041646453.json");
  TUndoList third;
  // A mode of its own makes this list's text differ from the second one, which is empty too; the
  // comparisons below could not tell them apart otherwise.
  third.BatchMode = TBatchMode::Copy;
  EXPECT_EQ(third.SaveToFolder(folder, now), folder + "/17041646454.json");

  // Read back after all three saves, so that a later save that wrote over an earlier file would
  // show.
  EXPECT_EQ(tree.ReadFile("UndoLists/1704164645.json"), first.ToJSONText(now));
  EXPECT_EQ(tree.ReadFile("UndoLists/17041646452.json"), second.ToJSONText(now));
  EXPECT_EQ(tree.ReadFile("UndoLists/17041646454.json"), third.ToJSONText(now));
}

TEST(UndoList, SaveUsesTheUndoListsFolder) {
  TempTree tree;
  // This settings file in the program folder leads to the data folder prog/BrixData, where the
  // list is expected below.
  tree.WriteFile("prog/globalsettings", "[globalsettings]\nlocation=1\n");
  tree.MakeDir("prog/BrixData/UndoLists");
  SetProgramFolderForTesting(tree.Path("prog"));
  // Paths worked out before the program folder changed would otherwise still be used by Save.
  ResetPathCaches();
  TUndoList list;
  const std::string fileName = list.Save();
  // Put back before the checks, because later tests in the same process must not look for their
  // folders in this tree, which is deleted at the end.
  SetProgramFolderForTesting("");
  ResetPathCaches();
  EXPECT_EQ(ExtractFilePath(fileName), tree.Path("prog/BrixData/UndoLists/"));
  // The five are prog/, its globalsettings, BrixData/, UndoLists/ and the new list; a journal or a
  // temporary file left over would make six.
  EXPECT_EQ(tree.List().size(), 5u);
  // Save takes the current time, so neither the file name nor the whole text can be fixed here;
  // the empty item array is enough to know the list by.
  EXPECT_NE(tree.ReadFile("prog/BrixData/UndoLists/" + ExtractFileName(fileName)).find("\"files\" : []"),
            std::string::npos);
}

TEST(UndoList, WriteErrorsCarryTheSystemsReason) {
  TempTree tree;
  tree.WriteFile("taken.json", "old");
  TUndoList list;
  // Date 0 is 1899-12-30, which lies 25569 days before 1970: 25569 * 86400 seconds gives the name
  // -2209161600. Dates before 1970 thus get a minus sign and are not refused.
  EXPECT_THROW_MSG(
      list.SaveToFolder(tree.Path("missing"), 0), EFileError,
      "Unable to create file \"" + tree.Path("missing") + "/-2209161600.json\": No such file or directory");
  // SaveToFile looks for no other name when its own is taken: it fails and leaves the old file as
  // it was. SaveToFolder is the one that counts on.
  EXPECT_THROW_MSG(list.SaveToFile(tree.Path("taken.json")), EFileError,
                   "Unable to create file \"" + tree.Path("taken.json") + "\": File exists");
  // Neither failed save may leave a name behind, or the list would seem to be stored.
  EXPECT_EQ(list.FileName, "");
  EXPECT_EQ(tree.ReadFile("taken.json"), "old");
  // An empty text is no error, but no file is made for it: the listing below lacks empty.json.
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
  // a.json and a2.json both exist, so the third name is a3.json. The number goes before the
  // extension, and a dot in a folder's name is no extension: x.y/name gives x.y/name2. A folder
  // does not count as taken here, unlike when a list is saved, so folder.json comes back
  // unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"free.json", "free.json"},     {"a.json", "a3.json"},     {"noext", "noext2"},
      {"folder.json", "folder.json"}, {"x.y/name", "x.y/name2"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(MakeUniqueFileName(tree.Path(name)), tree.Path(expected));
}

// Names as a disk may hold them: valid UTF-8, bytes that can never be UTF-8,
// cut sequences, overlong and surrogate forms, values above U+10FFFF, and
// text that merely looks like an escape.
const std::string kAwkwardNames[] = {
    "/p/plain.txt",
    "/p/Gr\xC3\xB6\xC3\x9F"
    "e \xE2\x82\xAC \xF0\x9F\x93\xB7.jpg",
    "/p/\xFF\xFE.txt",
    "/p/cut\xC3",
    "/p/\xE2\x82"
    "A.txt",
    "/p/\xC0\xAF.txt",
    "/p/\xED\xB2\x80.txt",
    "/p/\xF4\x90\x80\x80.txt",
    "/p/\x80\xBF.txt",
    "/p/lit\\udcff.txt",
    "/p/ctl\x01\x1f\x7f.txt",
    "/p/line\nbreak\x1b[31m\xC2\x9B.txt",
    "/p/q\"b\\s.txt",
};

UndoPairs AwkwardPairs() {
  UndoPairs pairs;
  // The lone C3 before ".new" starts a sequence that is never completed, so each new name is
  // invalid UTF-8 even where the old one is plain.
  for (const std::string& name : kAwkwardNames) pairs.emplace_back(name, name + "\xC3.new");
  return pairs;
}

TEST(UndoList, EveryNameComesBackByteForByte) {
  TUndoList list;
  const UndoPairs pairs = AwkwardPairs();
  for (const auto& [oldName, newName] : pairs) list.Add(oldName, newName);
  const std::string text = list.ToJSONText(Encode(2024, 3, 5, 6, 7, 8));
  EXPECT_TRUE(testing::IsValidUTF8(text));
  EXPECT_EQ(testing::UndoEntries(text), pairs);
  // Valid names are written as they are, invalid bytes never are.
  EXPECT_NE(text.find(kAwkwardNames[1]), std::string::npos);
  // FF and FE can never occur in UTF-8, so each is escaped by itself.
  EXPECT_NE(text.find("/p/\\udcff\\udcfe.txt"), std::string::npos);
  // ED B2 80 is how U+DC80 would look if surrogates were allowed in UTF-8. Passed through, it
  // would be read back as the single byte 80, so all three bytes are escaped.
  EXPECT_NE(text.find("/p/\\udced\\udcb2\\udc80.txt"), std::string::npos);
  // Here the backslash belongs to the name. It is doubled, so a reader gets the six characters
  // back and not the byte FF.
  EXPECT_NE(text.find("/p/lit\\\\udcff.txt"), std::string::npos);
  for (const TUndoItem& item : list.Items) {
    const std::string line = list.JournalRecord(1, item);
    EXPECT_TRUE(testing::IsValidUTF8(line));
    // A record must stay on one line because the journal is read line by line. One of the names
    // holds a line break, which has to be escaped for the only raw one to be at the end.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(testing::UndoEntries(line), (UndoPairs{{item.OldFilename, item.NewFilename}}));
  }
}

// The convention is Python's: json.load then os.fsencode gives the bytes.
TEST(UndoList, PythonReadsTheExactBytesBack) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  TempTree tree;
  tree.MakeDir("UndoLists");
  TUndoList list;
  // Reserved before the items are added, so that each Add also goes to the journal and both files
  // can be compared.
  list.Reserve(tree.Path("UndoLists"), Encode(2024, 1, 2, 3, 4, 5));
  const UndoPairs pairs = AwkwardPairs();
  for (const auto& [oldName, newName] : pairs) list.Add(oldName, newName);
  // Saving removes the journal, so a copy is taken while it still exists.
  tree.WriteFile("journal.copy", tree.ReadFile("UndoLists/1704164645.journal"));
  list.SaveReserved(Encode(2024, 1, 2, 3, 4, 6));
  // The script prints the pairs of the list, then those of the journal. It cuts the journal at the
  // first zero byte, since unused space may follow the records, skips the header line, and passes
  // over the result records, which carry no names.
  tree.WriteFile(
      "read.py",
      "import json, os, sys\n"
      "with open(sys.argv[1], encoding='utf-8') as f:\n"
      "    files = json.load(f)['files']\n"
      "with open(sys.argv[2], encoding='utf-8') as f:\n"
      "    files += [r for r in map(json.loads, f.read().split('\\0', 1)[0].splitlines()[1:])\n"
      "              if 'oldfilename' in r]\n"
      "for entry in files:\n"
      "    print(os.fsencode(entry['oldfilename']).hex(), os.fsencode(entry['newfilename']).hex())\n");
  // UTF-8 mode makes os.fsencode turn U+DC80 to U+DCFF back into single bytes whatever the locale
  // is. Errors join the output, so a Python traceback appears in the failure message.
  const std::string command = "PYTHONUTF8=1 python3 '" + tree.Path("read.py") + "' '" +
                              tree.Path("UndoLists/1704164645.json") + "' '" + tree.Path("journal.copy") +
                              "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;

  auto hex = [](const std::string& bytes) {
    std::string out;
    char two[3];
    for (const char c : bytes) {
      // Without the step through unsigned char, a byte such as C3 would be sign-extended where
      // char is signed, print as ffffffc3 and be cut to "ff" by the buffer.
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += two;
    }
    return out;
  };
  std::string expected;
  // Twice the same pairs: once from the saved list, once from the journal.
  for (int copy = 0; copy < 2; ++copy)
    for (const auto& [oldName, newName] : pairs) expected += hex(oldName) + " " + hex(newName) + "\n";
  EXPECT_EQ(output, expected);
}

TEST(UndoList, ReservedFileAndJournalUntilTheListIsSaved) {
  TempTree tree;
  tree.MakeDir("UndoLists");
  const std::string folder = tree.Path("UndoLists");
  TUndoList list(TUndoType::Folders);
  list.BatchMode = TBatchMode::Move;
  EXPECT_FALSE(list.Reserved());
  EXPECT_EQ(list.Reserve(folder, Encode(2024, 1, 2, 3, 4, 5, 999)), folder + "/1704164645.json");
  EXPECT_TRUE(list.Reserved());
  EXPECT_EQ(list.JournalName(), folder + "/1704164645.journal");
  // A reservation is not a saved list yet, so FileName stays blank until SaveReserved has
  // succeeded.
  EXPECT_EQ(list.FileName, "");
  // The empty file holds the name, so that nothing else can take it while the run goes on.
  EXPECT_EQ(tree.ReadFile("UndoLists/1704164645.json"), "");
  const std::string header =
      "{\"type\" : \"undojournal\", \"program\" : \"Brixley 4.08\", \"version\" : 4080000, "
      "\"undotype\" : \"folders\", \"batchmode\" : \"Move\"}\n";
  EXPECT_EQ(testing::JournalRecords(tree.ReadFile("UndoLists/1704164645.journal")), header);

  // Each operation is recorded before it is done and marked once it is over.
  list.Add("/a", "/b");
  // Begin writes the operation alone, whereas Add above wrote the operation and its "done" at
  // once. The item is not counted until End(true).
  list.Begin("/c\"", "/d\xFF");
  const std::string first =
      "{\"step\" : 1, \"operation\" : \"Move\", \"oldfilename\" : \"/a\", \"newfilename\" : \"/b\"}\n"
      "{\"step\" : 1, \"result\" : \"done\"}\n"
      "{\"step\" : 2, \"operation\" : \"Move\", \"oldfilename\" : \"/c\\\"\", \"newfilename\" : "
      "\"/d\\udcff\"}\n";
  // A run that broke off now would leave just this: step 2 without a result, so a reader can tell
  // that its outcome is unknown.
  EXPECT_EQ(testing::JournalRecords(tree.ReadFile("UndoLists/1704164645.journal")), header + first);
  EXPECT_EQ(list.Count(), 1u);
  list.End(true);
  // Steps count operations, not list items: this one is step 3, and after its failure the list
  // still holds two.
  list.Begin("/e", "/f");
  list.End(false);
  EXPECT_EQ(
      testing::JournalRecords(tree.ReadFile("UndoLists/1704164645.journal")),
      header + first +
          "{\"step\" : 2, \"result\" : \"done\"}\n"
          "{\"step\" : 3, \"operation\" : \"Move\", \"oldfilename\" : \"/e\", \"newfilename\" : \"/f\"}\n"
          "{\"step\" : 3, \"result\" : \"failed\"}\n");
  // Only what was done joins the list.
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.GetItem(1).NewFilename, "/d\xFF");

  // Later than the reservation: the file keeps the name made from 03:04:05, while the date inside
  // the text is 03:09:00.
  const TDateTime savedAt = Encode(2024, 1, 2, 3, 9, 0);
  EXPECT_EQ(list.SaveReserved(savedAt), folder + "/1704164645.json");
  EXPECT_EQ(list.FileName, folder + "/1704164645.json");
  EXPECT_FALSE(list.Reserved());
  EXPECT_EQ(tree.ReadFile("UndoLists/1704164645.json"), list.ToJSONText(savedAt));
  // The journal has served its purpose once the list is on disk, and is gone.
  EXPECT_EQ(tree.List(), (Names{"UndoLists/", "UndoLists/1704164645.json"}));
}

// The records of a run's items keep the items, not copies of their paths:
// the journal and the list come out byte for byte as from copies, the blank
// checks are the same, and only what was done joins the list, after the
// records added with their paths.
TEST(UndoList, RecordsOfItemsWriteWhatCopiesWould) {
  TempTree tree;
  const TDateTime at = Encode(2024, 1, 2, 3, 4, 5);
  TRenInfo a("/p/a.txt", true), c("/p/c\xFF.txt", true), e("/p/e.txt", true);
  const std::pair<TRenInfo*, const char*> names[] = {{&a, "/q/b\".txt"}, {&c, "/p/d.txt"}, {&e, "/p/f.txt"}};
  for (const auto& [item, target] : names) {
    // Folder and name are set apart, so that GetNewFullName puts the target together again.
    item->SetNewPath(ExtractFilePath(target));
    item->NewName = ExtractFileName(target);
  }
  TUndoList copies, records;
  // Both lists get the same time and a folder each, so their files have equal names and can be
  // compared whole.
  for (TUndoList* list : {&copies, &records}) {
    tree.MakeDir(list == &copies ? "copies" : "records");
    list->Reserve(tree.Path(list == &copies ? "copies" : "records"), at);
    list->Add("/x", "/y");
  }
  for (const auto& [item, target] : names) {
    copies.Begin(item->Filename(), item->GetNewFullName());
    records.BeginItem(*item, item->GetNewFullName());
    // The middle operation fails in both lists. It stays in the journals as failed but is kept out
    // of the lists, which leaves "/x" and two items, three in all.
    copies.End(item != &c);
    records.End(item != &c);
  }
  EXPECT_EQ(records.Count(), 3u);
  EXPECT_EQ(tree.ReadFile("records/1704164645.journal"), tree.ReadFile("copies/1704164645.journal"));
  EXPECT_EQ(records.ToJSONText(at), copies.ToJSONText(at));
  EXPECT_EQ(testing::UndoEntries(records.ToJSONText(at)),
            (UndoPairs{{"/x", "/y"}, {"/p/a.txt", "/q/b\".txt"}, {"/p/e.txt", "/p/f.txt"}}));

  TRenInfo blank("", true);
  EXPECT_THROW_MSG(records.BeginItem(blank, "/p/g.txt"), Exception, "Old filename cannot be blank");
  EXPECT_THROW_MSG(records.BeginItem(a, ""), Exception, "New filename cannot be blank");
  records.Clear();
  EXPECT_EQ(records.Count(), 0u);
}

// Records of items keep the paths they had when the operation began: items
// that change or go afterwards leave the saved list byte for byte as from
// copies. The paths are packed against the ones before them, which the pairs
// below stretch: nothing shared, all shared, an old path that extends the
// one before or is cut from it, lengths past one byte of count, bytes that
// are not UTF-8, a path larger than a block of records, new names like the
// old ones and new names in an order of their own, and enough records for
// several blocks.
TEST(UndoList, SavedRecordsOfItemsStayAsTheyWereWhenTheItemsChange) {
  TempTree tree;
  const TDateTime at = Encode(2024, 1, 2, 3, 4, 5);
  UndoPairs pairs = {
      {"/p/a.txt", "/p/b.txt"},
      {"/q/a.txt", "/p/a.txt"},
      {"/q/a.txt", "/q/a.txt"},
      {"/q/a.txt.bak", "/q/a"},
      {"/q/a", "/q/a.txt.bak"},
      {"/r/" + std::string(200, 'x') + ".jpg", "/r/" + std::string(200, 'x') + "_1.jpg"},
      {"/r/" + std::string(199, 'x') + "\xFF", "/r/\xC3" + std::string(300, 'y')},
      {"/s/" + std::string(70000, 'z'), "/s/" + std::string(70000, 'z') + "2"},
      {"/s/1", "/t/1"},
  };
  // Neighbours differ in a few digits, the case where packing shares most. Every thousandth name
  // adds a pair whose paths differ only in the case of the extension.
  for (int i = 0; i < 6000; ++i) {
    const std::string name = "/u/IMG_" + std::to_string(100000 + i);
    pairs.emplace_back(name + ".jpg", name + "_" + std::to_string(i) + ".jpg");
    if (i % 1000 == 0) pairs.emplace_back(name + ".xmp", name + ".XMP");
  }
  // The old numbers fall from 900 to 601 while the new ones rise from 1000 to 1299, so the new
  // names cannot be derived from the old.
  for (int i = 0; i < 300; ++i)
    pairs.emplace_back("/v/DSC" + std::to_string(900 - i) + ".jpg",
                       "/v/2021-03-04 05" + std::to_string(1000 + i) + ".jpg");

  TUndoList copies, records;
  tree.MakeDir("copies");
  tree.MakeDir("records");
  copies.Reserve(tree.Path("copies"), at);
  records.Reserve(tree.Path("records"), at);
  {
    // Held by pointer, so that the items stay at their addresses when the vector grows; the
    // records were given references to them.
    std::vector<std::unique_ptr<TRenInfo>> items;
    for (const auto& [oldName, newName] : pairs) {
      auto& item = items.emplace_back(std::make_unique<TRenInfo>(oldName, true));
      copies.Begin(oldName, newName);
      // The new name is passed in by itself, as the item's own target has not been set at this
      // point.
      records.BeginItem(*item, newName);
      copies.End(true);
      records.End(true);
      // The item moves on before the list is saved.
      item->SetNewPath("/elsewhere/");
      item->NewName = "other.txt";
    }
  }  // and goes
  // All items are destroyed by now. A record that still leaned on one would read freed memory or
  // show "/elsewhere/other.txt".
  EXPECT_EQ(records.Count(), pairs.size());
  const std::string expected = copies.ToJSONText(at);
  EXPECT_EQ(records.ToJSONText(at), expected);
  EXPECT_EQ(testing::UndoEntries(expected), pairs);
  records.SaveReserved(at);
  EXPECT_EQ(tree.ReadFile("records/1704164645.json"), expected);
  EXPECT_FALSE(tree.Exists("records/1704164645.journal"));
}

TEST(UndoList, ReservePassesOverEveryTakenName) {
  TempTree tree;
  tree.WriteFile("UndoLists/1704164645.json", "earlier");
  tree.WriteFile("UndoLists/17041646452.journal", "a run that never finished");
  tree.MakeDir("UndoLists/17041646453.json");
  TUndoList list;
  const std::string folder = tree.Path("UndoLists");
  // A name is free only if neither its list nor its journal exists: the first has a list, 2 has a
  // journal alone, 3 is a folder, so 4 is taken.
  EXPECT_EQ(list.Reserve(folder, Encode(2024, 1, 2, 3, 4, 5)), folder + "/17041646454.json");
  EXPECT_EQ(list.JournalName(), folder + "/17041646454.journal");
  EXPECT_EQ(tree.ReadFile("UndoLists/1704164645.json"), "earlier");
  EXPECT_EQ(tree.ReadFile("UndoLists/17041646452.journal"), "a run that never finished");
  // Passing over a name must not leave an empty list file beside the other run's journal.
  EXPECT_FALSE(tree.Exists("UndoLists/17041646452.json"));
}

TEST(UndoList, ReserveThatFailsLeavesNothingBehind) {
  struct Case {
    const char* name;
    SysCall call;
    int error;
    std::string failingFile;  // in the folder; "" for no injected failure
    std::string folder;       // relative to the tree
    std::string message;      // the file named and the reason
  };
  // The first two rows fail by the state of the disk itself, the others by an injected error.
  // Where the journal fails, the list file has already been made and must be removed again.
  const Case cases[] = {
      {"folder missing", SysCall::Open, 0, "", "missing",
       "missing/1704164645.json\": No such file or directory"},
      {"folder is a file", SysCall::Open, 0, "", "file", "file/1704164645.json\": Not a directory"},
      {"read-only", SysCall::Open, EROFS, "1704164645.json", "u",
       "u/1704164645.json\": Read-only file system"},
      {"disk full", SysCall::Write, ENOSPC, "1704164645.journal", "u",
       "u/1704164645.journal\": No space left on device"},
      {"journal refused", SysCall::Open, EACCES, "1704164645.journal", "u",
       "u/1704164645.journal\": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.WriteFile("file", "a file");
    tree.MakeDir("u");
    const Names before = tree.List();
    FakeSystemCalls fake;
    if (!c.failingFile.empty()) fake.Fail(c.call, c.error, tree.Path(c.folder + "/" + c.failingFile));
    TUndoList list;
    {
      // The fake calls are in force just for this block and end before the tree is checked.
      testing::SystemCallsGuard guard(fake);
      EXPECT_THROW_MSG(list.Reserve(tree.Path(c.folder), Encode(2024, 1, 2, 3, 4, 5)), EFileError,
                       "Unable to create file \"" + tree.Path(c.message));
    }
    EXPECT_FALSE(list.Reserved());
    EXPECT_EQ(tree.List(), before);
    // A file that was opened before the failure must be closed as well as removed.
    EXPECT_EQ(fake.OpenHandles(), 0u);
  }
}

TEST(UndoList, ReservedFileThatChangedDuringTheRun) {
  const TDateTime now = Encode(2024, 1, 2, 3, 4, 5);
  struct Case {
    const char* name;
    void (*change)(const TempTree&);
    std::string savedAs;
    Names listing;
  };
  const Case cases[] = {
      {"removed",
       [](const TempTree& t) { std::remove(t.Path("u/1704164645.json").c_str()); },
       "1704164645.json",
       {"u/", "u/1704164645.json"}},
      {"replaced",
       [](const TempTree& t) {
         // Deleted and written anew, the file has the reserved name but is no longer the reserved
         // file. The list must leave it alone and go to the next name.
         std::remove(t.Path("u/1704164645.json").c_str());
         t.WriteFile("u/1704164645.json", "someone else's");
       },
       "17041646452.json",
       {"u/", "u/1704164645.json", "u/17041646452.json"}},
      {"folder removed",
       [](const TempTree& t) { std::filesystem::remove_all(t.Path("u")); },
       "1704164645.json",
       {"u/", "u/1704164645.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.MakeDir("u");
    TUndoList list;
    list.Reserve(tree.Path("u"), now);
    list.Add("/a", "/b");
    c.change(tree);
    // A file that was only removed leaves its name free, so the list goes there after all; a
    // missing folder is made again. The list is saved in each case, since the run it describes has
    // already been done.
    EXPECT_EQ(list.SaveReserved(now), tree.Path("u/" + c.savedAs));
    EXPECT_EQ(tree.ReadFile("u/" + c.savedAs), list.ToJSONText(now));
    EXPECT_EQ(tree.List(), c.listing);
    // Only the "replaced" row lists three entries, the folder and two files; there the foreign
    // text must have survived.
    if (c.listing.size() == 3) {
      EXPECT_EQ(tree.ReadFile("u/1704164645.json"), "someone else's");
    }
  }
}

TEST(UndoList, FailedWritesKeepTheJournal) {
  TempTree tree;
  tree.MakeDir("u");
  FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);
  TUndoList list;
  fake.Fail(SysCall::Allocate, EOPNOTSUPP);
  list.Reserve(tree.Path("u"), Encode(2024, 1, 2, 3, 4, 5));
  list.Add("/a", "/b");
  // A journal line that cannot be written stops the caller; the list still
  // holds the operation.
  // (Where the file system cannot reserve space, each record is written.)
  fake.Fail(SysCall::Write, ENOSPC, tree.Path("u/1704164645.journal"));
  EXPECT_THROW_MSG(
      list.Add("/c", "/d"), EFileError,
      "Unable to write file \"" + tree.Path("u/1704164645.journal") + "\": No space left on device");
  // Add reports something already done, so the item joins the list although its record failed.
  // Dropping it would make that operation impossible to undo.
  EXPECT_EQ(list.Count(), 2u);
  // A record that cannot be written before an operation: the caller must not
  // do the operation, and nothing joins the list.
  EXPECT_THROW_MSG(
      list.Begin("/e", "/f"), EFileError,
      "Unable to write file \"" + tree.Path("u/1704164645.journal") + "\": No space left on device");
  // No operation is open after the failed Begin, so End neither adds an item nor writes to the
  // journal, where the injected error would still make it throw.
  list.End(true);
  EXPECT_EQ(list.Count(), 2u);
  // The journal's error is lifted first, so that the failure below comes from the list file alone.
  fake.ClearFailures();
  fake.Fail(SysCall::Write, EIO, tree.Path("u/1704164645.json"));
  EXPECT_THROW_MSG(list.SaveReserved(0), EFileError,
                   "Unable to write file \"" + tree.Path("u/1704164645.json") + "\": Input/output error");
  // Still reserved after the failed save: the journal remains as the record of the run.
  EXPECT_TRUE(list.Reserved());
  // "/c" is in the list in memory but never reached the journal, so just the first pair can be
  // read back from disk.
  EXPECT_EQ(testing::JournalDonePairs(tree.ReadFile("u/1704164645.journal")), (UndoPairs{{"/a", "/b"}}));
}

}  // namespace
}  // namespace brix
