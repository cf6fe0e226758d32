// Position settings that may hold tags; see TextPosition.h.
#include "tags/TextPosition.h"

#include "common/Conversions.h"
#include "common/TextRoutines.h"
#include "engine/TagLanguage.h"

namespace brix {

std::int64_t GetTextPosition(std::string_view text, const std::string& position, std::int64_t itemIndex,
                             std::int64_t start, TRenInfo& item, bool asLength, bool fromRight, bool regex) {
  std::string resolved = position;
  if (!IsNumeric(position)) {
    resolved = ReplaceTags(position, itemIndex, item);
    if (!resolved.starts_with('"')) resolved = "\"" + resolved + "\"";
  }
  if (regex) return FindTextPositionRegex(text, resolved, start, asLength);
  if (fromRight) {
    // The search from the right counts bytes, so the distance from the other
    // end does too.
    start = static_cast<std::int64_t>(text.size()) + 1 - start;
    return FindTextPositionFromRight(text, resolved, start, asLength);
  }
  return FindTextPosition(text, resolved, start, asLength);
}

}  // namespace brix
