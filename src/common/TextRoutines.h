// Text routines shared by the rename methods, the tag functions and the
// engine: searching with or without regard to case, replacing the n-th
// occurrence or a wildcard span, quotes and extensions, and resolving a
// position setting (a number, a text to look for or a regular expression) to
// a 1-based position in a name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brix {

// Searches. Positions are 1-based byte positions; 0 means not found. A start
// below 1 counts as 1; an empty substring is never found.
std::int64_t PosChar(std::string_view text, char c, std::int64_t start = 1);
// Text and character lower-cased (ASCII) first.
std::int64_t PosCharIgnoreCase(std::string_view text, char c, std::int64_t start = 1);
std::int64_t PosText(std::string_view text, std::string_view sub, std::int64_t start = 1);
// Both lower-cased (ASCII) first.
std::int64_t PosTextIgnoreCase(std::string_view text, std::string_view sub, std::int64_t start = 1);
// Note the order: the substring comes first.
std::int64_t PosTextCase(std::string_view sub, std::string_view text, bool caseSensitive,
                         std::int64_t start = 1);

// Non-overlapping occurrences, left to right, of sub in the ASCII lower-case
// form of text; an empty sub gives 0.
std::int64_t CountOccurrences(std::string_view text, std::string_view sub);

// n = 0 replaces every occurrence (not case-sensitive: matching by Unicode
// case mapping, per code point); n > 0 replaces only the n-th (not
// case-sensitive: ASCII case only). Fewer occurrences, a negative n or an
// empty find leave the text unchanged.
std::string ReplaceOccurrence(std::string_view text, std::string_view find, std::string_view replacement,
                              bool caseSensitive, std::int64_t n);

// Replaces the first span matched by "head*tail" (first "*" of the pattern).
// A pattern without "*" leaves the text unchanged.
std::string ReplaceWildcard(std::string_view text, std::string_view pattern, std::string_view replacement,
                            bool caseSensitive);

// The text without its surrounding pair of single or double quotes; a lone
// quote character gives "".
std::string StripQuotes(std::string_view text);

// Puts the extension (a "." is put in front when it has none) in place of
// the name's extension, or appends it. A "." that begins the file name does
// not start an extension.
std::string SetFileExtension(std::string_view name, std::string_view extension);
// The name's extension without its "."; "" when it has none.
std::string ExtractExtNoDot(std::string_view name);

// The message without the first "TRegExpr compile: " (found ignoring case).
std::string StripRegexErrorPrefix(std::string_view message);

// Counts characters (code points). A numeric position gives its value (plus
// start - 1 without asLength); any other position, its quotes stripped, is
// searched ignoring case from start: the position just after the match, or
// with asLength the characters between start and the match; 0 when absent.
std::int64_t FindTextPosition(std::string_view text, std::string_view position, std::int64_t start,
                              bool asLength);
// Counts bytes. A numeric position n gives n with asLength, else start - n + 1.
// Otherwise the last case-sensitive occurrence ending at or before start:
// its position p (0 when absent), or with asLength start - (p + 1).
std::int64_t FindTextPositionFromRight(std::string_view text, std::string_view position, std::int64_t start,
                                       bool asLength);
// Counts bytes. A numeric position as FindTextPosition; otherwise the position text is a
// case-insensitive expression run on the text from start: the match position
// p and length l relative to that remainder give p - 1 with asLength, else
// p + l; 0 when it does not match or the position text is empty.
std::int64_t FindTextPositionRegex(std::string_view text, std::string_view position, std::int64_t start,
                                   bool asLength);

}  // namespace brix
