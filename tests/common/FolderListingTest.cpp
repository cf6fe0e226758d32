// Folder listings on real temporary trees: masks, the regular-expression
// filter, natural and recursive order, entries that are never listed (hidden,
// system, shortcuts, linked folders), odd names, and the per-folder counts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/FolderListing.h"
#include "common/Regex.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using Names = std::vector<std::string>;
using testing::TempTree;

class FolderListing : public ::testing::Test {
 protected:
  // Paths relative to the tree, for readable expectations.
  Names Relative(const Names& paths) const {
    Names out;
    const std::string prefix = tree.Root() + "/";
    for (const std::string& p : paths)
      out.push_back(p.compare(0, prefix.size(), prefix) == 0 ? p.substr(prefix.size()) : "!" + p);
    return out;
  }
  Names Files(bool recursive, const Names& masks = {"*.*"}, const std::string& expression = "",
              bool invert = false, const std::string& relative = "") const {
    Names out;
    ListFiles(tree.Path(relative), recursive, out, masks, expression, invert);
    return Relative(out);
  }
  Names Folders(bool recursive) const {
    Names out;
    ListFolders(tree.Root(), out, recursive);
    return Relative(out);
  }
  void Link(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(symlink(target.c_str(), tree.Path(relative).c_str()), 0) << relative;
  }

  TempTree tree;
};

TEST_F(FolderListing, MasksTable) {
  for (const char* name : {"README", "A.JPG", "a.txt", "b.txt", "notes.md", "file"}) tree.WriteFile(name);
  struct Case {
    Names masks;
    Names expected;
  };
  const Case cases[] = {
      {{"*.*"}, {"A.JPG", "a.txt", "b.txt", "file", "notes.md", "README"}},
      {{"*.jpg"}, {"A.JPG"}},
      {{"*.txt", "a*"}, {"A.JPG", "a.txt", "b.txt"}},  // a.txt only once
      {{"[!a]*.txt"}, {"b.txt"}},
      {{"read*."}, {"README"}},  // the appended "." is matched too
      {{"*.gif", ""}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Files(false, c.masks), c.expected) << c.masks.size();
}

TEST_F(FolderListing, ExpressionTestsTheNameOnlyAndCanBeInverted) {
  for (const char* name : {"fa.txt", "gb.txt", "sub/fc.txt"}) tree.WriteFile(name);
  EXPECT_EQ(Files(true, {"*"}, "^f"), (Names{"fa.txt", "sub/fc.txt"}));
  EXPECT_EQ(Files(true, {"*"}, "^f", true), (Names{"gb.txt"}));
  // The first matching mask decides; a failed expression does not let a
  // later mask take the file.
  EXPECT_EQ(Files(false, {"g*", "*"}, "^f"), (Names{"fa.txt"}));
  EXPECT_THROW_MSG(Files(false, {"*"}, "("), ERegexError, "TRegExpr compile: missing closing parenthesis");
}

TEST_F(FolderListing, NaturalOrderPerFolderThenSubFoldersInByteOrder) {
  for (const char* name : {"file10.txt", "file2.txt", "b/file1.txt", "a/z.txt", "a/c/deep.txt", "a/B/x10.txt",
                           "a/B/x9.txt", "a/c/e/f.txt"})
    tree.WriteFile(name);
  EXPECT_EQ(Files(false), (Names{"file2.txt", "file10.txt"}));
  EXPECT_EQ(Files(true), (Names{"file2.txt", "file10.txt", "a/z.txt", "a/B/x9.txt", "a/B/x10.txt",
                                "a/c/deep.txt", "a/c/e/f.txt", "b/file1.txt"}));
  EXPECT_EQ(Folders(false), (Names{"a", "b"}));
  EXPECT_EQ(Folders(true), (Names{"a", "a/B", "a/c", "a/c/e", "b"}));
  // A trailing "/" on the folder gives the same paths, without a doubled "/".
  Names withSlash;
  ListFiles(tree.Root() + "/", false, withSlash, {"*"}, "", false);
  EXPECT_EQ(Relative(withSlash), (Names{"file2.txt", "file10.txt"}));
}

TEST_F(FolderListing, SkipsHiddenSystemShortcutsAndNeverEntersLinkedFolders) {
  tree.WriteFile("a.txt");
  tree.WriteFile(".hidden.txt");
  tree.WriteFile(".hid/in.txt");
  tree.WriteFile("go.lnk");
  tree.WriteFile("GO2.LNK");
  tree.WriteFile("sub/s.txt");
  ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0600), 0);
  Link("sub", "linkdir");
  Link("..", "sub/up");  // a loop back to the root
  Link("a.txt", "linked.txt");
  Link("missing", "dangling.txt");

  EXPECT_EQ(Files(true), (Names{"a.txt", "dangling.txt", "linked.txt", "sub/s.txt"}));
  EXPECT_EQ(Folders(true), (Names{"linkdir", "sub", "sub/up"}));

  std::int64_t files = -1, folders = -1;
  CountFilesAndFolders(tree.Root(), files, folders);
  EXPECT_EQ(files, 5);    // a.txt, dangling.txt, go.lnk, GO2.LNK, linked.txt
  EXPECT_EQ(folders, 2);  // linkdir, sub
}

