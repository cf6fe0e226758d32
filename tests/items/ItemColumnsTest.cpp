// Column values of an item and the order of items by a column.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/ItemColumns.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"

namespace brix {
namespace {

// Each field gets its own value, so a column that read the wrong field would show another field's
// text. The new dates differ from the old ones by a year.
TEST(ItemColumns, ValuesOfAnItem) {
  TRunContext run;
  TRenInfo file("/pics/photo.jpg", true);
  file.NewName = "new.jpg";
  file.SetNewPath("/out/");
  // The column shows kilobytes of 1024 with one decimal: 2048 / 1024 gives "2.0 kb".
  file.SetSize(2048);
  TDateTime created = 0, newCreated = 0, modified = 0, newModified = 0;
  ASSERT_TRUE(TryEncodeDateTime(2024, 1, 2, 3, 4, 5, 0, created));
  ASSERT_TRUE(TryEncodeDateTime(2025, 1, 2, 3, 4, 5, 0, newCreated));
  ASSERT_TRUE(TryEncodeDateTime(2024, 6, 7, 8, 9, 10, 0, modified));
  ASSERT_TRUE(TryEncodeDateTime(2025, 6, 7, 8, 9, 10, 0, newModified));
  file.SetCreatedDate(created);
  file.SetNewCreatedDate(newCreated);
  file.SetModifiedDate(modified);
  file.SetNewModifiedDate(newModified);
  // The index counts from 0 but the column counts from 1, so 4 is shown as "5".
  file.Index = 4;
  file.ErrorMessage = "boom";

  // A Metadata column made without a field name has nothing to look up and shows an empty text,
  // just like None and the two unused types.
  const std::pair<TColumnType, std::string> cases[] = {
      {TColumnType::None, ""},
      {TColumnType::Unused1, ""},
      {TColumnType::Unused2, ""},
      {TColumnType::Metadata, ""},
      {TColumnType::Error, ": boom"},
      {TColumnType::Name, "photo.jpg"},
      {TColumnType::NewName, "new.jpg"},
      {TColumnType::Path, "/pics/"},
      {TColumnType::NewPath, "/out/"},
      {TColumnType::Size, "2.0 kb"},
      {TColumnType::CreatedDate, "2024-01-02 03:04:05"},
      {TColumnType::NewCreatedDate, "2025-01-02 03:04:05"},
      {TColumnType::ModifiedDate, "2024-06-07 08:09:10"},
      {TColumnType::NewModifiedDate, "2025-06-07 08:09:10"},
      {TColumnType::Extension, ".jpg"},
      {TColumnType::Index, "5"},
  };
  for (const auto& [type, value] : cases)
    EXPECT_EQ(ColumnValue(run, *TColumn::CreateWithType(type), file), value) << static_cast<int>(type);

  // The size sorts by its bytes; every other column by its value.
  EXPECT_EQ(ColumnSortValue(run, *TColumn::CreateWithType(TColumnType::Size), file), "2048");
  EXPECT_EQ(ColumnSortValue(run, *TColumn::CreateWithType(TColumnType::Name), file), "photo.jpg");
  // A negative size keeps its sign in the sort text; BySizeInBytes relies on -1 coming before the
  // real sizes.
  file.SetSize(-1);
  EXPECT_EQ(ColumnSortValue(run, *TColumn::CreateWithType(TColumnType::Size), file), "-1");

  // An unchecked item shows none of its new values.
  file.Checked = false;
  // The new name, path and dates set above are still in the item, so the empty texts come from
  // Checked alone.
  for (TColumnType type : {TColumnType::NewName, TColumnType::NewPath, TColumnType::NewCreatedDate,
                           TColumnType::NewModifiedDate})
    EXPECT_EQ(ColumnValue(run, *TColumn::CreateWithType(type), file), "") << static_cast<int>(type);

  TRenInfo folder("/pics/album.2024", false);
  EXPECT_EQ(ColumnValue(run, *TColumn::CreateWithType(TColumnType::Name), folder), "album.2024");
  // The largest signed 32-bit index: the 1 added for display has to be added in a wider type, or
  // the sum would overflow.
  folder.Index = 2147483647;
  EXPECT_EQ(ColumnValue(run, *TColumn::CreateWithType(TColumnType::Index), folder), "2147483648");
}

// Items named by their index in a fixture table, so orders read as lists.
class SortItems : public ::testing::Test {
 protected:
  void Add(const std::string& name, std::int64_t size) {
    auto item = std::make_unique<TRenInfo>("/p/" + name + ".txt", true);
    item->SetSize(size);
    // The move leaves the local pointer null, so the pointer for list_ is taken from
    // items_.back().
    items_.push_back(std::move(item));
    list_.push_back(items_.back().get());
  }
  void AddPath(const std::string& path, bool isFile = true) {
    items_.push_back(std::make_unique<TRenInfo>(path, isFile));
    list_.push_back(items_.back().get());
  }
  // Reads list_, not items_, so it gives the order after sorting. A file's Name() has no
  // extension: "/p/ten.txt" gives "ten".
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TRenInfo* item : list_) names.emplace_back(item->Name());
    return names;
  }
  // Owns the items. Growing the vector moves the unique_ptrs but not the items they hold, so the
  // raw pointers in list_ stay valid.
  std::vector<std::unique_ptr<TRenInfo>> items_;
  std::vector<TRenInfo*> list_;
  TRunContext run_;
};

