// The hash index: numbers filed under the caller's hashes are found again
// through growth, clustered collisions and the wrap from the last slot to the
// first; searches for absent numbers end even in a table half full of one
// cluster; reserving and the limit of the numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "common/HashIndex.h"

namespace brix {
namespace {

using THashFunction = std::function<std::uint64_t(std::size_t)>;

// Files numbers 0 ... count - 1 under hash(number), counting the hashes asked
// for again when the table grows.
struct TFiled {
  THashIndex Index;
  std::size_t Rehashed = 0;

  TFiled(const THashFunction& hash, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n)
      Index.Insert(hash(n), n, [&](std::size_t filed) {
        ++Rehashed;
        return hash(filed);
      });
  }
  std::size_t Find(std::uint64_t hash, std::size_t number) const {
    return Index.Find(hash, [number](std::size_t filed) { return filed == number; });
  }
};

TEST(HashIndex, FindsEveryNumberFiled) {
  struct Case {
    const char* name;
    THashFunction hash;
    std::size_t count;
    std::size_t slots;  // after filing them
  };
  const Case cases[] = {
      {"none", [](std::size_t n) { return n; }, 0, 0},
      {"one", [](std::size_t n) { return n * 0x9E3779B97F4A7C15ULL; }, 1, 16},
      {"half of the first table", [](std::size_t n) { return n * 0x9E3779B97F4A7C15ULL; }, 8, 16},
      {"one past half: doubled", [](std::size_t n) { return n * 0x9E3779B97F4A7C15ULL; }, 9, 32},
      {"many, spread", [](std::size_t n) { return n * 0x9E3779B97F4A7C15ULL; }, 5000, 16384},
      {"many, in slot order", [](std::size_t n) { return n; }, 5000, 16384},
      // Every number in one cluster, which wraps from the last slot to the
      // first: the search walks it whole.
      {"one hash, last slot", [](std::size_t) { return ~std::uint64_t{0}; }, 8, 16},
      {"one hash, grown", [](std::size_t) { return std::uint64_t{5}; }, 300, 1024},
      {"pairs share a hash", [](std::size_t n) { return (n / 2) * 0x9E3779B97F4A7C15ULL; }, 1001, 2048},
      // Hashes that differ only above the bits that choose a slot.
      {"high bits only", [](std::size_t n) { return std::uint64_t{n} << 40; }, 100, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TFiled filed(c.hash, c.count);
    EXPECT_EQ(filed.Index.Count(), c.count);
    EXPECT_EQ(filed.Index.SlotCount(), c.slots);
    for (std::size_t n = 0; n < c.count; ++n) ASSERT_EQ(filed.Find(c.hash(n), n), n) << n;
    // Numbers never filed, under the hashes of filed ones and of their own.
    for (std::size_t n = c.count; n < c.count + 20; ++n) {
      EXPECT_EQ(filed.Find(c.hash(n), n), THashIndex::npos) << n;
      if (c.count > 0) {
        EXPECT_EQ(filed.Find(c.hash(n % c.count), n), THashIndex::npos) << n;
      }
    }
  }
}

TEST(HashIndex, AsksOnlyAboutNumbersFiledAndStopsAtTheFirstWanted) {
  THashIndex index;
  std::size_t asked = 0;
  EXPECT_EQ(index.Find(3, [&](std::size_t) { return ++asked, true; }), THashIndex::npos);
  EXPECT_EQ(asked, 0u);

  // Three numbers under one hash, filed in order: a search meets them in
  // that order, and the first one wanted ends it.
  const auto same = [](std::size_t) { return std::uint64_t{3}; };
  for (std::size_t n : {10, 20, 30}) index.Insert(3, n, same);
  std::vector<std::size_t> met;
  EXPECT_EQ(index.Find(3,
                       [&](std::size_t n) {
                         met.push_back(n);
                         return n >= 20;
                       }),
            20u);
  EXPECT_EQ(met, (std::vector<std::size_t>{10, 20}));
  // Another hash starts elsewhere: it meets a free slot at once.
  met.clear();
  EXPECT_EQ(index.Find(9, [&](std::size_t n) { return met.push_back(n), true; }), THashIndex::npos);
  EXPECT_TRUE(met.empty());
}

TEST(HashIndex, GrowthRefilesEveryNumberAndReserveAvoidsIt) {
  const auto hash = [](std::size_t n) { return n * 0x9E3779B97F4A7C15ULL; };
  // Growing at 9, 17 and 33 numbers refiles 8, 16 and 32 of them.
  const TFiled grown(hash, 40);
  EXPECT_EQ(grown.Rehashed, 8u + 16u + 32u);

  THashIndex index;
  std::size_t rehashed = 0;
  const auto hashOf = [&](std::size_t n) { return ++rehashed, hash(n); };
  index.Reserve(40, hashOf);
  EXPECT_EQ(index.SlotCount(), 128u);
  for (std::size_t n = 0; n < 40; ++n) index.Insert(hash(n), n, hashOf);
  EXPECT_EQ(rehashed, 0u);
  index.Reserve(10, hashOf);  // room enough already
  EXPECT_EQ(index.SlotCount(), 128u);
  // One past the room: the table doubles and files the 64 anew.
  for (std::size_t n = 40; n < 65; ++n) index.Insert(hash(n), n, hashOf);
  EXPECT_EQ(rehashed, 64u);
  EXPECT_EQ(index.SlotCount(), 256u);
  for (std::size_t n = 0; n < 65; ++n)
    EXPECT_EQ(index.Find(hash(n), [n](std::size_t filed) { return filed == n; }), n);

  index.Clear();
  EXPECT_EQ(index.Count(), 0u);
  EXPECT_EQ(index.SlotCount(), 0u);
  EXPECT_EQ(index.Find(hash(1), [](std::size_t) { return true; }), THashIndex::npos);
}

TEST(HashIndex, NumbersUpToTheLimit) {
  THashIndex index;
  const auto none = [](std::size_t) -> std::uint64_t { throw std::logic_error("no growth expected"); };
  index.Reserve(2, [](std::size_t) { return std::uint64_t{0}; });
  index.Insert(7, THashIndex::kMaxNumber, none);
  EXPECT_THROW(index.Insert(7, THashIndex::kMaxNumber + 1, none), std::length_error);
  EXPECT_EQ(index.Count(), 1u);
  EXPECT_EQ(index.Find(7, [](std::size_t n) { return n == THashIndex::kMaxNumber; }), THashIndex::kMaxNumber);
}

}  // namespace
}  // namespace brix
