// Batch modes (rename, move, copy) and their texts.
#pragma once

#include <cstdint>
#include <string>

namespace brix {

using TBatchMode = std::uint8_t;
inline constexpr TBatchMode kBatchModeRename = 0;
inline constexpr TBatchMode kBatchModeMove = 1;
inline constexpr TBatchMode kBatchModeCopy = 2;

// "Rename", "Move" or "Copy"; another value throws "Unknown batch mode (%d)".
std::string BatchModeName(int mode);
// "rename", "move" or "copy" in any ASCII case; another text throws
// "Batch mode not recognized (%s)" with the lower-cased text.
TBatchMode BatchModeFromText(const std::string& text);

}  // namespace brix
