// The index of wanted paths; see TargetIndex.h.
#include "items/TargetIndex.h"

#include <algorithm>
#include <functional>

#include "items/RenInfo.h"

namespace brix {

// File, Refile and the path queries all hash through here, so a path leads to the same bucket
// whichever of them asks.
std::uint64_t TTargetIndex::HashOf(const std::string& path) const {
  return hash_ != nullptr ? hash_(path) : std::hash<std::string>{}(path);
}

std::uint32_t TTargetIndex::Find(std::uint64_t hash) const {
  const std::size_t found = byHash_.Find(hash, [&](std::size_t b) { return buckets_[b].Hash == hash; });
  return found == THashIndex::npos ? kNone : static_cast<std::uint32_t>(found);
}

std::uint32_t TTargetIndex::FindOrAdd(std::uint64_t hash) {
  if (const std::uint32_t found = Find(hash); found != kNone) return found;
  // The number stored is the one the next line's append will take, so Insert has to come before
  // emplace_back.
  byHash_.Insert(hash, buckets_.size(), [&](std::size_t b) { return buckets_[b].Hash; });
  buckets_.emplace_back().Hash = hash;
  return static_cast<std::uint32_t>(buckets_.size() - 1);
}

void TTargetIndex::Build(const std::vector<TRenInfo*>& items) {
  items_ = items;
  buckets_.clear();
  buckets_.reserve(items.size());
  byHash_.Clear();
  // kNone until File reaches a position: a MarkColliding for an item not filed yet then touches no
  // bucket count.
  filed_.assign(items.size(), kNone);
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i]->Index = static_cast<std::int32_t>(i);
    File(i);
  }
}

// A negative Index turns into a huge number and fails the range check; an Index given by another
// list fails the pointer comparison. Both yield npos.
std::size_t TTargetIndex::PositionOf(const TRenInfo& item) const {
  const auto position = static_cast<std::size_t>(item.Index);
  return position < items_.size() && items_[position] == &item ? position : npos;
}

// Expects filed_[position] to be kNone, as Build and Refile leave it; an old entry of the same
// item in this bucket then counts as stale during the comparison below.
void TTargetIndex::File(std::size_t position) {
  std::string& path = path_;
  items_[position]->NewFullNameInto(path);
  const std::uint32_t b = FindOrAdd(HashOf(path));
  // Taken only after FindOrAdd, which may grow buckets_ and move the buckets.
  TBucket& bucket = buckets_[b];
  if (bucket.Live > 0 && !bucket.Mixed) {
    // Another path with the same hash makes the bucket mixed for good.
    for (std::size_t i = bucket.Entries.size(); i-- > 0;) {
      const std::uint32_t other = bucket.Entries[i];
      if (!Live(b, other)) continue;
      if (!items_[other]->NewFullNameEquals(path)) bucket.Mixed = true;
      break;
    }
  }
  // Filing 5 behind 2 and 7 gives 2, 7, 5, which Compact has to sort before positions are handed
  // out in list order.
  if (!bucket.Entries.empty() && bucket.Entries.back() > position) bucket.Sorted = false;
  bucket.Entries.push_back(static_cast<std::uint32_t>(position));
  ++bucket.Live;
  if (items_[position]->InCollision) ++bucket.Colliding;
  // Must precede the marking below: MarkColliding finds the count to raise through filed_, and
  // Matching would drop the item as stale.
  filed_[position] = b;
  // Every item that wants a path another item wants too is marked. In a
  // plain bucket the others are marked already, unless this is the second.
  if (bucket.Mixed) {
    const std::vector<std::size_t> same = Matching(b, path);
    if (same.size() >= 2)
      for (const std::size_t p : same) MarkColliding(p);
  } else if (bucket.Live >= 2) {
    MarkColliding(position);
    // With the second item Live is 2 and Colliding 1, so the walk marks the first; a third makes
    // both 3 and no walk is needed.
    if (bucket.Colliding < bucket.Live)
      for (const std::uint32_t p : bucket.Entries)
        if (Live(b, p)) MarkColliding(p);
  }
}

// Call it after the item's name has changed: the new path is read from the item, while filed_
// still tells the old bucket.
void TTargetIndex::Refile(std::size_t position) {
  const std::uint32_t old = filed_[position];
  std::string& path = path_;
  items_[position]->NewFullNameInto(path);
  if (old != kNone && buckets_[old].Hash == HashOf(path)) {
    TBucket& bucket = buckets_[old];
    // Still in the same bucket: unchanged, unless another path with the
    // same hash was taken, which makes the bucket mixed.
    if (!bucket.Mixed && bucket.Live > 1) {
      for (std::size_t i = bucket.Entries.size(); i-- > 0;) {
        const std::uint32_t other = bucket.Entries[i];
        if (other == position || !Live(old, other)) continue;
        if (!items_[other]->NewFullNameEquals(path)) bucket.Mixed = true;
        break;
      }
    }
    if (bucket.Mixed) {
      // Old paths are not kept, so in a mixed bucket the position is logged even if its path
      // stayed the same.
      if (RefileLog != nullptr) RefileLog->push_back(position);
      const std::vector<std::size_t> same = Matching(old, path);
      if (same.size() >= 2)
        for (const std::size_t p : same) MarkColliding(p);
    }
    return;
  }
  if (RefileLog != nullptr) RefileLog->push_back(position);
  if (old != kNone) {
    TBucket& bucket = buckets_[old];
    // Makes the item's old entry stale without searching for it. A collision mark stays on the
    // item, so it leaves this bucket's count here and joins the new one's in File.
    filed_[position] = kNone;
    --bucket.Live;
    if (items_[position]->InCollision) --bucket.Colliding;
    // Stale entries are dropped when the bucket is read; a bucket that has
    // become mostly stale is cleaned now so it cannot grow without bound.
    if (bucket.Entries.size() > 2 * static_cast<std::size_t>(bucket.Live) + 16) Compact(bucket, old);
  }
  File(position);
}