// Each file comes with whether its folder entry told it is a regular file:
// a link, to a file or to nowhere, did not.
TEST_F(FolderListing, FilesComeWithWhetherTheirEntryToldTheirKind) {
  tree.WriteFile("b.txt");
  tree.WriteFile("sub/c.txt");
  Link(tree.Path("b.txt"), "a-link.txt");
  Link("/nonexistent/x", "dangling.txt");
  Names out;
  std::vector<bool> told;
  ListFiles(tree.Root(), true, out, {"*.*"}, "", false, nullptr, &told);
  EXPECT_EQ(Relative(out), (Names{"a-link.txt", "b.txt", "dangling.txt", "sub/c.txt"}));
  EXPECT_EQ(told, (std::vector<bool>{false, true, false, true}));
  // The regular-expression filter keeps each flag with its path.
  FilterByRegex(out, "(link|c)\\.txt$", told);
  EXPECT_EQ(Relative(out), (Names{"a-link.txt", "sub/c.txt"}));
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST_F(FolderListing, NamesThatAreNotUtf8) {
  const std::string bad = "bad\xFF\xC3.txt";
  tree.WriteFile(bad);
  tree.WriteFile("dir\xFE/in.txt");
  EXPECT_EQ(Files(true, {"*.txt"}), (Names{bad, "dir\xFE/in.txt"}));
  EXPECT_EQ(Files(false, {"bad??.*"}), (Names{bad}));
  EXPECT_EQ(Files(false, {"*"}, "txt$"), (Names{bad}));
  EXPECT_EQ(Folders(true), (Names{"dir\xFE"}));
}

TEST_F(FolderListing, UnreadableOrMissingFoldersAreSkipped) {
  Names out;
  ListFiles(tree.Path("missing"), true, out, {"*"}, "", false);
  ListFolders(tree.Path("missing"), out, true);
  EXPECT_TRUE(out.empty());
  tree.WriteFile("a.txt");
  tree.WriteFile("locked/x.txt");
  tree.WriteFile("locked/inner/z.txt");
  tree.WriteFile("open/y.txt");
  // Permissions do not stop root, so the folder is refused by the fake.
  testing::FakeSystemCalls fake;
  fake.Fail(testing::SysCall::OpenDir, EACCES, tree.Path("locked"));
  testing::SystemCallsGuard guard(fake);
  EXPECT_EQ(Files(true), (Names{"a.txt", "open/y.txt"}));
  // The folder itself is still listed; nothing below it is.
  EXPECT_EQ(Folders(true), (Names{"locked", "open"}));
  EXPECT_EQ(FirstFileIn(tree.Path("locked")), "");
  EXPECT_EQ(fake.OpenHandles(), 0u);
}

TEST_F(FolderListing, FirstFileIn) {
  tree.MakeDir("empty");
  tree.WriteFile("onlysubs/inner/x.txt");
  tree.WriteFile("files/.hidden");
  tree.WriteFile("files/file10");
  tree.WriteFile("files/file2.txt");
  EXPECT_EQ(FirstFileIn(tree.Path("empty")), "");
  EXPECT_EQ(FirstFileIn(tree.Path("onlysubs")), "");
  EXPECT_EQ(FirstFileIn(tree.Path("files")), tree.Path("files/file2.txt"));
}

TEST(FilterByRegex, KeepsMatchingEntriesInOrder) {
  Names list{"/p/one.jpg", "/p/two.JPG", "/p/jpg/three.png", "line as written", "/p/four.jpg"};
  FilterByRegex(list, "jpg$");
  EXPECT_EQ(list, (Names{"/p/one.jpg", "/p/four.jpg"}));
  list = {"/p/jpg/three.png", "x"};
  FilterByRegex(list, "jpg");  // anywhere in the entry, folders included
  EXPECT_EQ(list, (Names{"/p/jpg/three.png"}));
  list = {"a\xFF", "b"};
  FilterByRegex(list, "^a");
  EXPECT_EQ(list, (Names{"a\xFF"}));
}

TEST(FilterByRegex, InvalidExpressionThrowsAndLeavesTheList) {
  Names list{"a", "b"};
  EXPECT_THROW_MSG(FilterByRegex(list, "[a"), ERegexError, ::testing::StartsWith("TRegExpr compile: "));
  EXPECT_EQ(list, (Names{"a", "b"}));
}

TEST(IsShortcutFile, EndsWithLnkIgnoringCase) {
  EXPECT_TRUE(IsShortcutFile("a.lnk"));
  EXPECT_TRUE(IsShortcutFile("A.LnK"));
  EXPECT_TRUE(IsShortcutFile(".lnk"));
  EXPECT_FALSE(IsShortcutFile("lnk"));
  EXPECT_FALSE(IsShortcutFile("a.lnk.txt"));
}

TEST(ItemCountCache, CountsEachFolderOnceUntilCleared) {
  TempTree tree;
  tree.WriteFile("one.txt");
  tree.MakeDir("sub");
  TItemCountCache cache;
  const std::string key = tree.Root() + "/";
  TItemCount first = cache.Get(key);
  EXPECT_EQ(first.Files, 1);
  EXPECT_EQ(first.Folders, 1);

  tree.WriteFile("two.txt");
  EXPECT_EQ(cache.Get(key).Files, 1);          // cached
  EXPECT_EQ(cache.Get(tree.Root()).Files, 2);  // another key text: counted anew

  cache.Clear();
  EXPECT_EQ(cache.Get(key).Files, 2);
}

// A listing has read each folder already: the counts its items ask for come
// from that reading (hidden and system entries left out, shortcuts counted as
// files), under the key each kind of item asks with.
TEST(ItemCountCache, ListingsFillIt) {
  TempTree tree;
  tree.WriteFile("top/a.jpg");
  tree.WriteFile("top/b.txt");
  tree.WriteFile("top/x.lnk");
  tree.WriteFile("top/.hidden");
  tree.MakeDir("top/sub/deeper");
  tree.WriteFile("top/sub/c.jpg");
  ASSERT_EQ(mkfifo(tree.Path("top/fifo").c_str(), 0600), 0);
  TItemCountCache cache;
  testing::FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);

  std::vector<std::string> files;
  ListFiles(tree.Path("top"), true, files, {"*.jpg"}, "", false, &cache);
  std::vector<std::string> folders;
  ListFolders(tree.Path("top"), folders, true, &cache);
  const int listed = fake.Calls(testing::SysCall::OpenDir);
  const std::pair<std::string, TItemCount> cases[] = {
      {tree.Path("top") + "/", {1, 3}},      // folders first, then files
      {tree.Path("top/sub") + "/", {1, 1}},  // the file items' key
      {tree.Path("top/sub"), {1, 1}},        // the folder items' key
      {tree.Path("top/sub/deeper"), {0, 0}},
  };
  for (const auto& [key, counts] : cases) {
    EXPECT_EQ(cache.Get(key).Folders, counts.Folders) << key;
    EXPECT_EQ(cache.Get(key).Files, counts.Files) << key;
  }
  EXPECT_EQ(fake.Calls(testing::SysCall::OpenDir), listed);  // nothing read again
}

