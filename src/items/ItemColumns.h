// What a list column shows for a batch item, and the order of a run's items
// by a column (the "-o" option of the console).
#pragma once

#include <string>
#include <vector>

#include "common/Column.h"

namespace brix {

class TRenInfo;
class TRunContext;

// The text the column shows for the item.
std::string ColumnValue(TRunContext& run, const TColumn& column, TRenInfo& item);
// The text items are ordered by: the size in bytes for the size column (-1
// when unknown), ColumnValue for every other type.
std::string ColumnSortValue(TRunContext& run, const TColumn& column, TRenInfo& item);

// Orders the items by the column's sort values in natural order (reversed
// when descending) and returns true; returns false and leaves the list as it
// is when the column is not orderable. Items whose values compare equal keep
// their order.
bool SortItemsByColumn(TRunContext& run, std::vector<TRenInfo*>& items, const TColumn& column,
                       bool descending);

}  // namespace brix
