// Batch mode texts; see BatchMode.h.
#include "engine/BatchMode.h"

#include "common/Exceptions.h"
#include "common/StrUtils.h"

namespace brix {

// Converts batch modes to their texts and back, throwing on anything outside the three known
// modes.
std::string BatchModeName(int mode) {
  switch (mode) {
    case kBatchModeRename: return "Rename";
    case kBatchModeMove: return "Move";
    case kBatchModeCopy: return "Copy";
    default: throw Exception("Unknown batch mode (" + std::to_string(mode) + ")");
  }
}

TBatchMode BatchModeFromText(const std::string& text) {
  std::string lower = LowerCaseASCII(text);
  if (lower == "rename") return kBatchModeRename;
  if (lower == "move") return kBatchModeMove;
  if (lower == "copy") return kBatchModeCopy;
  // Empty text ends here too, and "MOVED" is reported as "moved" because the message uses the
  // folded copy.
  throw Exception("Batch mode not recognized (" + lower + ")");
}

}  // namespace brix
