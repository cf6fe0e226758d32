// List columns and item sorting; see Column.h.
#include "common/Column.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/Exceptions.h"
#include "common/JsonValues.h"

namespace brix {

namespace {

// SetWidth clamps to these bounds, so a width of 5 becomes 30 and one of 5000 becomes 1000.
constexpr std::int32_t kMinWidth = 30;
constexpr std::int32_t kMaxWidth = 1000;
// Applies when the JSON gives no width; a column made in code keeps the 150 it starts with
// instead.
constexpr std::int32_t kDefaultJSONWidth = 100;

struct TColumnTypeInfo {
  const char* Caption;  // nullptr: the type has no caption of its own
  bool Orderable;
};

// Indexed by the numeric value of TColumnType, so the rows must stay in the enum's order. A new
// type needs its enumerator, a row here and a higher kColumnTypeCount together.
constexpr TColumnTypeInfo kColumnTypes[kColumnTypeCount] = {
    {nullptr, true},               // 0
    {nullptr, false},              // 1
    {nullptr, false},              // 2
    {nullptr, true},               // 3 metadata: the caption is the field
    {"Error", false},              // 4
    {"Filename", true},            // 5
    {"New Filename", false},       // 6
    {"Path", true},                // 7
    {"New Path", false},           // 8
    {"Size", true},                // 9
    {"Created Date", true},        // 10
    {"New Created Date", false},   // 11
    {"Modified Date", true},       // 12
    {"New Modified Date", false},  // 13
    {"Extension", true},           // 14
    {"Index", true},               // 15
};

// Does no range check: a value cast to TColumnType must already be below kColumnTypeCount, or the
// lookup reads past the table.
const TColumnTypeInfo& InfoOf(TColumnType type) { return kColumnTypes[static_cast<std::size_t>(type)]; }

}  // namespace

std::unique_ptr<TColumn> TColumn::Create() { return std::make_unique<TColumn>(); }

std::unique_ptr<TColumn> TColumn::CreateWithType(TColumnType type, const std::string& field) {
  std::unique_ptr<TColumn> column = Create();
  column->SetColumnType(type);
  column->SetField(field);
  return column;
}

// Overwrites Orderable from the table, so a value assigned to it by hand lasts only until the next
// type change.
void TColumn::SetColumnType(TColumnType type) {
  ColumnType = type;
  Orderable = InfoOf(type).Orderable;
  UpdateCaption();
}

void TColumn::SetField(const std::string& field) {
  Field = field;
  UpdateCaption();
}

// Derives the caption from the type and, for Metadata, from Field, which is why both setters end
// here. Code that assigns ColumnType or Field directly must call this itself, or the caption goes
// stale.
void TColumn::UpdateCaption() {
  if (ColumnType == TColumnType::Metadata) {
    Caption = Field;
  } else if (InfoOf(ColumnType).Caption != nullptr) {
    Caption = InfoOf(ColumnType).Caption;
  } else {
    Caption.clear();
  }
}

void TColumn::SetWidth(std::int32_t width) { Width = std::clamp(width, kMinWidth, kMaxWidth); }

void TColumn::LoadFromJSON(const nlohmann::json& object) {
  if (!object.is_object()) throw EInvalidCast("Invalid type cast");
  const std::int32_t type = JSONIntTruncating(object, "type", -1);
  // Runs before the cast because InfoOf indexes the table with the result. A missing type arrives
  // as -1 and is rejected here too.
  if (type < 0 || type >= kColumnTypeCount) throw Exception("Invalid column type: " + std::to_string(type));
  SetColumnType(static_cast<TColumnType>(type));

  SetField(JSONText(object, "field"));
  SetWidth(JSONIntTruncating(object, "width", kDefaultJSONWidth));
  // Compared exactly: "Right" is left-aligned.
  Align = JSONText(object, "align") == "right" ? taRightJustify : taLeftJustify;
}

// Gives twelve columns for files and ten for folders, which go without Extension and Size.
std::unique_ptr<TColumnList> TColumnList::CreateDefault(bool folders) {
  auto list = std::make_unique<TColumnList>();
  auto add = [&list](TColumnType type) { list->Add(TColumn::CreateWithType(type)); };
  add(TColumnType::Name);
  add(TColumnType::NewName);
  add(TColumnType::Path);
  add(TColumnType::NewPath);
  add(TColumnType::Error);
  if (!folders) add(TColumnType::Extension);
  add(TColumnType::CreatedDate);
  add(TColumnType::NewCreatedDate);
  add(TColumnType::ModifiedDate);
  add(TColumnType::NewModifiedDate);
  add(TColumnType::Index);
  if (!folders) {
    // Kept in a local so that the alignment can be set before ownership moves to the list.
    std::unique_ptr<TColumn> size = TColumn::CreateWithType(TColumnType::Size);
    size->Align = taRightJustify;
    list->Add(std::move(size));
  }
  return list;
}

std::unique_ptr<TColumnList> TColumnList::CreateBasic() {
  auto list = std::make_unique<TColumnList>();
  list->ResetToDefault();
  return list;
}

void TColumnList::ResetToDefault() {
  Clear();
  for (TColumnType type : {TColumnType::Name, TColumnType::NewName, TColumnType::Path, TColumnType::Error})
    Add(TColumn::CreateWithType(type));
}

// A null pointer keeps the current columns, whereas an empty array leaves the list empty.
void TColumnList::LoadFromJSON(const nlohmann::json* array) {
  if (array == nullptr) return;
  if (!array->is_array()) throw EInvalidCast("Invalid type cast");
  // Built aside so that a faulty element leaves the list as it was.
  std::vector<std::unique_ptr<TColumn>> columns;
  for (const nlohmann::json& element : *array) {
    std::unique_ptr<TColumn> column = TColumn::Create();
    column->LoadFromJSON(element);
    columns.push_back(std::move(column));
  }
  // Destroys the previous columns, so references obtained earlier from Item dangle after a
  // successful load.
  columns_ = std::move(columns);
}

}  // namespace brix
