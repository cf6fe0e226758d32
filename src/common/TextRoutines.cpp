// Text search, replacement, extension and position routines shared by the
// rename methods, the tag functions and the engine.
#include "common/TextRoutines.h"

#include <utf8proc.h>

#include <algorithm>
#include <vector>

#include "common/Conversions.h"
#include "common/FileNames.h"
#include "common/IntegerText.h"
#include "common/Regex.h"
#include "common/StrUtils.h"
#include "common/Unicode.h"

namespace brix {

namespace {

// Finds, counts and replaces text in names, swaps extensions, and resolves position settings to
// numbers. The searches work on 0-based offsets inside and hand out 1-based positions, with
// StartOffset and ToPosition converting at the border and npos becoming 0. ASCII case-blind work
// lower-cases copies and uses the offsets on the original text, while work by Unicode case goes
// through Decode, which turns text into code points. The three FindTextPosition routines share one
// pattern: a numeric position is computed directly, anything else has its quotes stripped and is
// searched for. No state is kept between calls.
constexpr std::size_t npos = std::string_view::npos;

// A 1-based start as a 0-based offset; below 1 counts as 1.
std::size_t StartOffset(std::int64_t start) { return start < 1 ? 0 : static_cast<std::size_t>(start - 1); }

// Offset 0 becomes position 1, which leaves 0 free to mean not found.
std::int64_t ToPosition(std::size_t offset) {
  return offset == npos ? 0 : static_cast<std::int64_t>(offset) + 1;
}

// The characters of a text as code points (invalid bytes keep their own
// marked values) with the byte offset where each begins; offsets has one
// more entry, the size of the text.
struct TDecoded {
  std::vector<std::uint32_t> Chars;
  std::vector<std::size_t> Offsets;
};

// The closing entry in Offsets lets a caller look up the end of a match that reaches the last
// character, without a special case.
TDecoded Decode(std::string_view text) {
  TDecoded d;
  std::size_t pos = 0;
  while (pos < text.size()) {
    d.Offsets.push_back(pos);
    d.Chars.push_back(UTF8NextChar(text, pos));
  }
  d.Offsets.push_back(text.size());
  return d;
}

// One character's form for case-blind matching: its upper case mapped back
// to lower case, so that pairs such as "ẞ"/"ß" and "İ"/"i" match whatever
// the byte length of their forms.
std::uint32_t FoldChar(std::uint32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(ToLowerASCII(static_cast<char>(c)));
  // A marked invalid byte is no code point, so it must not reach utf8proc; it matches only the
  // same invalid byte.
  if (c & kUTF8InvalidByte) return c;
  const auto cp = static_cast<utf8proc_int32_t>(c);
  return static_cast<std::uint32_t>(utf8proc_tolower(utf8proc_toupper(cp)));
}

// The folded code points serve only to find matches; the kept parts are copied from the original
// text by byte offset, so their case survives. find must not be empty: an empty needle matches at
// once without moving it forward, and the loop would not end. ReplaceOccurrence returns early for
// that case.
std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view find, std::string_view replacement) {
  TDecoded t = Decode(text);
  std::vector<std::uint32_t> f = Decode(find).Chars;
  for (auto& c : t.Chars) c = FoldChar(c);
  for (auto& c : f) c = FoldChar(c);
  std::string result;
  result.reserve(text.size());
  auto it = t.Chars.begin();
  std::size_t copiedUpTo = 0;
  for (;;) {
    auto match = std::search(it, t.Chars.end(), f.begin(), f.end());
    if (match == t.Chars.end()) break;
    const auto index = static_cast<std::size_t>(match - t.Chars.begin());
    result.append(text.substr(copiedUpTo, t.Offsets[index] - copiedUpTo));
    result.append(replacement);
    // The end is looked up in the text's own offsets, because the match and find may differ in
    // byte length. With "aẞb" and find "ß" the offsets are 0, 1, 4, 5, the match is at index 1,
    // and copying resumes at byte 4.
    copiedUpTo = t.Offsets[index + f.size()];
    it = match + static_cast<std::ptrdiff_t>(f.size());
  }
  result.append(text.substr(copiedUpTo));
  return result;
}

// Searching goes on behind each match in the original text, so inserted replacements are never
// searched again. "aaa" with "aa" replaced by "b" gives "ba".
std::string ReplaceAllCaseSensitive(std::string_view text, std::string_view find,
                                    std::string_view replacement) {
  std::string result;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = FindText(text, find, from);
    if (at == npos) break;
    result.append(text.substr(from, at - from));
    result.append(replacement);
    from = at + find.size();
  }
  result.append(text.substr(from));
  return result;
}

// The result views either position or buffer, so the caller must keep both alive while using it. A
// single character is returned as it is, so a lone quote can itself be searched for, where
// StripQuotes would give an empty text.
std::string_view StripPositionQuotes(std::string_view position, std::string& buffer) {
  if (position.size() < 2) return position;
  buffer = StripQuotes(position);
  return buffer;
}

}  // namespace

