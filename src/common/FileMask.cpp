// File-mask matching: the mask is parsed into tokens once, names are decoded
// character by character while they are matched. The star backtrack keeps
// only the last "*", so matching is O(name x mask) at worst, never exponential.
#include "common/FileMask.h"

#include <utf8proc.h>

#include "common/StrUtils.h"
#include "common/Unicode.h"

namespace brix {

namespace {

// Simple (one-to-one) case folding; invalid bytes (kUTF8InvalidByte) fold to
// themselves. utf8proc's full folding can give several
// characters (German sharp s gives "ss"); a mask compares one character with
// one, so those fall back to the lower-case mapping.
std::uint32_t Fold(std::uint32_t ch) {
  if (ch < 0x80) return static_cast<unsigned char>(ToLowerASCII(static_cast<char>(ch)));
  if ((ch & kUTF8InvalidByte) != 0) return ch;
  utf8proc_int32_t out[4];
  utf8proc_int32_t boundClass = 0;
  utf8proc_ssize_t n =
      utf8proc_decompose_char(static_cast<utf8proc_int32_t>(ch), out, 4, UTF8PROC_CASEFOLD, &boundClass);
  if (n == 1) return static_cast<std::uint32_t>(out[0]);
  return static_cast<std::uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(ch)));
}

}  // namespace

TFileMask::TFileMask(std::string_view mask) {
  std::size_t pos = 0;
  while (pos < mask.size()) {
    const char c = mask[pos];
    if (c == '*') {
      ++pos;
      if (tokens_.empty() || tokens_.back().Kind != TKind::Star) tokens_.push_back({TKind::Star});
      continue;
    }
    if (c == '?') {
      ++pos;
      tokens_.push_back({TKind::Any});
      continue;
    }
    if (c == '[') {
      std::size_t start = pos + 1;
      TSet set;
      if (start < mask.size() && mask[start] == '!') {
        set.Negated = true;
        ++start;
      }
      // The set ends at the first "]" ("[]" is an empty set that matches
      // nothing, "[!]" any one character). A "[" without a closing "]" is a
      // literal "[" and the rest of the mask is read as usual.
      const std::size_t close = mask.find(']', start);
      if (close != std::string_view::npos) {
        std::string_view body = mask.substr(start, close - start);
        std::size_t i = 0;
        while (i < body.size()) {
          std::uint32_t low = UTF8NextChar(body, i);
          std::uint32_t high = low;
          // "a-z" is a range; a "-" first or last in the set is itself. A
          // reversed range ("z-a") holds nothing.
          if (i + 1 < body.size() && body[i] == '-') {
            ++i;
            high = UTF8NextChar(body, i);
          }
          set.Ranges.push_back({low, high, Fold(low), Fold(high)});
        }
        sets_.push_back(std::move(set));
        tokens_.push_back({TKind::Set, 0, sets_.size() - 1});
        pos = close + 1;
        continue;
      }
    }
    tokens_.push_back({TKind::Char, Fold(UTF8NextChar(mask, pos))});
  }
}

bool TFileMask::TokenMatches(const TToken& token, std::uint32_t ch, std::uint32_t folded) const {
  switch (token.Kind) {
    case TKind::Any: return true;
    case TKind::Char: return token.Folded == folded;
    case TKind::Set: {
      const TSet& set = sets_[token.Set];
      bool in = false;
      for (const TRange& r : set.Ranges) {
        if ((ch >= r.Low && ch <= r.High) || (folded >= r.FoldedLow && folded <= r.FoldedHigh)) {
          in = true;
          break;
        }
      }
      return in != set.Negated;
    }
    case TKind::Star: break;
  }
  return false;
}

bool TFileMask::Matches(std::string_view name) const {
  const std::size_t m = tokens_.size();
  std::size_t ti = 0, ni = 0;
  // The last "*" seen and the name position it has absorbed up to.
  std::size_t starToken = m, starName = 0;
  while (ni < name.size()) {
    if (ti < m && tokens_[ti].Kind == TKind::Star) {
      starToken = ti++;
      starName = ni;
      continue;
    }
    if (ti < m) {
      std::size_t next = ni;
      const std::uint32_t ch = UTF8NextChar(name, next);
      if (TokenMatches(tokens_[ti], ch, Fold(ch))) {
        ++ti;
        ni = next;
        continue;
      }
    }
    if (starToken == m) return false;
    // Let the last "*" take one more character and retry after it.
    UTF8NextChar(name, starName);
    ni = starName;
    ti = starToken + 1;
  }
  while (ti < m && tokens_[ti].Kind == TKind::Star) ++ti;
  return ti == m;
}

bool MatchesMask(std::string_view name, std::string_view mask) { return TFileMask(mask).Matches(name); }

}  // namespace brix
