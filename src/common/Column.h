// List columns: each TColumn names one per-item value (file name, path, size,
// a date, a metadata field ...) with a caption, width and alignment, and says
// whether items can be ordered by it. TColumnList owns a set of them; the
// settings file stores such sets as JSON. SortItemsByColumn orders a run's
// items by one column.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace brix {

class TRenInfo;

using TColumnType = std::uint8_t;

constexpr TColumnType kColumnNone = 0;
constexpr TColumnType kColumnUnused1 = 1;
constexpr TColumnType kColumnUnused2 = 2;
constexpr TColumnType kColumnMetadata = 3;
constexpr TColumnType kColumnError = 4;
constexpr TColumnType kColumnName = 5;
constexpr TColumnType kColumnNewName = 6;
constexpr TColumnType kColumnPath = 7;
constexpr TColumnType kColumnNewPath = 8;
constexpr TColumnType kColumnSize = 9;
constexpr TColumnType kColumnCreatedDate = 10;
constexpr TColumnType kColumnNewCreatedDate = 11;
constexpr TColumnType kColumnModifiedDate = 12;
constexpr TColumnType kColumnNewModifiedDate = 13;
constexpr TColumnType kColumnExtension = 14;
constexpr TColumnType kColumnIndex = 15;
constexpr TColumnType kColumnTypeLast = kColumnIndex;

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify };

class TColumn {
 public:
  std::string Caption;
  TColumnType ColumnType = kColumnNone;
  std::string Field;         // metadata field name (type 3)
  bool Orderable = false;    // set whenever the type is set
  std::int32_t Width = 150;  // always within 30 to 1000
  TAlignment Align = taLeftJustify;

  // A column of type 0, width 150, not yet orderable.
  static std::unique_ptr<TColumn> Create();
  static std::unique_ptr<TColumn> CreateWithType(TColumnType type, const std::string& field = std::string());

  void SetColumnType(TColumnType type);
  void SetField(const std::string& field);
  void UpdateCaption();
  void SetWidth(std::int32_t width);

  // The text the column shows for the item.
  std::string GetValue(const TRenInfo& item) const;
  // The text items are ordered by: the size in bytes for the size column
  // (-1 when unknown), GetValue for every other type.
  std::string GetSortValue(const TRenInfo& item) const;

  // Reads "type" (required, 0 to 15, else Exception "Invalid column type: %d"
  // before anything changes), "field", "width" (default 100) and "align"
  // ("right" is right-aligned, anything else left).
  void LoadFromJSON(const nlohmann::json& object);
};

class TColumnList {
 public:
  TColumnList() = default;
  TColumnList(const TColumnList&) = delete;
  TColumnList& operator=(const TColumnList&) = delete;

  // Filename, New Filename, Path, New Path, Error, Extension (files only),
  // the four date columns, Index, Size (files only, right-aligned); width 150.
  static std::unique_ptr<TColumnList> CreateDefault(bool folders);
  // Filename, New Filename, Path, Error.
  static std::unique_ptr<TColumnList> CreateBasic();

  std::size_t Count() const { return columns_.size(); }
  const TColumn& Item(std::size_t index) const { return *columns_.at(index); }
  TColumn& Item(std::size_t index) { return *columns_.at(index); }
  void Add(std::unique_ptr<TColumn> column) { columns_.push_back(std::move(column)); }

  void Clear() { columns_.clear(); }
  // Empties the list and fills it with the basic set.
  void ResetToDefault();
  // Null (the key is absent): nothing happens. Otherwise the list becomes
  // the array's column objects in order; a value that is not an array, or an
  // element that is not an object, raises EInvalidCast.
  void LoadFromJSON(const nlohmann::json* array);

 private:
  std::vector<std::unique_ptr<TColumn>> columns_;
};

// Orders the items by the column's sort values in natural order (reversed
// when descending) and returns true; returns false and leaves the list as it
// is when the column is not orderable. Items whose values compare equal keep
// their order.
bool SortItemsByColumn(std::vector<TRenInfo*>& items, const TColumn& column, bool descending);

// A JSON number as a signed 32-bit integer: whole numbers within the range as
// they are, numbers with a fraction truncated toward zero when the result is
// within the range. False for anything else (other types, out of range).
bool JSONToInt32(const nlohmann::json& value, std::int32_t& result);

}  // namespace brix