std::int64_t PosChar(std::string_view text, char c, std::int64_t start) {
  const std::size_t from = StartOffset(start);
  if (from >= text.size()) return 0;
  return ToPosition(text.find(c, from));
}

// ASCII lower-casing keeps the length, so the position found in the lower-cased copy also holds
// for text.
std::int64_t PosCharIgnoreCase(std::string_view text, char c, std::int64_t start) {
  return PosChar(LowerCaseASCII(text), ToLowerASCII(c), start);
}

std::int64_t PosText(std::string_view text, std::string_view sub, std::int64_t start) {
  return ToPosition(FindText(text, sub, StartOffset(start)));
}

std::int64_t PosTextIgnoreCase(std::string_view text, std::string_view sub, std::int64_t start) {
  return PosText(LowerCaseASCII(text), LowerCaseASCII(sub), start);
}

std::int64_t PosTextCase(std::string_view sub, std::string_view text, bool caseSensitive,
                         std::int64_t start) {
  return caseSensitive ? PosText(text, sub, start) : PosTextIgnoreCase(text, sub, start);
}

std::int64_t CountOccurrences(std::string_view text, std::string_view sub) {
  // Both sides are folded, so a letter counts whatever its case.
  const std::string lowerText = LowerCaseASCII(text);
  const std::string lowerSub = LowerCaseASCII(sub);
  std::int64_t count = 0;
  // Each search starts behind the last match, so "aaa" holds "aa" once. sub.size() equals the size
  // of lowerSub, as folding keeps the length.
  for (std::size_t at = FindText(lowerText, lowerSub); at != npos;
       at = FindText(lowerText, lowerSub, at + sub.size())) {
    ++count;
  }
  return count;
}

std::string ReplaceOccurrence(std::string_view text, std::string_view find, std::string_view replacement,
                              bool caseSensitive, std::int64_t n) {
  // The empty find must be caught before the replace-all helpers, which rely on a find that is not
  // empty.
  if (find.empty() || n < 0) return std::string(text);
  if (n == 0) {
    return caseSensitive ? ReplaceAllCaseSensitive(text, find, replacement)
                         : ReplaceAllIgnoreCase(text, find, replacement);
  }
  // ASCII lower-casing keeps every byte where it is, so offsets carry over.
  const std::string haystack = caseSensitive ? std::string(text) : LowerCaseASCII(text);
  const std::string needle = caseSensitive ? std::string(find) : LowerCaseASCII(find);
  std::size_t at = FindText(haystack, needle);
  // The first match is already found, so n - 1 more steps are needed: for "abab", "ab" and n = 2 a
  // single step searches from offset 2 and ends there. The loop stops early when the matches run
  // out.
  for (std::int64_t i = 1; i < n && at != npos; ++i) at = FindText(haystack, needle, at + needle.size());
  if (at == npos) return std::string(text);
  std::string result(text.substr(0, at));
  result.append(replacement);
  result.append(text.substr(at + find.size()));
  return result;
}

// The span runs from the first head to the nearest tail behind it. For "a(b)c" and "(*)" headPos
// is 2, headEnd 3, tailPos 4 and spanEnd 5, so bytes 1 to 3 (0-based) are replaced. Later "*"
// characters belong to the tail and are matched literally.
std::string ReplaceWildcard(std::string_view text, std::string_view pattern, std::string_view replacement,
                            bool caseSensitive) {
  const std::size_t star = pattern.find('*');
  if (star == npos) return std::string(text);
  const std::string_view head = pattern.substr(0, star);
  const std::string_view tail = pattern.substr(star + 1);
  // An empty head matches at the start of the text, so "*" alone replaces the whole text.
  const std::int64_t headPos = head.empty() ? 1 : PosTextCase(head, text, caseSensitive, 1);
  if (headPos == 0) return std::string(text);
  const std::int64_t headEnd = headPos + static_cast<std::int64_t>(head.size());  // 1-based, just after
  std::int64_t spanEnd;  // 1-based, just after the tail
  if (tail.empty()) {
    spanEnd = static_cast<std::int64_t>(text.size()) + 1;
  } else {
    // Starting at headEnd keeps the tail from overlapping the head: "a*a" needs two separate
    // letters.
    const std::int64_t tailPos = PosTextCase(tail, text, caseSensitive, headEnd);
    if (tailPos == 0) return std::string(text);
    spanEnd = tailPos + static_cast<std::int64_t>(tail.size());
  }
  const auto from = static_cast<std::size_t>(headPos - 1);
  const auto to = static_cast<std::size_t>(spanEnd - 1);
  std::string result(text.substr(0, from));
  result.append(replacement);
  result.append(text.substr(to));
  return result;
}

