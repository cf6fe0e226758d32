// Position settings of the add, remove and move methods: a plain number, or
// a text with tags, expanded for the item and then searched for in the name.
// Also the search from the right in characters that the right-substring tag
// shares with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brix {

class TRenInfo;
class TRunContext;

// Resolves a position setting of the add, remove and move methods: a plain
// number, else its tags expanded for the item and taken as a text to look
// for (quoted), searched from the start or from the right (characters), or
// as a regular expression (bytes). From the right, start counts from the end
// of the text. Throws ERegexError for an invalid expression and
// EConvertError for a number outside the signed 32-bit range.
std::int64_t GetTextPosition(TRunContext& run, std::string_view text, const std::string& position,
                             std::int64_t itemIndex, std::int64_t start, TRenInfo& item, bool asLength,
                             bool fromRight, bool regex);

// The byte offset of every character of the text, then the text's size.
std::vector<std::size_t> CharOffsets(std::string_view text);

// FindTextPositionFromRight counted in characters (offsets from CharOffsets
// of the text): a number as there; a text (its quotes stripped) is the last
// case-sensitive occurrence whose last character lies at or before the
// character at start, giving its first character's position (0 when absent),
// or with asLength start - (that position + 1).
std::int64_t FindTextPositionFromRightInChars(std::string_view text, const std::vector<std::size_t>& offsets,
                                              std::string_view position, std::int64_t start, bool asLength);

}  // namespace brix
