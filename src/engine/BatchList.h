// The ordered items of one batch. The list owns its items.
#pragma once

#include <memory>
#include <vector>

#include "engine/RenInfo.h"

namespace brix {

class TBatchList {
 public:
  std::size_t Count() const { return items_.size(); }
  TRenInfo& Item(std::size_t index) const { return *items_[index]; }
  void Add(std::unique_ptr<TRenInfo> item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TRenInfo>> items_;
};

}  // namespace brix
