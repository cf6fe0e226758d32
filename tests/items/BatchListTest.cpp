// The batch list: order, duplicate paths and same-base-name groups.
#include <gtest/gtest.h>

#include "items/BatchList.h"
#include "items/RunContext.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

std::unique_ptr<TRenInfo> Item(const std::string& path, TMetaKinds kinds = kMetaKindOther,
                               bool isFile = true) {
  auto item = std::make_unique<TRenInfo>(path, isFile);
  item->IsImage = (kinds & kMetaKindImage) != 0;
  item->IsVideo = (kinds & kMetaKindVideo) != 0;
  item->IsAudio = (kinds & kMetaKindAudio) != 0;
  return item;
}

std::vector<std::string> Members(const TBatchList& list, const std::string& anyPath) {
  std::vector<std::string> names;
  TRenInfo probe(anyPath, true);
  if (const TBatchGroup* group = list.GroupOf(probe))
    for (const TRenInfo* member : group->Members) names.push_back(member->Filename());
  return names;
}

TEST(BatchList, GroupLeaders) {
  struct Added {
    std::string path;
    TMetaKinds kinds;
  };
  struct Case {
    std::vector<Added> added;
    std::vector<std::string> members;
  };
  const TMetaKinds image = kMetaKindImage, video = kMetaKindVideo, audio = kMetaKindAudio,
                   other = kMetaKindOther;
  const Case cases[] = {
      {{{"/p/photo.jpg", image}, {"/p/photo.cr2", image}, {"/p/photo.mp4", video}},
       {"/p/photo.mp4", "/p/photo.cr2", "/p/photo.jpg"}},
      {{{"/p/song.mp3", audio}, {"/p/song.jpg", image}}, {"/p/song.mp3", "/p/song.jpg"}},
      {{{"/p/song.jpg", image}, {"/p/song.mp3", audio}}, {"/p/song.mp3", "/p/song.jpg"}},
      {{{"/p/notes.txt", other}, {"/p/notes.doc", other}}, {"/p/notes.txt", "/p/notes.doc"}},
      {{{"/p/a.mov", video}, {"/p/a.mp4", video}, {"/p/a.wav", audio}}, {"/p/a.mov", "/p/a.mp4", "/p/a.wav"}},
      {{{"/p/x.xmp", other}, {"/p/X.JPG", image}}, {"/p/X.JPG", "/p/x.xmp"}},
  };
  for (const Case& c : cases) {
    TBatchList list;
    for (const Added& a : c.added) list.Add(Item(a.path, a.kinds));
    EXPECT_EQ(Members(list, c.added[0].path), c.members);
    // The list itself keeps the order added.
    ASSERT_EQ(list.Count(), c.added.size());
    for (std::size_t i = 0; i < c.added.size(); ++i) EXPECT_EQ(list.GetItem(i).Filename(), c.added[i].path);
  }
}

TEST(BatchList, FoldersSharingABaseNameKeepTheirOrder) {
  TBatchList list;
  list.Add(Item("/p/a.c", kMetaKindImage, false));
  list.Add(Item("/p/a.b", kMetaKindImage, false));
  EXPECT_EQ(Members(list, "/p/a.b"), (std::vector<std::string>{"/p/a.c", "/p/a.b"}));
  EXPECT_EQ(list.GroupOf(TRenInfo("/p/a.x", false)), nullptr);  // not in the list
}

TEST(BatchList, SamePathTwiceIsRefused) {
  TBatchList list;
  list.Add(Item("/p/a.txt"));
  EXPECT_THROW_MSG(list.Add(Item("/p/a.txt")), EAlreadyInListException, "File already in list");
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.GroupOf(list.GetItem(0)), nullptr);  // still alone
  list.Add(Item("/p/a.xmp"));
  EXPECT_THROW(list.Add(Item("/p/a.txt")), EAlreadyInListException);
  EXPECT_THROW(list.Add(Item("/p/a.xmp")), EAlreadyInListException);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(Members(list, "/p/a.txt"), (std::vector<std::string>{"/p/a.txt", "/p/a.xmp"}));
  // Names are case-sensitive: two entries.
  list.Add(Item("/p/A.TXT"));
  list.Add(Item("/p/\xC3\xA4.txt"));
  list.Add(Item("/p/\xC3\x84.txt"));
  EXPECT_EQ(list.Count(), 5u);
}

