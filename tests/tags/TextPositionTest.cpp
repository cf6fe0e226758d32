// Position settings with tags: numbers, texts searched from either end or
// as expressions, and tags expanded for the item before the search.
#include <gtest/gtest.h>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "tags/TextPosition.h"

namespace brix {
namespace {

TEST(TextPosition, GetTextPosition) {
  TRunContext run;
  TRenInfo item("/p/photo", true);
  // From the right, start 1 on ten characters searches from position 10.
  EXPECT_EQ(GetTextPosition(run, "abcdefghij", "\"j\"", 0, 1, item, false, true, false), 10);
  EXPECT_EQ(GetTextPosition(run, "abcdefghij", "j", 0, 1, item, false, true, false),
            10);  // quoted for the search
  EXPECT_EQ(GetTextPosition(run, "abcdefghij", "3", 0, 1, item, false, true, false), 8);
  // From the right, numbers and texts count characters, as the methods'
  // edits do: "é" is one position, not two.
  EXPECT_EQ(GetTextPosition(run, "caf\xC3\xA9-x", "x", 0, 1, item, false, true, false), 6);
  EXPECT_EQ(GetTextPosition(run, "caf\xC3\xA9-x", "-", 0, 1, item, true, true, false), 0);
  EXPECT_EQ(GetTextPosition(run, "caf\xC3\xA9", "1", 0, 1, item, false, true, false), 4);
  EXPECT_EQ(GetTextPosition(run, "caf\xC3\xA9 photo", "o", 0, 1, item, false, true, false), 10);
  EXPECT_EQ(GetTextPosition(run, "caf\xC3\xA9 photo", "\"\xC3\xA9\"", 0, 2, item, false, true, false), 4);
  // As a length from the right: the characters between the match and start.
  EXPECT_EQ(GetTextPosition(run, "caf\xC3\xA9 photo", "\xC3\xA9", 0, 1, item, true, true, false), 5);
  // The search from the right is case-sensitive and ends at start.
  EXPECT_EQ(GetTextPosition(run, "caf\xC3\xA9 photo", "O", 0, 1, item, false, true, false), 0);
  EXPECT_EQ(GetTextPosition(run, "caf\xC3\xA9 photo", "o", 0, 2, item, false, true, false), 8);
  // An invalid byte is one character.
  EXPECT_EQ(GetTextPosition(run, "a\xFF\xFEz", "z", 0, 1, item, false, true, false), 4);
  // Regex: the start is taken as it is.
  EXPECT_EQ(GetTextPosition(run, "a1b2", "\\d", 0, 1, item, false, true, true), 3);
  EXPECT_EQ(GetTextPosition(run, "photo-2024", "-", 0, 1, item, false, false, false), 7);
  // Tags are expanded for the item.
  EXPECT_EQ(GetTextPosition(run, "my-photo-x", "<name>", 0, 1, item, false, false, false), 9);
  EXPECT_EQ(GetTextPosition(run, "my-photo-x", "<name>", 0, 1, item, true, false, false), 3);
  item = TRenInfo();  // no name
  EXPECT_EQ(GetTextPosition(run, "my-photo-x", "<name>", 0, 1, item, false, false, false), 0);
}

}  // namespace
}  // namespace brix