TEST_F(SortItems, BySizeInBytes) {
  // Sorted as text, "10" would come before "9"; as numbers, 9 comes first. The size of "big" does
  // not fit 32 bits.
  Add("ten", 10);
  Add("nine", 9);
  Add("big", 123456789012);
  Add("unknown", -1);
  std::unique_ptr<TColumn> size = TColumn::CreateWithType(TColumnType::Size);
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *size, false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"unknown", "nine", "ten", "big"}));
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *size, true));
  EXPECT_EQ(Names(), (std::vector<std::string>{"big", "ten", "nine", "unknown"}));
}

TEST_F(SortItems, ByNameInNaturalOrder) {
  // Digits compare as numbers, so 2 comes before 10; a plain text comparison would put "file10"
  // ahead of "file2".
  Add("file10", 1);
  Add("file2", 1);
  Add("File1", 1);
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *TColumn::CreateWithType(TColumnType::Name), false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"File1", "file2", "file10"}));
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *TColumn::CreateWithType(TColumnType::Name), true));
  EXPECT_EQ(Names(), (std::vector<std::string>{"file10", "file2", "File1"}));
}

// The columns that show a part of the old path sort by that part; a
// folder's name includes its extension.
TEST_F(SortItems, ByPartsOfThePath) {
  AddPath("/p10/b.jpg");
  AddPath("/p2/a.TXT");
  AddPath("/p2/c.jpg");
  AddPath("/p1/d");
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *TColumn::CreateWithType(TColumnType::Path), false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "a", "c", "b"}));
  // Starts from the order d, a, c, b left by the path sort. The empty extension comes first, c
  // stays ahead of b as both are ".jpg", and ".TXT" comes last because case is ignored.
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *TColumn::CreateWithType(TColumnType::Extension), false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "c", "b", "a"}));
  // Descending order does not reverse ties: c and a share "/p2/" and stay as the extension sort
  // left them, c first.
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *TColumn::CreateWithType(TColumnType::Path), true));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c", "a", "d"}));

  // Both containers are emptied together, since list_ would otherwise keep pointers to destroyed
  // items.
  items_.clear();
  list_.clear();
  // If the text after the last dot were cut off, the first two folders would tie as "album" and
  // "album.10" would stay in front.
  AddPath("/x/album.10", false);
  AddPath("/x/album.9", false);
  AddPath("/x/album.9.b", false);
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *TColumn::CreateWithType(TColumnType::Name), false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"album.9", "album.9.b", "album.10"}));
}

TEST_F(SortItems, EqualValuesKeepTheirOrder) {
  // Before a run every item has the same index, so all compare equal.
  for (const char* name : {"c", "a", "b", "a2", "a1"}) Add(name, 5);
  const std::vector<std::string> gathered = Names();
  std::unique_ptr<TColumn> index = TColumn::CreateWithType(TColumnType::Index);
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *index, false));
  EXPECT_EQ(Names(), gathered);
  // A descending sort made by reversing an ascending one would turn these ties around.
  EXPECT_TRUE(SortItemsByColumn(run_, list_, *index, true));
  EXPECT_EQ(Names(), gathered);
  // Metadata columns are orderable; items without the field all compare equal.
  EXPECT_TRUE(
      SortItemsByColumn(run_, list_, *TColumn::CreateWithType(TColumnType::Metadata, "artist"), false));
  EXPECT_EQ(Names(), gathered);
}

TEST_F(SortItems, NonOrderableColumnLeavesTheListUntouched) {
  // Sorting by name or by size would swap these two, so an unwanted sort shows in the list.
  Add("b", 2);
  Add("a", 1);
  for (TColumnType type :
       {TColumnType::NewName, TColumnType::Error, TColumnType::NewPath, TColumnType::Unused1}) {
    EXPECT_FALSE(SortItemsByColumn(run_, list_, *TColumn::CreateWithType(type), false))
        << static_cast<int>(type);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));
  }
  // The result tells whether the column can be ordered, not whether anything moved: an empty list
  // still gives true.
  std::vector<TRenInfo*> none;
  EXPECT_TRUE(SortItemsByColumn(run_, none, *TColumn::CreateWithType(TColumnType::Name), false));
}

}  // namespace
}  // namespace brix
