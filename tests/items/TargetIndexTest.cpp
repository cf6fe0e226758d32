// The index of wanted paths against a plain walk over the items: random
// items want names from a small pool and change them, and every answer of
// the index must equal the walk's, also when paths share a hash.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "items/RenInfo.h"
#include "items/TargetIndex.h"

namespace brix {
namespace {

std::uint64_t HashByLength(const std::string& path) { return path.size(); }

TEST(TargetIndex, AnswersAsAWalkOverTheItemsDoes) {
  for (const TTargetIndex::THash hash : {TTargetIndex::THash{nullptr}, &HashByLength}) {
    SCOPED_TRACE(hash == nullptr ? "full hash" : "hash by length");
    std::mt19937 random(7);
    auto pick = [&random](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const std::vector<std::string> names = {"a", "b", "c", "ab", "ba", "abc"};
    for (int round = 0; round < 50; ++round) {
      std::vector<std::unique_ptr<TRenInfo>> owned;
      std::vector<TRenInfo*> items;
      const std::size_t count = 2 + pick(10);
      for (std::size_t i = 0; i < count; ++i) {
        owned.push_back(std::make_unique<TRenInfo>());
        owned.back()->SetNewPath("/p/");
        owned.back()->NewName = names[pick(names.size())];
        items.push_back(owned.back().get());
      }
      TTargetIndex index(hash);
      index.Build(items);
      for (int step = 0; step < 40; ++step) {
        const std::size_t moved = pick(count);
        items[moved]->NewName = names[pick(names.size())];
        index.Refile(moved);
        if (pick(3) == 0) index.MarkColliding(pick(count));
        for (std::size_t p = 0; p < count; ++p) {
          const std::string path = items[p]->GetNewFullName();
          std::vector<std::size_t> wanting;
          bool otherColliding = false;
          for (std::size_t q = 0; q < count; ++q) {
            if (items[q]->GetNewFullName() != path) continue;
            wanting.push_back(q);
            otherColliding = otherColliding || (q != p && items[q]->InCollision);
          }
          ASSERT_EQ(index.Wanting(path), wanting) << path;
          EXPECT_EQ(index.HasOtherWanting(p), wanting.size() > 1) << path;
          EXPECT_EQ(index.HasOtherColliding(p), otherColliding) << path;
          // Items that want one path with another are marked.
          if (wanting.size() > 1) {
            EXPECT_TRUE(items[p]->InCollision) << path;
          }
        }
        EXPECT_EQ(index.Unwanted("/p/zz"), true);
      }
    }
  }
}

}  // namespace
}  // namespace brix
