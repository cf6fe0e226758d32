// An open-addressing index of numbers, each standing for an entry of a
// vector that the caller owns (a place in a list, a bucket, a key text) and
// filed under a hash the caller gives. The index keeps nothing but the
// numbers, so the caller also says which number a search wants and, when the
// table grows, the hash of each number filed. The table is a power of two in
// size and at most half full, so every search meets a free slot and ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace brix {

class THashIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // Slots hold the number plus 1 (0 marks a free slot) in 32 bits.
  static constexpr std::size_t kMaxNumber = 0xFFFFFFFE;

  std::size_t Count() const { return count_; }
  std::size_t SlotCount() const { return slots_.size(); }

  // The first number filed under the hash, in the order the search meets
  // them, for which wanted(number) holds; npos when there is none.
  // wanted is asked only about numbers filed.
  template <class Wanted>
  std::size_t Find(std::uint64_t hash, Wanted&& wanted) const {
    if (slots_.empty()) return npos;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) return npos;
      if (wanted(std::size_t{slot - 1})) return slot - 1;
    }
  }

  // Files the number under the hash (a number filed already is filed once
  // more). When that would make the table more than half full it first
  // doubles, filing every number anew under hashOf(number). Throws
  // std::length_error for a number above kMaxNumber, and then files nothing.
  template <class HashOf>
  void Insert(std::uint64_t hash, std::size_t number, HashOf&& hashOf) {
    if (number > kMaxNumber) throw std::length_error("Too many entries to index");
    if (2 * (count_ + 1) > slots_.size()) Grow(count_ + 1, hashOf);
    Place(hash, number);
    ++count_;
  }

  // Room for count numbers in all: filing up to that many grows nothing.
  template <class HashOf>
  void Reserve(std::size_t count, HashOf&& hashOf) {
    if (2 * count > slots_.size()) Grow(count, hashOf);
  }

  void Clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  static constexpr std::size_t kFirstSlots = 16;

  template <class HashOf>
  void Grow(std::size_t count, HashOf& hashOf) {
    std::size_t size = std::max(kFirstSlots, 2 * slots_.size());
    while (size < 2 * count) size *= 2;
    std::vector<std::uint32_t> old(size, 0);
    old.swap(slots_);
    for (const std::uint32_t slot : old)
      if (slot != 0) Place(hashOf(std::size_t{slot - 1}), slot - 1);
  }

  void Place(std::uint64_t hash, std::size_t number) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<std::uint32_t>(number + 1);
  }

  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace brix
