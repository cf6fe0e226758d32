// The items of a run filed by the new full path each one wants. The checks
// and the collision rules keep it up to date whenever they change a name, so
// finding the items that want a path, or whether another marked item wants
// it too, never walks the batch list. Paths compare byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/HashIndex.h"
#include "common/InlineVector.h"

namespace brix {

class TRenInfo;

class TTargetIndex {
 public:
  using THash = std::uint64_t (*)(const std::string& path);
  // The hash of paths (tests give a poor one, so paths share hashes).
  explicit TTargetIndex(THash hash = nullptr) : hash_(hash) {}

  // Files every item under its current new full name. Positions are the
  // places in items (the batch-list order); each item's Index is set to its
  // position.
  void Build(const std::vector<TRenInfo*>& items);

  std::size_t Count() const { return items_.size(); }
  TRenInfo& Item(std::size_t position) const { return *items_[position]; }
  // The position of an item of the list (its place in the batch list).
  std::size_t PositionOf(const TRenInfo& item) const;

  // The positions of the items that want the path, in batch-list order.
  std::vector<std::size_t> Wanting(const std::string& path);
  // The first of them, or npos.
  std::size_t FirstWanting(const std::string& path);
  // Files the item again after its new name or folder changed.
  void Refile(std::size_t position);
  // Sets the item's InCollision mark (the counts below follow it).
  void MarkColliding(std::size_t position);
  // Another item than this one wants the same path and carries the mark.
  bool HasOtherColliding(std::size_t position) const;
  // Another item than this one wants the same path.
  bool HasOtherWanting(std::size_t position) const;
  // No item wants the path.
  bool Unwanted(const std::string& path) const;

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // When set, every position that Refile moves to another path is added.
  std::vector<std::size_t>* RefileLog = nullptr;

 private:
  // The items whose paths have one hash. Paths are not kept: a bucket is
  // marked Mixed in the rare case that two different paths share a hash,
  // and only then are its entries told apart by their paths.
  struct TBucket {
    std::uint64_t Hash = 0;
    // Positions filed here (most paths are wanted by one item); some may
    // have moved on since (stale entries are dropped when the bucket is
    // read).
    TInlineVector<std::uint32_t> Entries;
    std::uint32_t Live = 0;
    std::uint32_t Colliding = 0;
    bool Sorted = true;
    bool Mixed = false;
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  std::uint64_t HashOf(const std::string& path) const;
  // The bucket of the hash, or kNone.
  std::uint32_t Find(std::uint64_t hash) const;
  std::uint32_t FindOrAdd(std::uint64_t hash);
  void File(std::size_t position);
  void Compact(TBucket& bucket, std::uint32_t b);
  bool Live(std::uint32_t b, std::uint32_t position) const { return filed_[position] == b; }
  // The live entries of the bucket that want exactly this path.
  std::vector<std::size_t> Matching(std::uint32_t b, const std::string& path);

  THash hash_;
  std::vector<TRenInfo*> items_;
  std::vector<std::uint32_t> filed_;  // per position: the bucket it is filed in, or kNone
  std::vector<TBucket> buckets_;
  // The buckets by their hashes.
  THashIndex byHash_;
  std::string path_;  // room for the new full name being filed
};

}  // namespace brix
