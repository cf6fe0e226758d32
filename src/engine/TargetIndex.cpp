// The index of wanted paths; see TargetIndex.h.
#include "engine/TargetIndex.h"

#include <algorithm>
#include <functional>

#include "engine/RenInfo.h"

namespace brix {

std::uint64_t TTargetIndex::HashOf(const std::string& path) const {
  return hash_ != nullptr ? hash_(path) : std::hash<std::string>{}(path);
}

void TTargetIndex::Build(const std::vector<TRenInfo*>& items) {
  items_ = items;
  buckets_.clear();
  buckets_.reserve(items.size());
  filed_.assign(items.size(), nullptr);
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i]->Index = static_cast<std::int32_t>(i);
    File(i);
  }
}

std::size_t TTargetIndex::PositionOf(const TRenInfo& item) const {
  const auto position = static_cast<std::size_t>(item.Index);
  return position < items_.size() && items_[position] == &item ? position : npos;
}

TTargetIndex::TBucket* TTargetIndex::Find(const std::string& path) const {
  const auto it = buckets_.find(HashOf(path));
  return it == buckets_.end() ? nullptr : const_cast<TBucket*>(&it->second);
}

void TTargetIndex::File(std::size_t position) {
  const std::string path = items_[position]->GetNewFullName();
  TBucket& bucket = buckets_[HashOf(path)];
  if (bucket.Live > 0 && !bucket.Mixed) {
    // Another path with the same hash makes the bucket mixed for good.
    for (auto it = bucket.Entries.rbegin(); it != bucket.Entries.rend(); ++it) {
      if (!Live(bucket, *it)) continue;
      if (items_[*it]->GetNewFullName() != path) bucket.Mixed = true;
      break;
    }
  }
  if (!bucket.Entries.empty() && bucket.Entries.back() > position) bucket.Sorted = false;
  bucket.Entries.push_back(static_cast<std::uint32_t>(position));
  ++bucket.Live;
  if (items_[position]->InCollision) ++bucket.Colliding;
  filed_[position] = &bucket;
  // Every item that wants a path another item wants too is marked. In a
  // plain bucket the others are marked already, unless this is the second.
  if (bucket.Mixed) {
    const std::vector<std::size_t> same = Matching(bucket, path);
    if (same.size() >= 2)
      for (const std::size_t p : same) MarkColliding(p);
  } else if (bucket.Live >= 2) {
    MarkColliding(position);
    if (bucket.Colliding < bucket.Live)
      for (const std::uint32_t p : bucket.Entries)
        if (Live(bucket, p)) MarkColliding(p);
  }
}

void TTargetIndex::Refile(std::size_t position) {
  TBucket* old = filed_[position];
  const std::string path = items_[position]->GetNewFullName();
  if (old != nullptr && old == Find(path)) {
    // Still in the same bucket: unchanged, unless another path with the
    // same hash was taken, which makes the bucket mixed.
    if (!old->Mixed && old->Live > 1) {
      for (auto it = old->Entries.rbegin(); it != old->Entries.rend(); ++it) {
        if (*it == position || !Live(*old, *it)) continue;
        if (items_[*it]->GetNewFullName() != path) old->Mixed = true;
        break;
      }
    }
    if (old->Mixed) {
      if (RefileLog != nullptr) RefileLog->push_back(position);
      const std::vector<std::size_t> same = Matching(*old, path);
      if (same.size() >= 2)
        for (const std::size_t p : same) MarkColliding(p);
    }
    return;
  }
  if (RefileLog != nullptr) RefileLog->push_back(position);
  if (old != nullptr) {
    filed_[position] = nullptr;
    --old->Live;
    if (items_[position]->InCollision) --old->Colliding;
    // Stale entries are dropped when the bucket is read; a bucket that has
    // become mostly stale is cleaned now so it cannot grow without bound.
    if (old->Entries.size() > 2 * static_cast<std::size_t>(old->Live) + 16) Compact(*old);
  }
  File(position);
}

void TTargetIndex::Compact(TBucket& bucket) {
  std::erase_if(bucket.Entries, [&](std::uint32_t p) { return !Live(bucket, p); });
  // A position filed here twice (moved away and back) counts once.
  if (!bucket.Sorted) {
    std::sort(bucket.Entries.begin(), bucket.Entries.end());
    bucket.Sorted = true;
  }
  bucket.Entries.erase(std::unique(bucket.Entries.begin(), bucket.Entries.end()), bucket.Entries.end());
}

std::vector<std::size_t> TTargetIndex::Matching(TBucket& bucket, const std::string& path) {
  if (bucket.Entries.size() != bucket.Live || !bucket.Sorted) Compact(bucket);
  std::vector<std::size_t> result;
  if (!bucket.Mixed) {
    // One path for the whole bucket: one look tells whether it is this one.
    if (!bucket.Entries.empty() && items_[bucket.Entries.front()]->GetNewFullName() == path)
      result.assign(bucket.Entries.begin(), bucket.Entries.end());
    return result;
  }
  for (const std::uint32_t p : bucket.Entries)
    if (items_[p]->GetNewFullName() == path) result.push_back(p);
  return result;
}

void TTargetIndex::MarkColliding(std::size_t position) {
  TRenInfo& item = *items_[position];
  if (item.InCollision) return;
  item.InCollision = true;
  if (filed_[position] != nullptr) ++filed_[position]->Colliding;
}

bool TTargetIndex::HasOtherColliding(std::size_t position) const {
  TBucket* bucket = filed_[position];
  if (bucket == nullptr) return false;
  if (!bucket->Mixed) return bucket->Colliding > (items_[position]->InCollision ? 1u : 0u);
  const std::string path = items_[position]->GetNewFullName();
  for (const std::uint32_t p : bucket->Entries)
    if (p != position && Live(*bucket, p) && items_[p]->InCollision && items_[p]->GetNewFullName() == path)
      return true;
  return false;
}

bool TTargetIndex::HasOtherWanting(std::size_t position) const {
  TBucket* bucket = filed_[position];
  if (bucket == nullptr) return false;
  if (!bucket->Mixed) return bucket->Live > 1;
  const std::string path = items_[position]->GetNewFullName();
  for (const std::uint32_t p : bucket->Entries)
    if (p != position && Live(*bucket, p) && items_[p]->GetNewFullName() == path) return true;
  return false;
}

bool TTargetIndex::Unwanted(const std::string& path) const {
  TBucket* bucket = Find(path);
  if (bucket == nullptr || bucket->Live == 0) return true;
  for (const std::uint32_t p : bucket->Entries)
    if (Live(*bucket, p) && items_[p]->GetNewFullName() == path) return false;
  return true;
}

std::vector<std::size_t> TTargetIndex::Wanting(const std::string& path) {
  TBucket* bucket = Find(path);
  if (bucket == nullptr || bucket->Live == 0) return {};
  return Matching(*bucket, path);
}

std::size_t TTargetIndex::FirstWanting(const std::string& path) {
  const std::vector<std::size_t> wanting = Wanting(path);
  return wanting.empty() ? npos : wanting.front();
}

}  // namespace brix
