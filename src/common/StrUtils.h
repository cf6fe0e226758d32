// Small text helpers used across the program: ASCII case mapping, strict
// splitting and searching where an empty needle never matches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brix {

// ASCII letters only; every other byte stays as it is.
constexpr char ToLowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpperASCII(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string LowerCaseASCII(std::string_view text);
std::string UpperCaseASCII(std::string_view text);
bool SameTextASCII(std::string_view a, std::string_view b);
// Negative, zero or positive, comparing with ASCII letters folded to upper case.
int CompareTextASCII(std::string_view a, std::string_view b);

// Splits at every delimiter; blanks do not split and empty entries are kept.
// "" gives no entries.
std::vector<std::string> SplitStrict(std::string_view text, char delimiter);

// Byte offset of needle in haystack at or after from; npos when the needle is
// empty, longer than what remains, or absent.
size_t FindText(std::string_view haystack, std::string_view needle, size_t from = 0);
bool ContainsText(std::string_view haystack, std::string_view needle);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Removes leading and trailing blanks and control characters (bytes up to 32).
std::string TrimText(std::string_view text);

// Clamped substring: a start past the end gives "".
std::string SubStr(std::string_view text, size_t start, size_t count = std::string_view::npos);

}  // namespace brix
