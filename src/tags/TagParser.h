// The three calls through which the program uses the tag language:
// normalise a pattern, check it, and replace its tags for one item.
#pragma once

#include <cstdint>
#include <string>

namespace brix {

class TRenInfo;

// The pattern in its normal form.
std::string NormalizeTags(const std::string& pattern);
// 100 for a usable pattern, 116 for a tag syntax error.
std::int32_t CheckTags(const std::string& pattern);
// The pattern with every tag replaced by its value for the item at index.
std::string ReplaceTags(const std::string& pattern, std::int64_t index, TRenInfo& item);

}  // namespace brix
