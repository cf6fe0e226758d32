// The tag language's entry points. Tags are not expanded yet: patterns are
// used as they stand.
#include "tags/TagParser.h"

namespace brix {

std::string NormalizeTags(const std::string& pattern) { return pattern; }

std::int32_t CheckTags(const std::string& /*pattern*/) { return 100; }

std::string ReplaceTags(const std::string& pattern, std::int64_t /*index*/, TRenInfo& /*item*/) {
  return pattern;
}

}  // namespace brix
