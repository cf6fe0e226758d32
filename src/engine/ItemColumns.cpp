// Column values of items and the sort by a column; see ItemColumns.h.
#include "engine/ItemColumns.h"

#include <algorithm>
#include <utility>

#include "common/NaturalCompare.h"
#include "common/PlatformUtils.h"
#include "engine/RenInfo.h"

namespace brix {

std::string ColumnValue(const TColumn& column, const TRenInfo& item) {
  switch (column.ColumnType) {
    case TColumnType::Metadata: return item.GetMetaValue(column.Field);
    case TColumnType::Error: return item.GetErrorText();
    case TColumnType::Name: return ExtractFileName(item.Filename());
    case TColumnType::NewName: return item.Checked ? item.NewName : std::string();
    case TColumnType::Path: return std::string(item.Path());
    case TColumnType::NewPath: return item.Checked ? std::string(item.NewPath()) : std::string();
    case TColumnType::Size: return item.SizeText();
    case TColumnType::CreatedDate: return item.CreatedDateText();
    case TColumnType::NewCreatedDate: return item.Checked ? item.NewCreatedDateText() : std::string();
    case TColumnType::ModifiedDate: return item.ModifiedDateText();
    case TColumnType::NewModifiedDate: return item.Checked ? item.NewModifiedDateText() : std::string();
    case TColumnType::Extension: return std::string(item.Extension());
    case TColumnType::Index: return std::to_string(static_cast<std::int64_t>(item.Index) + 1);
    default: return std::string();
  }
}

std::string ColumnSortValue(const TColumn& column, const TRenInfo& item) {
  if (column.ColumnType == TColumnType::Size) return std::to_string(item.Size);
  return ColumnValue(column, item);
}

bool SortItemsByColumn(std::vector<TRenInfo*>& items, const TColumn& column, bool descending) {
  if (!column.Orderable) return false;
  // Each sort value is computed once: a metadata or size text can be costly
  // to build and the comparisons ask for it many times.
  std::vector<std::pair<std::string, TRenInfo*>> keyed;
  keyed.reserve(items.size());
  for (TRenInfo* item : items) keyed.emplace_back(ColumnSortValue(column, *item), item);
  // Stable, because the natural order is not a strict weak order and items
  // with equal values should keep the order in which they were gathered.
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    int c = NaturalCompare(a.first, b.first);
    return descending ? c > 0 : c < 0;
  });
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
  return true;
}

}  // namespace brix