// Items whose whole names differ only in letter case are two files and never
// pair; different extensions still pair whatever their case. An item joins
// the first group of its key without such a twin, else opens a new one.
TEST(BatchList, NamesDifferingOnlyInCaseNeverShareAGroup) {
  using Groups = std::vector<std::vector<std::string>>;
  struct Case {
    std::vector<std::string> added;
    Groups groups;  // in the order Groups() gives them
  };
  const Case cases[] = {
      {{"/p/a.txt", "/p/A.txt"}, {}},  // two items without a partner
      {{"/p/B.jpg", "/p/b.xmp"}, {{"/p/B.jpg", "/p/b.xmp"}}},
      {{"/p/a.txt", "/p/A.txt", "/p/a.xmp", "/p/A.XMP"},
       {{"/p/a.txt", "/p/a.xmp"}, {"/p/A.txt", "/p/A.XMP"}}},
      {{"/p/a.txt", "/p/A.TXT", "/p/a.Txt", "/p/A.jpg"}, {{"/p/a.txt", "/p/A.jpg"}}},
      {{"/p/b.txt", "/p/a.txt", "/p/A.txt", "/p/B.txt", "/p/B.xmp", "/p/A.xmp", "/p/a.xmp", "/p/b.xmp"},
       {{"/p/a.txt", "/p/A.xmp"},
        {"/p/A.txt", "/p/a.xmp"},
        {"/p/b.txt", "/p/B.xmp"},
        {"/p/B.txt", "/p/b.xmp"}}},    // by key, then as opened
      {{"/P/a.jpg", "/p/a.xmp"}, {}},  // folders differ in case: two folders
  };
  for (const Case& c : cases) {
    TBatchList list;
    for (const std::string& path : c.added) list.Add(Item(path));
    Groups groups;
    for (const TBatchGroup* group : list.Groups()) {
      groups.emplace_back();
      for (const TRenInfo* member : group->Members) groups.back().push_back(member->Filename());
      for (const TRenInfo* member : group->Members) EXPECT_EQ(list.GroupOf(*member), group);
    }
    EXPECT_EQ(groups, c.groups) << c.added[0] << " " << c.added[1];
  }
}

// A key that many items share (data.001 ... data.040) follows the same rules.
TEST(BatchList, ManyItemsOfOneKey) {
  TBatchList list;
  std::vector<std::string> lower;
  for (int i = 1; i <= 40; ++i) {
    lower.push_back("/p/data.0" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    list.Add(Item(lower.back()));
  }
  list.Add(Item("/p/DATA.001"));
  list.Add(Item("/p/DATA.002"));
  list.Add(Item("/p/Data.001"));
  EXPECT_THROW(list.Add(Item("/p/data.020")), EAlreadyInListException);
  EXPECT_THROW(list.Add(Item("/p/DATA.002")), EAlreadyInListException);
  EXPECT_EQ(list.Count(), 43u);
  EXPECT_EQ(Members(list, "/p/data.040"), lower);
  EXPECT_EQ(Members(list, "/p/DATA.002"), (std::vector<std::string>{"/p/DATA.001", "/p/DATA.002"}));
  EXPECT_EQ(Members(list, "/p/Data.001"), std::vector<std::string>{});  // twin of both groups: alone
  EXPECT_EQ(list.Groups().size(), 2u);
}

TEST(BatchList, AddFilesStopsAtTheFirstError) {
  TRunContext run;
  TBatchList list;
  EXPECT_THROW(list.AddFiles(run, {"/nowhere/a", "/nowhere/b", "/nowhere/a", "/nowhere/c"}),
               EAlreadyInListException);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.GetItem(1).Size(), 0);  // read: the path does not exist
}

// Items of one folder that come one after the other read their facts
// relative to a handle of the folder, which is closed when the folder
// changes; what they read is what each would read by itself.
TEST(BatchList, ItemsOfOneFolderReadTheirFactsThroughOneHandle) {
  TRunContext run;
  testing::TempTree tree;
  for (const char* name : {"a/1.txt", "a/2.txt", "a/3.txt", "b/1.txt", "b/2.txt"}) tree.WriteFile(name, name);
  tree.MakeDir("a/sub");
  const std::vector<std::string> paths = {tree.Path("a/1.txt"),    tree.Path("a/2.txt"), tree.Path("a/sub"),
                                          tree.Path("a/gone.txt"), tree.Path("b/1.txt"), tree.Path("b/2.txt"),
                                          tree.Path("a/3.txt")};
  testing::FakeSystemCalls fake;
  {
    testing::SystemCallsGuard guard(fake);
    TBatchList list;
    list.AddFiles(run, paths);
    EXPECT_EQ(fake.OpenHandles(), 0u);
    EXPECT_EQ(fake.Calls(testing::SysCall::Open), 2);  // a/ and b/
    for (std::size_t i = 0; i < paths.size(); ++i) {
      TRenInfo alone(paths[i], true);
      alone.ReadFileInfo(run);
      const TRenInfo& item = list.GetItem(i);
      EXPECT_EQ(item.Size(), alone.Size()) << paths[i];
      EXPECT_EQ(item.DiskEntry(), alone.DiskEntry()) << paths[i];
      EXPECT_EQ(item.ModifiedDate(), alone.ModifiedDate()) << paths[i];
      EXPECT_EQ(item.FolderCounts(run).Files, alone.FolderCounts(run).Files) << paths[i];
    }
  }
  EXPECT_EQ(fake.Calls(testing::SysCall::StatxAt), 5);  // gone.txt is asked twice
}

TEST(BatchList, GroupsAreSortedByKey) {
  TBatchList list;
  for (const char* path :
       {"/p/c.txt", "/p/a.txt", "/p/b.jpg", "/p/a.jpg", "/p/c.xmp", "/p/b.xmp", "/p/d.txt"})
    list.Add(Item(path));
  std::vector<std::string> keys;
  for (const TBatchGroup* group : list.Groups()) keys.push_back(group->Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/p/a", "/p/b", "/p/c"}));
}

}  // namespace
}  // namespace brix
