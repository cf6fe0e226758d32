// The file-mask matcher of folder listings: "?" one character, "*" any run,
// "[...]" sets and ranges ("!" first negates), no escape character, letters
// compared without case. Works on UTF-8 code points; a byte that is not part
// of valid UTF-8 is one character that matches only itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brix {

class TFileMask {
 public:
  // Parses the mask once; matching many names then costs no parsing.
  explicit TFileMask(std::string_view mask);

  // The whole name must match the whole mask.
  bool Matches(std::string_view name) const;

 private:
  enum class TKind : std::uint8_t { Char, Any, Star, Set };
  struct TToken {
    TKind Kind;
    std::uint32_t Folded = 0;  // Char: the case-folded character
    std::size_t Set = 0;       // Set: index into sets_
  };
  struct TRange {
    std::uint32_t Low, High;              // as written
    std::uint32_t FoldedLow, FoldedHigh;  // case-folded
  };
  struct TSet {
    bool Negated = false;
    std::vector<TRange> Ranges;  // a single character is a range of one
  };

  bool TokenMatches(const TToken& token, std::uint32_t ch, std::uint32_t folded) const;

  std::vector<TToken> tokens_;
  std::vector<TSet> sets_;
};

// One-off form of TFileMask(mask).Matches(name).
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace brix
