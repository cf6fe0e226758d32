// List columns: types, captions, values, the JSON reader, the standard sets
// and ordering items by a column.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/Column.h"
#include "common/Exceptions.h"
#include "engine/RenInfo.h"

namespace brix {
namespace {

using nlohmann::json;

std::vector<std::string> Captions(const TColumnList& list) {
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < list.Count(); ++i) captions.push_back(list.Item(i).Caption);
  return captions;
}

TEST(Column, TypesGiveCaptionAndOrderable) {
  struct Case {
    TColumnType type;
    const char* caption;
    bool orderable;
  };
  const Case cases[] = {
      {0, "", true},
      {1, "", false},
      {2, "", false},
      {3, "Artist", true},
      {4, "Error", false},
      {5, "Filename", true},
      {6, "New Filename", false},
      {7, "Path", true},
      {8, "New Path", false},
      {9, "Size", true},
      {10, "Created Date", true},
      {11, "New Created Date", false},
      {12, "Modified Date", true},
      {13, "New Modified Date", false},
      {14, "Extension", true},
      {15, "Index", true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TColumn> column = TColumn::CreateWithType(c.type, "Artist");
    EXPECT_EQ(column->ColumnType, c.type);
    EXPECT_EQ(column->Caption, c.caption) << int(c.type);
    EXPECT_EQ(column->Orderable, c.orderable) << int(c.type);
    EXPECT_EQ(column->Width, 150);
    EXPECT_EQ(column->Align, taLeftJustify);
  }

  std::unique_ptr<TColumn> plain = TColumn::Create();
  EXPECT_EQ(plain->ColumnType, kColumnNone);
  EXPECT_FALSE(plain->Orderable);  // no type set yet
  EXPECT_EQ(plain->Width, 150);

  // The metadata caption follows the field.
  std::unique_ptr<TColumn> meta = TColumn::CreateWithType(kColumnMetadata, "album");
  meta->SetField("year");
  EXPECT_EQ(meta->Caption, "year");
  meta->SetColumnType(kColumnPath);
  EXPECT_EQ(meta->Caption, "Path");
}

TEST(Column, WidthIsClamped) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {5, 30}, {29, 30}, {30, 30}, {150, 150}, {1000, 1000}, {1001, 1000}, {-2147483647 - 1, 30}};
  for (const auto& [width, expected] : cases) {
    TColumn column;
    column.SetWidth(width);
    EXPECT_EQ(column.Width, expected) << width;
  }
}

TEST(Column, ValuesOfAnItem) {
  TRenInfo file;
  file.Name = "photo";
  file.Extension = ".jpg";
  file.Path = "/pics/";
  file.NewName = "new.jpg";
  file.NewPath = "/out/";
  file.Size = 2048;
  ASSERT_TRUE(TryEncodeDateTime(2024, 1, 2, 3, 4, 5, 0, file.CreatedDate));
  ASSERT_TRUE(TryEncodeDateTime(2025, 1, 2, 3, 4, 5, 0, file.NewCreatedDate));
  ASSERT_TRUE(TryEncodeDateTime(2024, 6, 7, 8, 9, 10, 0, file.ModifiedDate));
  ASSERT_TRUE(TryEncodeDateTime(2025, 6, 7, 8, 9, 10, 0, file.NewModifiedDate));
  file.Index = 4;
  file.ErrorMessage = "boom";

  const std::pair<TColumnType, std::string> cases[] = {
      {kColumnNone, ""},
      {kColumnUnused1, ""},
      {kColumnUnused2, ""},
      {kColumnMetadata, ""},
      {kColumnError, ": boom"},
      {kColumnName, "photo.jpg"},
      {kColumnNewName, "new.jpg"},
      {kColumnPath, "/pics/"},
      {kColumnNewPath, "/out/"},
      {kColumnSize, "2.0 kb"},
      {kColumnCreatedDate, "2024-01-02 03:04:05"},
      {kColumnNewCreatedDate, "2025-01-02 03:04:05"},
      {kColumnModifiedDate, "2024-06-07 08:09:10"},
      {kColumnNewModifiedDate, "2025-06-07 08:09:10"},
      {kColumnExtension, ".jpg"},
      {kColumnIndex, "5"},
  };
  for (const auto& [type, value] : cases)
    EXPECT_EQ(TColumn::CreateWithType(type)->GetValue(file), value) << int(type);

  // The size sorts by its bytes; every other column by its value.
  EXPECT_EQ(TColumn::CreateWithType(kColumnSize)->GetSortValue(file), "2048");
  EXPECT_EQ(TColumn::CreateWithType(kColumnName)->GetSortValue(file), "photo.jpg");
  file.Size = -1;
  EXPECT_EQ(TColumn::CreateWithType(kColumnSize)->GetSortValue(file), "-1");

  // An unchecked item shows none of its new values.
  file.Checked = false;
  for (TColumnType type : {kColumnNewName, kColumnNewPath, kColumnNewCreatedDate, kColumnNewModifiedDate})
    EXPECT_EQ(TColumn::CreateWithType(type)->GetValue(file), "") << int(type);

  TRenInfo folder;
  folder.isFile = false;
  folder.Name = "album.2024";
  folder.Extension = ".2024";
  EXPECT_EQ(TColumn::CreateWithType(kColumnName)->GetValue(folder), "album.2024");
  folder.Index = 2147483647;
  EXPECT_EQ(TColumn::CreateWithType(kColumnIndex)->GetValue(folder), "2147483648");
}

