// Path texts: what the program knows about paths and file names as texts
// (the folder and name parts, the characters no new name may hold, where a
// name's extension begins) and making a path absolute. Nothing here fails or
// touches the disk; ExpandFileName alone asks the process for its current
// folder. Two rules exist for the extension, used in different places on
// purpose:
// - the item rule (ExtensionDotOf): the last "." of the name part, also when
//   it is the first character (".hidden" is all extension, no base name);
// - the stem rule (StemExtensionDotOf): a "." that begins the name part
//   starts no extension (".hidden" keeps its name, has no extension).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brix {

inline constexpr char kPathDelim = '/';

// Absolute against the current folder ("/" when it cannot be read) and
// normalised lexically; links are not resolved and the path need not exist.
// "" stays "".
std::string ExpandFileName(const std::string& path);
// A path with a trailing "/" added when it has none ("" stays "").
std::string IncludeTrailingPathDelimiter(const std::string& path);
// The folder part of a path, with its trailing "/" ("" when there is none).
std::string ExtractFilePath(const std::string& path);
// The part after the last "/".
std::string ExtractFileName(const std::string& path);

// The nine characters a new name must not hold (tag values have them
// replaced, new names with one fail).
inline constexpr std::string_view kInvalidFileNameChars = "<>:\"/\\|*?";

bool HasInvalidFileNameChar(std::string_view name);

// Control characters: the bytes below 32 and DEL (127), and the characters
// U+0080 to U+009F written as UTF-8 (0xC2 and a byte 0x80 to 0x9F; 0xC2 is
// never the continuation of another character, so such a pair always is
// one). A lone byte 0x80 to 0x9F is not UTF-8 and is none.
// The clean-up every text that becomes a new name gets: every control
// character is removed, then every "." at the end (repeatedly), so a dot
// that stood before a control character goes too.
void RemoveControlCharsAndTrailingDots(std::string& name);
// Whether the text holds a control character.
bool ContainsControlChar(std::string_view text);
// A copy of the text with each byte of every control character written as
// "\x" and two lower-case hexadecimal digits ("\x0a", "\xc2\x9b"), so a
// line stays one line and a terminal sees no control sequence.
std::string EscapeControlChars(std::string_view text);

// Offset of the extension's "." in the last path component, or npos.
std::size_t ExtensionDotOf(std::string_view path);
std::size_t StemExtensionDotOf(std::string_view path);

// By the item rule: the extension with its dot ("" when none), and the path
// without it.
std::string ExtractFileExt(std::string_view path);
std::string RemoveFileExt(std::string_view path);

// The path of name in folder: folder, a "/" unless it ends with one, name;
// name alone when folder is "". Written into out, whose room is reused.
void JoinFolderAndName(std::string_view folder, std::string_view name, std::string& out);
// JoinFolderAndName(folder, name) == path, without making the path.
bool IsFolderAndName(std::string_view path, std::string_view folder, std::string_view name);
// One level of a folder path ending with "/": 1 the last, 2 the one above
// it, and so on; -1 the first, -2 the second; 0 or a level past either end
// gives the last. "" for a folder without levels.
std::string FolderLevel(std::string_view folder, std::int32_t n);

}  // namespace brix
