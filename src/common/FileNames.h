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
