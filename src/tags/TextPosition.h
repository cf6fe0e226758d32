// Position settings of the add, remove and move methods: a plain number, or
// a text with tags, expanded for the item and then searched for in the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brix {

class TRenInfo;

// Resolves a position setting of the add, remove and move methods: a plain
// number, else its tags expanded for the item and taken as a text to
// look for (quoted), searched from the start, from the right (bytes) or as
// a regular expression (bytes). Throws ERegexError for an invalid expression
// and EConvertError for a number outside the signed 32-bit range.
std::int64_t GetTextPosition(std::string_view text, const std::string& position, std::int64_t itemIndex,
                             std::int64_t start, TRenInfo& item, bool asLength, bool fromRight, bool regex);

}  // namespace brix
