// Natural text order.
#include <gtest/gtest.h>

#include "common/NaturalCompare.h"

namespace brix {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(NaturalCompare, OrdersTable) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"file2", "file10", -1},
      {"a9b", "a10a", -1},
      {"x", "X", 0},
      {"007b", "7a", 1},  // equal numbers: the rests decide
      {"a007", "a7", 0},
      {"abc10", "ABC9", -1},      // prefixes differ in case: whole texts, case folded
      {"a_", "aa", 1},            // folding is to upper case: "_" sorts after letters
      {"img1x2", "img1x10", -1},  // numbers after equal numbers compare by value too
      {"a1", "b", -1},            // digits in one text only: plain text order
      {"1a", "a1", -1},
      {"", "", 0},
      {"", "a", -1},
      // Runs of 20+ digits, or 19 digits above the 64-bit range, compare as text.
      {"a99999999999999999999", "a100000000000000000000", 1},
      {"a9999999999999999999", "a10", 1},
      {"a9223372036854775807", "a9223372036854775806", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(NaturalCompare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(NaturalCompare(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(NaturalCompare, ManyNumbersDoNotExhaustTheStack) {
  std::string a, b;
  for (int i = 0; i < 200000; ++i) {
    a += "x1";
    b += "x1";
  }
  b += "x2";
  a += "x10";
  EXPECT_LT(NaturalCompare(b, a), 0);
}

}  // namespace
}  // namespace brix
