// List columns: types, captions, the JSON reader and the standard sets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/Column.h"
#include "common/Exceptions.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

using nlohmann::json;

// Builds columns and column lists, by type or from JSON, and compares their type, caption, width
// and alignment with the expected values. Lists are compared through Captions, which keeps their
// order, so a column in the wrong place fails as well as a wrong caption. Where a read must fail,
// the object is looked at again afterwards to show that its old state survived.
std::vector<std::string> Captions(const TColumnList& list) {
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < list.Count(); ++i) captions.push_back(list.Item(i).Caption);
  return captions;
}

TEST(Column, TypesGiveCaptionAndOrderable) {
  struct Case {
    int type;
    const char* caption;
    bool orderable;
  };
  // The numbers are cast to TColumnType below, so the table also fixes the numbering that the
  // "type" key of the JSON reader uses.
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
    const auto type = static_cast<TColumnType>(c.type);
    // "Artist" is passed for each type, but only type 3 may show it; the other types must ignore
    // it for their caption.
    std::unique_ptr<TColumn> column = TColumn::CreateWithType(type, "Artist");
    EXPECT_EQ(column->ColumnType, type);
    EXPECT_EQ(column->Caption, c.caption) << c.type;
    EXPECT_EQ(column->Orderable, c.orderable) << c.type;
    EXPECT_EQ(column->Width, 150);
    EXPECT_EQ(column->Align, taLeftJustify);
  }

  std::unique_ptr<TColumn> plain = TColumn::Create();
  EXPECT_EQ(plain->ColumnType, TColumnType::None);
  EXPECT_FALSE(plain->Orderable);  // no type set yet
  EXPECT_EQ(plain->Width, 150);

  // The metadata caption follows the field.
  std::unique_ptr<TColumn> meta = TColumn::CreateWithType(TColumnType::Metadata, "album");
  meta->SetField("year");
  EXPECT_EQ(meta->Caption, "year");
  // The new type brings its own caption, so the field name "year" must not stay on a Path column.
  meta->SetColumnType(TColumnType::Path);
  EXPECT_EQ(meta->Caption, "Path");
}

TEST(Column, WidthIsClamped) {
  // 30 and 1000 are kept, while 29 and 1001 are the nearest widths that get moved. The last width
  // is the smallest 32-bit value, written as a subtraction because 2147483648 itself does not fit
  // a 32-bit int.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {5, 30}, {29, 30}, {30, 30}, {150, 150}, {1000, 1000}, {1001, 1000}, {-2147483647 - 1, 30}};
  for (const auto& [width, expected] : cases) {
    TColumn column;
    column.SetWidth(width);
    EXPECT_EQ(column.Width, expected) << width;
  }
}

TEST(Column, LoadFromJSON) {
  struct Case {
    const char* json;
    int type;
    const char* caption;
    std::int32_t width;
    TAlignment align;
  };
  // Without a usable width a column read from JSON gets 100, not the 150 of a column made in code.
  // 5000 is clamped to 1000, but 5000000000 does not fit 32 bits and counts as no width. "right"
  // is matched exactly, so "Right" stays left.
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
    // A new column for each case, so no value of the case before can stand in for a default.
    TColumn column;
    column.LoadFromJSON(json::parse(c.json));
    EXPECT_EQ(column.ColumnType, static_cast<TColumnType>(c.type)) << c.json;
    EXPECT_EQ(column.Caption, c.caption) << c.json;
    EXPECT_EQ(column.Width, c.width) << c.json;
    EXPECT_EQ(column.Align, c.align) << c.json;
  }
}

TEST(Column, InvalidTypeRaisesBeforeAnythingChanges) {
  // A type that is missing or no number is reported as -1. The first case also has a valid width
  // of 500, which must not be stored once the type is refused.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type": 16, "width": 500})", "Invalid column type: 16"},
      {R"({"type": -1})", "Invalid column type: -1"},
      {R"({"width": 500})", "Invalid column type: -1"},
      {R"({"type": true})", "Invalid column type: -1"},
  };
  for (const auto& [text, message] : cases) {
    std::unique_ptr<TColumn> column = TColumn::CreateWithType(TColumnType::Path);
    EXPECT_THROW_MSG(column->LoadFromJSON(json::parse(text)), Exception, message) << text;
    EXPECT_EQ(column->ColumnType, TColumnType::Path);
    EXPECT_EQ(column->Width, 150);
  }
  TColumn column;
  // JSON that is no object fails with another class, as a cast and not as a bad type.
  EXPECT_THROW(column.LoadFromJSON(json::array()), EInvalidCast);
}

TEST(ColumnList, StandardSets) {
  std::unique_ptr<TColumnList> files = TColumnList::CreateDefault(false);
  EXPECT_EQ(Captions(*files),
            (std::vector<std::string>{"Filename", "New Filename", "Path", "New Path", "Error", "Extension",
                                      "Created Date", "New Created Date", "Modified Date",
                                      "New Modified Date", "Index", "Size"}));
  // Built-in sets keep the width 150; only Size is aligned to the right.
  for (std::size_t i = 0; i < files->Count(); ++i) {
    EXPECT_EQ(files->Item(i).Width, 150);
    EXPECT_EQ(files->Item(i).Align,
              files->Item(i).ColumnType == TColumnType::Size ? taRightJustify : taLeftJustify);
  }
  EXPECT_EQ(Captions(*TColumnList::CreateDefault(true)),
            (std::vector<std::string>{"Filename", "New Filename", "Path", "New Path", "Error", "Created Date",
                                      "New Created Date", "Modified Date", "New Modified Date", "Index"}));
  const std::vector<std::string> basic = {"Filename", "New Filename", "Path", "Error"};
  EXPECT_EQ(Captions(*TColumnList::CreateBasic()), basic);
  // The reset goes to the four basic columns, not back to the twelve this list was created with.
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
  // A read replaces the columns and does not append: four before, two after.
  list->LoadFromJSON(&columns);
  EXPECT_EQ(Captions(*list), (std::vector<std::string>{"Extension", "title"}));

  json empty = json::array();
  // An empty array is a value, unlike the null pointer above, and empties the list.
  list->LoadFromJSON(&empty);
  EXPECT_EQ(list->Count(), 0u);

  list->ResetToDefault();
  json text = "Filename";
  EXPECT_THROW(list->LoadFromJSON(&text), EInvalidCast);
  // The valid first element makes the failure come at the second, when one column has already been
  // read.
  json badElement = json::parse(R"([{"type": 14}, "x"])");
  EXPECT_THROW(list->LoadFromJSON(&badElement), EInvalidCast);
  json badType = json::parse(R"([{"type": 14}, {"type": 99}])");
  EXPECT_THROW(list->LoadFromJSON(&badType), Exception);
  // The reset above put four columns back, so a list that was emptied or half filled by a failed
  // read would show here.
  EXPECT_EQ(list->Count(), 4u);  // a failed read leaves the list as it was
}

}  // namespace
}  // namespace brix
