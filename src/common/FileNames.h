// What the program knows about file names as texts: the characters no new
// name may hold, and where a name's extension begins. Two rules exist for the
// extension, used in different places on purpose:
// - the item rule (ExtensionDotOf): the last "." of the name part, also when
//   it is the first character (".hidden" is all extension, no base name);
// - the stem rule (StemExtensionDotOf): a "." that begins the name part
//   starts no extension (".hidden" keeps its name, has no extension).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brix {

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

}  // namespace brix
