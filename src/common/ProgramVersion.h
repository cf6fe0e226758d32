// The program's name and version as shown in help texts, batch headers and
// undo lists, and the address the general help points to.
#pragma once

namespace brix {

inline constexpr const char* kProgramVersionText = "Brixley 4.08";
inline constexpr const char* kApplicationTitle = "Brixley";
inline constexpr const char* kProductWebSite = "https://brixley.example.org/brixc";

}  // namespace brix
