// Batch modes (rename, move, copy) and their texts.
#pragma once

#include <cstdint>
#include <string>

namespace brix {

enum class TBatchMode : std::uint8_t { Rename = 0, Move = 1, Copy = 2 };

// "Rename", "Move" or "Copy"; another value throws "Unknown batch mode (%d)".
std::string BatchModeName(TBatchMode mode);
// "rename", "move" or "copy" in any ASCII case; another text throws
// "Batch mode not recognized (%s)" with the lower-cased text.
TBatchMode BatchModeFromText(const std::string& text);

}  // namespace brix
