// The text order of folder listings and item sorting: a run of digits at the
// same place in both texts, after an identical prefix, compares by its value.
#pragma once

#include <string_view>

namespace brix {

// Negative, zero or positive. Digit runs of up to 19 digits whose value fits
// a signed 64-bit integer compare by value ("007" equals "7" and the rests
// decide); in every other case the whole texts compare with ASCII letters
// folded to upper case. Not a strict weak order: sort with a stable sort.
int NaturalCompare(std::string_view a, std::string_view b);

}  // namespace brix
