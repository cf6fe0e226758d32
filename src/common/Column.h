// List columns: each TColumn names one per-item value (file name, path, size,
// a date, a metadata field ...) with a caption, width and alignment, and says
// whether items can be ordered by it. TColumnList owns a set of them; the
// settings file stores such sets as JSON. The values themselves and the sort
// of a run's items by a column belong to the items (items/ItemColumns.h).
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace brix {

enum class TColumnType : std::uint8_t {
  None,
  Unused1,
  Unused2,
  Metadata,  // a metadata field, named by TColumn::Field
  Error,
  Name,
  NewName,
  Path,
  NewPath,
  Size,
  CreatedDate,
  NewCreatedDate,
  ModifiedDate,
  NewModifiedDate,
  Extension,
  Index,
};
inline constexpr int kColumnTypeCount = 16;

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify };

class TColumn {
 public:
  std::string Caption;
  TColumnType ColumnType = TColumnType::None;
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

}  // namespace brix
