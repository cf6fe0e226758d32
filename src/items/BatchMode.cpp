// Batch mode texts; see BatchMode.h.
#include "items/BatchMode.h"

#include "common/Exceptions.h"
#include "common/StrUtils.h"

namespace brix {

// Turns batch modes into fixed texts and back; each name given out here reads back as the same
// mode.
std::string BatchModeName(TBatchMode mode) {
  switch (mode) {
    case TBatchMode::Rename: return "Rename";
    case TBatchMode::Move: return "Move";
    case TBatchMode::Copy: return "Copy";
    // A value cast from 3 ends here as "Unknown batch mode (3)".
    default: throw Exception("Unknown batch mode (" + std::to_string(static_cast<int>(mode)) + ")");
  }
}

TBatchMode BatchModeFromText(const std::string& text) {
  // Only case is folded: "MOVE" matches, but "move " with a trailing space throws.
  std::string lower = LowerCaseASCII(text);
  if (lower == "rename") return TBatchMode::Rename;
  if (lower == "move") return TBatchMode::Move;
  if (lower == "copy") return TBatchMode::Copy;
  throw Exception("Batch mode not recognized (" + lower + ")");
}

}  // namespace brix
