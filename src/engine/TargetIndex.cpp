// The index of wanted paths; see TargetIndex.h.
#include "engine/TargetIndex.h"

#include <algorithm>

#include "engine/RenInfo.h"

namespace brix {

void TTargetIndex::Build(const std::vector<TRenInfo*>& items) {
  items_ = items;
  buckets_.clear();
  buckets_.reserve(items.size());
  positions_.clear();
  positions_.reserve(items.size());
  filed_.assign(items.size(), nullptr);
  for (std::size_t i = 0; i < items.size(); ++i) {
    positions_.emplace(items[i], i);
    File(i);
  }
}

std::size_t TTargetIndex::PositionOf(const TRenInfo& item) const {
  const auto it = positions_.find(&item);
  return it == positions_.end() ? npos : it->second;
}

TTargetIndex::TBucket& TTargetIndex::BucketFor(const std::string& path) { return buckets_[path]; }

void TTargetIndex::File(std::size_t position) {
  TBucket& bucket = BucketFor(items_[position]->GetNewFullName());
  if (!bucket.Entries.empty() && bucket.Entries.back() > position) bucket.Sorted = false;
  bucket.Entries.push_back(static_cast<std::uint32_t>(position));
  ++bucket.Live;
  if (items_[position]->InCollision) ++bucket.Colliding;
  filed_[position] = &bucket;
  // Every item that wants a path another item wants too is marked. The
  // others in a shared bucket are marked already; only a second item makes
  // the first one marked too.
  if (bucket.Live >= 2) {
    MarkColliding(position);
    if (bucket.Colliding < bucket.Live)
      for (const std::uint32_t p : bucket.Entries)
        if (filed_[p] == &bucket) MarkColliding(p);
  }
}

void TTargetIndex::Refile(std::size_t position) {
  TBucket* old = filed_[position];
  const std::string target = items_[position]->GetNewFullName();
  TBucket& now = BucketFor(target);
  if (old == &now) return;
  if (RefileLog != nullptr) RefileLog->push_back(position);
  if (old != nullptr) {
    --old->Live;
    if (items_[position]->InCollision) --old->Colliding;
    // Stale entries are dropped when the bucket is read; a bucket that has
    // become mostly stale is cleaned now so it cannot grow without bound.
    if (old->Entries.size() > 2 * static_cast<std::size_t>(old->Live) + 16) Compact(*old);
  }
  File(position);
}

void TTargetIndex::Compact(TBucket& bucket) {
  std::erase_if(bucket.Entries, [&](std::uint32_t p) { return filed_[p] != &bucket; });
  // A position filed here twice (moved away and back) counts once.
  if (!bucket.Sorted) {
    std::sort(bucket.Entries.begin(), bucket.Entries.end());
    bucket.Sorted = true;
  }
  bucket.Entries.erase(std::unique(bucket.Entries.begin(), bucket.Entries.end()), bucket.Entries.end());
}

void TTargetIndex::MarkColliding(std::size_t position) {
  TRenInfo& item = *items_[position];
  if (item.InCollision) return;
  item.InCollision = true;
  if (filed_[position] != nullptr) ++filed_[position]->Colliding;
}

bool TTargetIndex::HasOtherColliding(std::size_t position) const {
  const TBucket* bucket = filed_[position];
  if (bucket == nullptr) return false;
  return bucket->Colliding > (items_[position]->InCollision ? 1u : 0u);
}

bool TTargetIndex::HasOtherWanting(std::size_t position) const {
  const TBucket* bucket = filed_[position];
  return bucket != nullptr && bucket->Live > 1;
}

std::vector<std::size_t> TTargetIndex::Wanting(const std::string& path) {
  std::vector<std::size_t> result;
  const auto it = buckets_.find(path);
  if (it == buckets_.end() || it->second.Live == 0) return result;
  TBucket& bucket = it->second;
  if (bucket.Entries.size() != bucket.Live || !bucket.Sorted) Compact(bucket);
  result.assign(bucket.Entries.begin(), bucket.Entries.end());
  return result;
}

std::size_t TTargetIndex::FirstWanting(const std::string& path) {
  const auto it = buckets_.find(path);
  if (it == buckets_.end() || it->second.Live == 0) return npos;
  TBucket& bucket = it->second;
  if (bucket.Entries.size() != bucket.Live || !bucket.Sorted) Compact(bucket);
  return bucket.Entries.front();
}

}  // namespace brix