TEST(Column, LoadFromJSON) {
  struct Case {
    const char* json;
    TColumnType type;
    const char* caption;
    std::int32_t width;
    TAlignment align;
  };
  const Case cases[] = {
      {R"({"type": 5})", 5, "Filename", 100, taLeftJustify},
      {R"({"type": 5, "width": 5})", 5, "Filename", 30, taLeftJustify},
      {R"({"type": 5, "width": 5000})", 5, "Filename", 1000, taLeftJustify},
      {R"({"type": 5, "width": 5000000000})", 5, "Filename", 100, taLeftJustify},
      {R"({"type": 5, "width": 212.7})", 5, "Filename", 212, taLeftJustify},
      {R"({"type": 5, "width": "200"})", 5, "Filename", 100, taLeftJustify},
      {R"({"type": 9, "align": "right"})", 9, "Size", 100, taRightJustify},
      {R"({"type": 9, "align": "Right"})", 9, "Size", 100, taLeftJustify},
      {R"({"type": 3, "field": "artist"})", 3, "artist", 100, taLeftJustify},
      {R"({"type": 3, "field": 7})", 3, "", 100, taLeftJustify},
      {R"({"type": 15.0})", 15, "Index", 100, taLeftJustify},
      {R"({"type": 0})", 0, "", 100, taLeftJustify},
  };
  for (const Case& c : cases) {
    TColumn column;
    column.LoadFromJSON(json::parse(c.json));
    EXPECT_EQ(column.ColumnType, c.type) << c.json;
    EXPECT_EQ(column.Caption, c.caption) << c.json;
    EXPECT_EQ(column.Width, c.width) << c.json;
    EXPECT_EQ(column.Align, c.align) << c.json;
  }
}

TEST(Column, InvalidTypeRaisesBeforeAnythingChanges) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type": 16, "width": 500})", "Invalid column type: 16"},
      {R"({"type": -1})", "Invalid column type: -1"},
      {R"({"width": 500})", "Invalid column type: -1"},
      {R"({"type": true})", "Invalid column type: -1"},
  };
  for (const auto& [text, message] : cases) {
    std::unique_ptr<TColumn> column = TColumn::CreateWithType(kColumnPath);
    try {
      column->LoadFromJSON(json::parse(text));
      ADD_FAILURE() << "no exception for " << text;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), message);
    }
    EXPECT_EQ(column->ColumnType, kColumnPath);
    EXPECT_EQ(column->Width, 150);
  }
  TColumn column;
  EXPECT_THROW(column.LoadFromJSON(json::array()), EInvalidCast);
}

TEST(ColumnList, StandardSets) {
  std::unique_ptr<TColumnList> files = TColumnList::CreateDefault(false);
  EXPECT_EQ(Captions(*files),
            (std::vector<std::string>{"Filename", "New Filename", "Path", "New Path", "Error", "Extension",
                                      "Created Date", "New Created Date", "Modified Date",
                                      "New Modified Date", "Index", "Size"}));
  for (std::size_t i = 0; i < files->Count(); ++i) {
    EXPECT_EQ(files->Item(i).Width, 150);
    EXPECT_EQ(files->Item(i).Align,
              files->Item(i).ColumnType == kColumnSize ? taRightJustify : taLeftJustify);
  }
  EXPECT_EQ(Captions(*TColumnList::CreateDefault(true)),
            (std::vector<std::string>{"Filename", "New Filename", "Path", "New Path", "Error", "Created Date",
                                      "New Created Date", "Modified Date", "New Modified Date", "Index"}));
  const std::vector<std::string> basic = {"Filename", "New Filename", "Path", "Error"};
  EXPECT_EQ(Captions(*TColumnList::CreateBasic()), basic);
  files->ResetToDefault();
  EXPECT_EQ(Captions(*files), basic);
  files->Clear();
  EXPECT_EQ(files->Count(), 0u);
}