// Only one layer goes, and only when both ends carry the same quote character: ''a'' becomes 'a',
// while a text with different quotes at its ends stays whole.
std::string StripQuotes(std::string_view text) {
  if (text.empty()) return std::string(text);
  const char first = text.front();
  if ((first == '\'' || first == '"') && text.back() == first) {
    return text.size() == 1 ? std::string() : std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

std::string SetFileExtension(std::string_view name, std::string_view extension) {
  const std::size_t dot = StemExtensionDotOf(name);
  std::string result(name.substr(0, dot == npos ? name.size() : dot));
  // "txt" and ".txt" therefore give the same name.
  if (!extension.starts_with('.')) result += '.';
  result.append(extension);
  return result;
}

std::string ExtractExtNoDot(std::string_view name) {
  const std::size_t dot = StemExtensionDotOf(name);
  return dot == npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string StripRegexErrorPrefix(std::string_view message) {
  const std::string_view prefix = kRegexCompilePrefix;
  // The offset found in the lower-cased copy is used on the original message, so the text on both
  // sides of the prefix keeps its case.
  const std::size_t at = FindText(LowerCaseASCII(message), LowerCaseASCII(prefix));
  if (at == npos) return std::string(message);
  std::string result(message.substr(0, at));
  result.append(message.substr(at + prefix.size()));
  return result;
}

// A plain-number position counted from start (a length when asked).
static std::int64_t NumericPosition(std::string_view position, std::int64_t start, bool asLength) {
  const std::int64_t value = StrToIntStrict(position);
  // The value counts from start itself: 3 from start 5 is position 7. Callers test IsNumeric
  // first.
  return asLength ? value : value + start - 1;
}

std::int64_t FindTextPosition(std::string_view text, std::string_view position, std::int64_t start,
                              bool asLength) {
  if (start < 1) start = 1;
  // The test sees the position with its quotes still on; they are stripped only for the text
  // search.
  if (IsNumeric(position)) return NumericPosition(position, start, asLength);
  std::string buffer;
  const std::string_view needle = StripPositionQuotes(position, buffer);
  if (needle.empty()) return 0;
  // Searched as code points, so a match never begins or ends inside a character.
  const std::vector<std::uint32_t> hay = Decode(UTF8LowerCase(text)).Chars;
  const std::vector<std::uint32_t> sub = Decode(UTF8LowerCase(needle)).Chars;
  // Case mapping here turns one character into one character, so an index in hay is also the
  // character index in text, even where byte lengths change.
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= hay.size()) return 0;
  const auto match =
      std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), sub.begin(), sub.end());
  if (match == hay.end()) return 0;
  const std::int64_t p = (match - hay.begin()) + 1;
  // For "abcdef", "cd" and start 2, p is 3: the length is 1 (just the "b") and the position behind
  // the match is 5.
  return asLength ? p - start : p + static_cast<std::int64_t>(sub.size());
}

std::int64_t FindTextPositionFromRight(std::string_view text, std::string_view position, std::int64_t start,
                                       bool asLength) {
  if (IsNumeric(position)) {
    const std::int64_t value = StrToIntStrict(position);
    return asLength ? value : start - value + 1;
  }
  std::string buffer;
  const std::string_view needle = StripPositionQuotes(position, buffer);
  std::int64_t p = 0;
  // A start beyond the text is pulled back to its end for the search, but the length below still
  // counts from start as given.
  const std::int64_t limit = std::min<std::int64_t>(start, static_cast<std::int64_t>(text.size()));
  const auto length = static_cast<std::int64_t>(needle.size());
  if (!needle.empty() && limit >= length) {
    // rfind takes the latest allowed beginning, so limit - length makes the match end at or before
    // limit. For "a-b-c", "-" and start 3 that is offset 2; the match is at offset 1 and p is 2.
    // The check above also keeps a negative number out of the cast.
    p = ToPosition(text.rfind(needle, static_cast<std::size_t>(limit - length)));
  }
  // With p at 0, no match gives start - 1 as the length, not 0.
  return asLength ? start - (p + 1) : p;
}

std::int64_t FindTextPositionRegex(std::string_view text, std::string_view position, std::int64_t start,
                                   bool asLength) {
  if (start < 1) start = 1;
  if (IsNumeric(position)) return NumericPosition(position, start, asLength);
  std::string buffer;
  const std::string_view expression = StripPositionQuotes(position, buffer);
  if (expression.empty()) return 0;
  TRegex regex(std::string(expression), true);
  if (!regex.Exec(SubStr(text, static_cast<std::size_t>(start - 1)))) return 0;
  const auto p = static_cast<std::int64_t>(regex.MatchPos()) + 1;
  const auto l = static_cast<std::int64_t>(regex.MatchLen());
  // For "ab12c", "[0-9]+" and start 1 the match begins at offset 2 with length 2, so p is 3: the
  // length is 2 and the position behind the match is 5.
  return asLength ? p - 1 : p + l;
}

}  // namespace brix
