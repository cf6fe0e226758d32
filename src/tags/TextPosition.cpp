// Position settings that may hold tags, and the search from the right in
// characters; see TextPosition.h.
#include "tags/TextPosition.h"

#include <algorithm>

#include "common/Conversions.h"
#include "common/TextRoutines.h"
#include "common/Unicode.h"
#include "tags/TagParser.h"

namespace brix {

std::int64_t GetTextPosition(TRunContext& run, std::string_view text, const std::string& position,
                             std::int64_t itemIndex, std::int64_t start, TRenInfo& item, bool asLength,
                             bool fromRight, bool regex) {
  std::string resolved = position;
  if (!IsNumeric(position)) {
    resolved = ReplaceTags(run, position, itemIndex, item);
    if (!resolved.starts_with('"')) resolved = "\"" + resolved + "\"";
  }
  if (regex) return FindTextPositionRegex(text, resolved, start, asLength);
  if (fromRight) {
    // The methods edit characters, so the distance from the end and the
    // search count characters too: in bytes, a name with a non-ASCII letter
    // would have its run cut in the wrong place.
    const std::vector<std::size_t> offsets = CharOffsets(text);
    const auto length = static_cast<std::int64_t>(offsets.size()) - 1;
    return FindTextPositionFromRightInChars(text, offsets, resolved, length + 1 - start, asLength);
  }
  return FindTextPosition(text, resolved, start, asLength);
}

std::vector<std::size_t> CharOffsets(std::string_view text) {
  std::vector<std::size_t> offsets;
  std::size_t pos = 0;
  while (pos < text.size()) {
    offsets.push_back(pos);
    UTF8NextChar(text, pos);
  }
  offsets.push_back(text.size());
  return offsets;
}

std::int64_t FindTextPositionFromRightInChars(std::string_view text, const std::vector<std::size_t>& offsets,
                                              std::string_view position, std::int64_t start, bool asLength) {
  if (IsNumeric(position)) return FindTextPositionFromRight(text, position, start, asLength);
  std::string needle = position.size() >= 2 ? StripQuotes(position) : std::string(position);
  const std::int64_t length = static_cast<std::int64_t>(offsets.size()) - 1;
  std::int64_t found = 0;
  if (!needle.empty() && start >= 1) {
    std::size_t endLimit = offsets[static_cast<std::size_t>(std::min(start, length))];
    if (needle.size() <= endLimit) {
      std::size_t from = endLimit - needle.size();
      while (true) {
        std::size_t pos = text.rfind(needle, from);
        if (pos == std::string_view::npos) break;
        // A match that starts or ends inside a character (possible only with
        // invalid bytes) is no match.
        auto first = std::lower_bound(offsets.begin(), offsets.end(), pos);
        bool boundaries = first != offsets.end() && *first == pos &&
                          std::binary_search(offsets.begin(), offsets.end(), pos + needle.size());
        if (boundaries) {
          found = static_cast<std::int64_t>(first - offsets.begin()) + 1;
          break;
        }
        if (pos == 0) break;
        from = pos - 1;
      }
    }
  }
  return asLength ? start - (found + 1) : found;
}

}  // namespace brix