TEST(ColumnList, LoadFromJSON) {
  std::unique_ptr<TColumnList> list = TColumnList::CreateBasic();
  list->LoadFromJSON(nullptr);  // absent: unchanged
  EXPECT_EQ(list->Count(), 4u);

  json columns = json::parse(R"([{"type": 14}, {"type": 3, "field": "title"}])");
  list->LoadFromJSON(&columns);
  EXPECT_EQ(Captions(*list), (std::vector<std::string>{"Extension", "title"}));

  json empty = json::array();
  list->LoadFromJSON(&empty);
  EXPECT_EQ(list->Count(), 0u);

  list->ResetToDefault();
  json text = "Filename";
  EXPECT_THROW(list->LoadFromJSON(&text), EInvalidCast);
  json badElement = json::parse(R"([{"type": 14}, "x"])");
  EXPECT_THROW(list->LoadFromJSON(&badElement), EInvalidCast);
  json badType = json::parse(R"([{"type": 14}, {"type": 99}])");
  EXPECT_THROW(list->LoadFromJSON(&badType), Exception);
  EXPECT_EQ(list->Count(), 4u);  // a failed read leaves the list as it was
}

// Items named by their index in a fixture table, so orders read as lists.
class SortItems : public ::testing::Test {
 protected:
  void Add(const std::string& name, std::int64_t size) {
    auto item = std::make_unique<TRenInfo>();
    item->Name = name;
    item->Extension = ".txt";
    item->Size = size;
    items_.push_back(std::move(item));
    list_.push_back(items_.back().get());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TRenInfo* item : list_) names.push_back(item->Name);
    return names;
  }
  std::vector<std::unique_ptr<TRenInfo>> items_;
  std::vector<TRenInfo*> list_;
};

TEST_F(SortItems, BySizeInBytes) {
  Add("ten", 10);
  Add("nine", 9);
  Add("big", 123456789012);
  Add("unknown", -1);
  std::unique_ptr<TColumn> size = TColumn::CreateWithType(kColumnSize);
  EXPECT_TRUE(SortItemsByColumn(list_, *size, false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"unknown", "nine", "ten", "big"}));
  EXPECT_TRUE(SortItemsByColumn(list_, *size, true));
  EXPECT_EQ(Names(), (std::vector<std::string>{"big", "ten", "nine", "unknown"}));
}

TEST_F(SortItems, ByNameInNaturalOrder) {
  Add("file10", 1);
  Add("file2", 1);
  Add("File1", 1);
  EXPECT_TRUE(SortItemsByColumn(list_, *TColumn::CreateWithType(kColumnName), false));
  EXPECT_EQ(Names(), (std::vector<std::string>{"File1", "file2", "file10"}));
  EXPECT_TRUE(SortItemsByColumn(list_, *TColumn::CreateWithType(kColumnName), true));
  EXPECT_EQ(Names(), (std::vector<std::string>{"file10", "file2", "File1"}));
}

TEST_F(SortItems, EqualValuesKeepTheirOrder) {
  // Before a run every item has the same index, so all compare equal.
  for (const char* name : {"c", "a", "b", "a2", "a1"}) Add(name, 5);
  const std::vector<std::string> gathered = Names();
  std::unique_ptr<TColumn> index = TColumn::CreateWithType(kColumnIndex);
  EXPECT_TRUE(SortItemsByColumn(list_, *index, false));
  EXPECT_EQ(Names(), gathered);
  EXPECT_TRUE(SortItemsByColumn(list_, *index, true));
  EXPECT_EQ(Names(), gathered);
  // Metadata columns are orderable; items without the field all compare equal.
  EXPECT_TRUE(SortItemsByColumn(list_, *TColumn::CreateWithType(kColumnMetadata, "artist"), false));
  EXPECT_EQ(Names(), gathered);
}

TEST_F(SortItems, NonOrderableColumnLeavesTheListUntouched) {
  Add("b", 2);
  Add("a", 1);
  for (TColumnType type : {kColumnNewName, kColumnError, kColumnNewPath, kColumnUnused1}) {
    EXPECT_FALSE(SortItemsByColumn(list_, *TColumn::CreateWithType(type), false)) << int(type);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));
  }
  std::vector<TRenInfo*> none;
  EXPECT_TRUE(SortItemsByColumn(none, *TColumn::CreateWithType(kColumnName), false));
}

}  // namespace
}  // namespace brix