// A folder the run has listed answers for the names it did not hold without
// asking the disk; a name it held, a folder never listed (or listed under
// another text), "." and ".." are asked. Whether the folder tells names
// apart by letter case is asked once: a name differing from a listed one
// only in case that the disk then finds (as a case-folding file system
// would) keeps every answer with the disk. Clearing the counts forgets the
// listings.
TEST(ListedStateOf, AListedFolderAnswersForTheNamesItDidNotHold) {
  TempTree tree;
  tree.WriteFile("top/a.jpg");
  tree.WriteFile("top/.hidden");
  tree.MakeDir("top/sub");
  tree.WriteFile("other/x.jpg");
  tree.WriteFile("digits/123");
  TItemCountCache listings;
  Names files;
  ListFiles(tree.Path("top"), false, files, {"*.*"}, "", false, &listings);
  ListFiles(tree.Path("digits"), false, files, {"*.*"}, "", false, &listings);
  const std::string top = tree.Path("top") + "/";
  // Made after the listing: the listing does not see it.
  tree.WriteFile("top/late.jpg");

  testing::FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);
  auto asked = [&fake] { return fake.Calls(testing::SysCall::Lstat) + fake.Calls(testing::SysCall::Stat); };
  // The first answer from the listing also asks, once, for ".HIDDEN": the
  // first listed name with a letter, its letters' case turned.
  EXPECT_EQ(listings.ListedStateOf(top + "b.jpg"), TPathState::Missing);
  EXPECT_EQ(asked(), 1);
  struct Case {
    std::string path;
    TPathState state;
    bool asksTheDisk;
  };
  const Case cases[] = {
      {top + "c.jpg", TPathState::Missing, false},
      {top + "late.jpg", TPathState::Missing, false},  // the listing's answer
      {top + "a.jpg", TPathState::File, true},
      {top + ".hidden", TPathState::File, true},
      {top + "sub", TPathState::Folder, true},
      {top + ".", TPathState::Folder, true},
      {top + "..", TPathState::Folder, true},
      {top + "sub/a.jpg", TPathState::Missing, true},             // sub was not listed
      {tree.Path("top") + "//c.jpg", TPathState::Missing, true},  // another text of the folder
      {tree.Path("other/x.jpg"), TPathState::File, true},
      {tree.Path("other/y.jpg"), TPathState::Missing, true},
      {tree.Path("digits/456"), TPathState::Missing, true},  // no letter to tell case by
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int before = asked();
    EXPECT_EQ(listings.ListedStateOf(c.path), c.state);
    EXPECT_EQ(asked() > before, c.asksTheDisk);
  }

  // A folder whose ".HIDDEN" the disk finds folds case: the disk is asked.
  listings.Clear();
  ListFiles(tree.Path("top"), false, files, {"*.*"}, "", false, &listings);
  tree.WriteFile("top/.HIDDEN");
  EXPECT_EQ(listings.ListedStateOf(top + "d.jpg"), TPathState::Missing);
  const int before = asked();
  EXPECT_EQ(listings.ListedStateOf(top + "late.jpg"), TPathState::File);
  EXPECT_GT(asked(), before);

  // ".HIDDEN" and ".hidden" were both listed: the folder tells names apart
  // by case, and nothing needs to be asked.
  listings.Clear();
  ListFiles(tree.Path("top"), false, files, {"*.*"}, "", false, &listings);
  const int listed = asked();
  EXPECT_EQ(listings.ListedStateOf(top + "e.jpg"), TPathState::Missing);
  EXPECT_EQ(asked(), listed);

  listings.Clear();
  EXPECT_EQ(listings.ListedStateOf(top + "late.jpg"), TPathState::File);
  listings.Clear();
}

}  // namespace
}  // namespace brix
