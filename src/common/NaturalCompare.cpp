// Natural text order; see NaturalCompare.h.
#include "common/NaturalCompare.h"

#include <cstdint>
#include <limits>

#include "common/StrUtils.h"

namespace brix {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t FirstDigit(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (IsDigit(s[i])) return i;
  return std::string_view::npos;
}

// Value of the digit run at the start of s; false when the run has 20 or more
// digits or does not fit a signed 64-bit integer.
bool RunValue(std::string_view s, size_t& length, std::int64_t& value) {
  // One pass: up to 19 digits the value cannot overflow 64 unsigned bits.
  length = 0;
  std::uint64_t v = 0;
  for (; length < s.size() && IsDigit(s[length]); ++length)
    if (length < 19) v = v * 10 + static_cast<std::uint64_t>(s[length] - '0');
  if (length >= 20) return false;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (v > kMax) return false;
  value = static_cast<std::int64_t>(v);
  return true;
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
  // Equal numbers hand the comparison on to the rests: iterate rather than
  // recurse, so a name with thousands of numbers cannot exhaust the stack.
  for (;;) {
    size_t pa = FirstDigit(a);
    size_t pb = FirstDigit(b);
    if (pa == std::string_view::npos || pa != pb || a.substr(0, pa) != b.substr(0, pb))
      return CompareTextASCII(a, b);
    size_t la = 0, lb = 0;
    std::int64_t va = 0, vb = 0;
    bool hasA = RunValue(a.substr(pa), la, va);
    bool hasB = RunValue(b.substr(pb), lb, vb);
    if (!hasA || !hasB) return CompareTextASCII(a, b);
    if (va != vb) return va < vb ? -1 : 1;
    a = a.substr(pa + la);
    b = b.substr(pb + lb);
  }
}

}  // namespace brix
