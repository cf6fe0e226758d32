// Text helpers; see StrUtils.h.
#include "common/StrUtils.h"

namespace brix {

// Maps byte for byte, so the result is as long as the text and offsets into one hold in the other.
std::string LowerCaseASCII(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToLowerASCII(c);
  return result;
}

std::string UpperCaseASCII(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToUpperASCII(c);
  return result;
}

bool SameTextASCII(std::string_view a, std::string_view b) { return CompareTextASCII(a, b) == 0; }

// Both sides are folded to upper case, which decides where the characters between "Z" and "a"
// sort: "a_" comes after "ab", since "_" is 95 and "B" is 66.
int CompareTextASCII(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
    auto ca = static_cast<unsigned char>(ToUpperASCII(a[i]));
    auto cb = static_cast<unsigned char>(ToUpperASCII(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Empty parts are kept: "a,,b," split at "," gives "a", "", "b" and "". Empty text gives no part
// at all, not one empty part.
std::vector<std::string> SplitStrict(std::string_view text, char delimiter) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    size_t pos = text.find(delimiter, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

size_t FindText(std::string_view haystack, std::string_view needle, size_t from) {
  // An empty needle is never found, so ContainsText(x, "") is false although StartsWith(x, "") is
  // true.
  if (needle.empty() || from >= haystack.size()) return std::string_view::npos;
  return haystack.find(needle, from);
}

bool ContainsText(std::string_view haystack, std::string_view needle) {
  return FindText(haystack, needle) != std::string_view::npos;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// Strips control characters as well as spaces; the unsigned casts keep UTF-8 bytes, negative in a
// signed char, from counting as blanks.
std::string TrimText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string SubStr(std::string_view text, size_t start, size_t count) {
  // string_view::substr throws when start lies past the end; a count that is too large is merely
  // cut short.
  if (start >= text.size()) return "";
  return std::string(text.substr(start, count));
}

}  // namespace brix
