// The program's name and version as shown in help texts, batch headers and
// undo lists, and where the general help sends the reader for more.
#pragma once

namespace brix {

inline constexpr const char* kProgramVersionText = "Brixley 4.08";
inline constexpr const char* kApplicationTitle = "Brixley";
inline constexpr const char* kUserGuide = "docs/guide.md";

}  // namespace brix