// Afterwards Entries holds one entry per live position, ascending, so its size equals Live. Live
// itself is not changed here.
void TTargetIndex::Compact(TBucket& bucket, std::uint32_t b) {
  TInlineVector<std::uint32_t>& entries = bucket.Entries;
  entries.Truncate(static_cast<std::size_t>(
      std::remove_if(entries.begin(), entries.end(), [&](std::uint32_t p) { return !Live(b, p); }) -
      entries.begin()));
  // A position filed here twice (moved away and back) counts once.
  if (!bucket.Sorted) {
    std::sort(entries.begin(), entries.end());
    bucket.Sorted = true;
  }
  // unique drops only neighbours, hence the sort first: 4, 9, 4 with 9 gone becomes 4, 4 and then
  // 4.
  entries.Truncate(static_cast<std::size_t>(std::unique(entries.begin(), entries.end()) - entries.begin()));
}

std::vector<std::size_t> TTargetIndex::Matching(std::uint32_t b, const std::string& path) {
  TBucket& bucket = buckets_[b];
  // Each live position has at least one entry, so equal sizes mean nothing stale or doubled is
  // left.
  if (bucket.Entries.size() != bucket.Live || !bucket.Sorted) Compact(bucket, b);
  std::vector<std::size_t> result;
  if (!bucket.Mixed) {
    // One path for the whole bucket: one look tells whether it is this one.
    if (!bucket.Entries.empty() && items_[bucket.Entries.front()]->NewFullNameEquals(path))
      result.assign(bucket.Entries.begin(), bucket.Entries.end());
    return result;
  }
  for (const std::uint32_t p : bucket.Entries)
    if (items_[p]->NewFullNameEquals(path)) result.push_back(p);
  return result;
}

// The early return keeps an item from being counted twice. Setting InCollision directly on a filed
// item would leave Colliding too low.
void TTargetIndex::MarkColliding(std::size_t position) {
  TRenInfo& item = *items_[position];
  if (item.InCollision) return;
  item.InCollision = true;
  if (filed_[position] != kNone) ++buckets_[filed_[position]].Colliding;
}

bool TTargetIndex::HasOtherColliding(std::size_t position) const {
  const std::uint32_t b = filed_[position];
  if (b == kNone) return false;
  const TBucket& bucket = buckets_[b];
  // The item's own mark is taken off: a count of 2 with this item marked means another is, a count
  // of 1 does not.
  if (!bucket.Mixed) return bucket.Colliding > (items_[position]->InCollision ? 1u : 0u);
  const std::string path = items_[position]->GetNewFullName();
  for (const std::uint32_t p : bucket.Entries)
    if (p != position && Live(b, p) && items_[p]->InCollision && items_[p]->NewFullNameEquals(path))
      return true;
  return false;
}

bool TTargetIndex::HasOtherWanting(std::size_t position) const {
  const std::uint32_t b = filed_[position];
  if (b == kNone) return false;
  const TBucket& bucket = buckets_[b];
  // Live includes the item itself, so another one needs at least 2.
  if (!bucket.Mixed) return bucket.Live > 1;
  const std::string path = items_[position]->GetNewFullName();
  for (const std::uint32_t p : bucket.Entries)
    if (p != position && Live(b, p) && items_[p]->NewFullNameEquals(path)) return true;
  return false;
}

bool TTargetIndex::Unwanted(const std::string& path) const {
  const std::uint32_t b = Find(HashOf(path));
  // Buckets stay after their last item has left, so a known hash alone does not mean the path is
  // wanted.
  if (b == kNone || buckets_[b].Live == 0) return true;
  // The path comes from outside and may merely share the hash, so even a plain bucket is compared
  // by path.
  for (const std::uint32_t p : buckets_[b].Entries)
    if (Live(b, p) && items_[p]->NewFullNameEquals(path)) return false;
  return true;
}

std::vector<std::size_t> TTargetIndex::Wanting(const std::string& path) {
  const std::uint32_t b = Find(HashOf(path));
  if (b == kNone || buckets_[b].Live == 0) return {};
  return Matching(b, path);
}

std::size_t TTargetIndex::FirstWanting(const std::string& path) {
  const std::vector<std::size_t> wanting = Wanting(path);
  // Matching returns ascending positions, so the front is the earliest item in the batch list.
  return wanting.empty() ? npos : wanting.front();
}

}  // namespace brix
