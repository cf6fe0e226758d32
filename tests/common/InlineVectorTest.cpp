// The vector that keeps its first value in place: values come back in order
// across the move from in place to the heap and across further growth, moves
// leave the source empty and usable, and truncating keeps the room.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/InlineVector.h"

namespace brix {
namespace {

using TValues = TInlineVector<std::uint32_t>;

std::vector<std::uint32_t> Contents(const TValues& values) { return {values.begin(), values.end()}; }

// count values 100, 101, ...
TValues Filled(std::size_t count) {
  TValues values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<std::uint32_t>(100 + i));
  return values;
}

std::vector<std::uint32_t> Expected(std::size_t count) {
  std::vector<std::uint32_t> expected;
  for (std::size_t i = 0; i < count; ++i) expected.push_back(static_cast<std::uint32_t>(100 + i));
  return expected;
}

TEST(InlineVector, KeepsItsValuesInPlaceAndOnTheHeap) {
  struct Case {
    std::size_t count;
    std::size_t capacity;
  };
  // One value stays in place; the second moves them to the heap.
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {1000, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TValues values = Filled(c.count);
    EXPECT_EQ(values.size(), c.count);
    EXPECT_EQ(values.empty(), c.count == 0);
    EXPECT_EQ(values.capacity(), c.capacity);
    EXPECT_EQ(Contents(values), Expected(c.count));
    if (c.count == 0) continue;
    EXPECT_EQ(values.front(), 100u);
    EXPECT_EQ(values.back(), 100 + c.count - 1);
    values[0] = 7;
    EXPECT_EQ(std::as_const(values)[0], 7u);

    // A move takes the values and leaves the source empty, ready for more.
    TValues moved(std::move(values));
    EXPECT_EQ(moved.size(), c.count);
    EXPECT_EQ(moved[0], 7u);
    EXPECT_TRUE(values.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(values.capacity(), 1u);
    values.push_back(5);
    values.push_back(6);
    EXPECT_EQ(Contents(values), (std::vector<std::uint32_t>{5, 6}));

    // Assigning frees what the target held.
    values = std::move(moved);
    EXPECT_EQ(values.size(), c.count);
    EXPECT_EQ(values[0], 7u);
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
    TValues& self = values;
    values = std::move(self);
    EXPECT_EQ(values.size(), c.count);

    // Truncating keeps the first values and the room.
    values.Truncate(c.count / 2);
    EXPECT_EQ(values.size(), c.count / 2);
    EXPECT_EQ(values.capacity(), c.capacity);
    values.push_back(1);
    EXPECT_EQ(values.back(), 1u);
  }
}

}  // namespace
}  // namespace brix
