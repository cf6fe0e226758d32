// Column values of items and the sort by a column; see ItemColumns.h.
#include "items/ItemColumns.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/Conversions.h"
#include "common/FileNames.h"
#include "common/NaturalCompare.h"
#include "items/RenInfo.h"

namespace brix {

std::string ColumnValue(TRunContext& run, const TColumn& column, TRenInfo& item) {
  switch (column.ColumnType) {
    case TColumnType::Metadata: return item.Meta(run).Value(column.Field);
    case TColumnType::Error: return item.GetErrorText();
    case TColumnType::Name: return ExtractFileName(item.Filename());
    case TColumnType::NewName: return item.Checked ? item.NewName : std::string();
    case TColumnType::Path: return std::string(item.Path());
    case TColumnType::NewPath: return item.Checked ? std::string(item.NewPath()) : std::string();
    // The size of a file of known size; dates as "yyyy-mm-dd hh:nn:ss".
    case TColumnType::Size:
      return item.IsFile && item.Size() >= 0 ? FormatFileSize(item.Size()) : std::string();
    case TColumnType::CreatedDate: return FormatDisplayDateTime(item.CreatedDate());
    case TColumnType::NewCreatedDate:
      return item.Checked ? FormatDisplayDateTime(item.NewCreatedDate()) : std::string();
    case TColumnType::ModifiedDate: return FormatDisplayDateTime(item.ModifiedDate());
    case TColumnType::NewModifiedDate:
      return item.Checked ? FormatDisplayDateTime(item.NewModifiedDate()) : std::string();
    case TColumnType::Extension: return std::string(item.Extension());
    case TColumnType::Index: return std::to_string(static_cast<std::int64_t>(item.Index) + 1);
    default: return std::string();
  }
}

std::string ColumnSortValue(TRunContext& run, const TColumn& column, TRenInfo& item) {
  if (column.ColumnType == TColumnType::Size) return std::to_string(item.Size());
  return ColumnValue(run, column, item);
}

namespace {

// Sorts by a value computed once per item: a metadata or size text can be
// costly to build and the comparisons ask for it many times.
template <class Key, class KeyOf>
void SortByKey(std::vector<TRenInfo*>& items, bool descending, KeyOf keyOf) {
  std::vector<std::pair<Key, TRenInfo*>> keyed;
  keyed.reserve(items.size());
  for (TRenInfo* item : items) keyed.emplace_back(keyOf(*item), item);
  // Stable, because the natural order is not a strict weak order and items
  // with equal values should keep the order in which they were gathered.
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    int c = NaturalCompare(a.first, b.first);
    return descending ? c > 0 : c < 0;
  });
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
}

}  // namespace

bool SortItemsByColumn(TRunContext& run, std::vector<TRenInfo*>& items, const TColumn& column,
                       bool descending) {
  if (!column.Orderable) return false;
  // The columns that show a part of the old path sort by views into it,
  // which are cheaper to make and to move than texts.
  switch (column.ColumnType) {
    case TColumnType::Name:
      SortByKey<std::string_view>(items, descending, [](const TRenInfo& item) {
        return std::string_view(item.Filename()).substr(item.Path().size());
      });
      return true;
    case TColumnType::Path:
      SortByKey<std::string_view>(items, descending, [](const TRenInfo& item) { return item.Path(); });
      return true;
    case TColumnType::Extension:
      SortByKey<std::string_view>(items, descending, [](const TRenInfo& item) { return item.Extension(); });
      return true;
    default:
      SortByKey<std::string>(items, descending,
                             [&](TRenInfo& item) { return ColumnSortValue(run, column, item); });
      return true;
  }
}

}  // namespace brix
