// Path texts; see FileNames.h.
#include "common/FileNames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "common/Process.h"
#include "common/StrUtils.h"

namespace brix {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A path that ends with "/" gives its own size, so its name part is empty and a dot further left
// always counts as part of the folder.
std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == npos ? 0 : slash + 1;
}

// The length of the control character at i (1 or 2 bytes), 0 for none.
std::size_t ControlCharAt(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  // The mask 0xE0 keeps the top three bits, which are 100 exactly for 0x80 to 0x9F. The size test
  // comes first so that a 0xC2 ending the text reads nothing past it and counts as no control
  // character.
  if (byte == 0xC2 && text.size() - i > 1 && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
    return 2;
  return 0;
}

// The position of the first control character, or the text's size. Names
// are cleaned and lines shown by the hundred thousand, and almost none holds
// one: sixteen bytes at a time are compared at once (the compiler's vector
// type: SSE2 here) with the bytes below 0x20, DEL and 0xC2, the lead byte of
// a C1 character, and only a block that holds one is looked at byte by byte
// (0xC2 also leads printable characters such as U+00A9).
std::size_t FirstControlChar(std::string_view text) {
  using TBlock = unsigned char __attribute__((vector_size(16)));
  constexpr std::size_t kBlock = sizeof(TBlock);
  // The caller must leave sixteen bytes from at. They are copied because the text may start at any
  // alignment. Each matching byte sets its lane to all ones, so OR-ing the two halves is nonzero
  // when at least one lane matched.
  const auto mayHoldOne = [&text](std::size_t at) {
    TBlock block;
    std::memcpy(&block, text.data() + at, kBlock);
    const auto found = (block < 0x20) | (block == 0x7F) | (block == 0xC2);
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  };
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    // A pair split over two blocks is not missed: its 0xC2 flags the block it ends, and
    // ControlCharAt reads across the border. For a text of 20 bytes, a clear first block moves i
    // to 16, and the tail is then tested as bytes 4 to 19.
    if (size - i >= kBlock) {
      if (!mayHoldOne(i)) {
        i += kBlock;
        continue;
      }
    } else if (size >= kBlock && i > 0 && !mayHoldOne(size - kBlock)) {
      return size;  // the last block, overlapping the ones looked at
    }
    // Stopping after one block returns to the fast test, so a printable character led by 0xC2
    // slows down only its own block.
    for (const std::size_t stop = std::min(size, i + kBlock); i < stop; ++i)
      if (ControlCharAt(text, i) != 0) return i;
  }
  return size;
}

}  // namespace

std::string ExpandFileName(const std::string& path) {
  if (path.empty()) return path;
  std::filesystem::path p(path);
  if (p.is_relative()) {
    const std::string cwd = CurrentDir();
    p = std::filesystem::path(cwd.empty() ? std::string(1, kPathDelim) : cwd) / p;
  }
  return p.lexically_normal().string();
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (path.empty() || path.back() == kPathDelim) return path;
  return path + kPathDelim;
}

std::string ExtractFilePath(const std::string& path) {
  const std::size_t pos = path.rfind(kPathDelim);
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path) {
  const std::size_t pos = path.rfind(kPathDelim);
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool HasInvalidFileNameChar(std::string_view name) {
  return name.find_first_of(kInvalidFileNameChars) != npos;
}

void RemoveControlCharsAndTrailingDots(std::string& name) {
  std::size_t i = FirstControlChar(name);
  if (i < name.size()) {
    // Compacts in place: kept never passes i, so no unread byte is overwritten. With byte 0x01 as
    // the third of "ab", 0x01, "c", the "c" moves to index 2 and the size becomes 3.
    std::size_t kept = i;
    while (i < name.size()) {
      const std::size_t control = ControlCharAt(name, i);
      if (control != 0) {
        i += control;
        continue;
      }
      name[kept++] = name[i++];
    }
    name.resize(kept);
  }
  // A name made only of dots ends up empty, so callers must expect "".
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] == '.') --end;
  name.resize(end);
}

bool ContainsControlChar(std::string_view text) { return FirstControlChar(text) < text.size(); }

std::string EscapeControlChars(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  std::size_t i = FirstControlChar(text);
  // An escaped byte grows from one character to four, so the 8 spare ones cover two of them; more
  // only makes the string grow.
  shown.reserve(text.size() + 8);
  shown.append(text.substr(0, i));
  while (i < text.size()) {
    std::size_t control = ControlCharAt(text, i);
    if (control == 0) {
      shown += text[i++];
      continue;
    }
    for (; control > 0; --control, ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    }
  }
  return shown;
}

std::size_t ExtensionDotOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // In "a.b/c" the dot is at 1 and the name starts at 4, so there is no extension.
  return dot == npos || dot < NameStart(path) ? npos : dot;
}

std::size_t StemExtensionDotOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot == npos || dot <= NameStart(path) ? npos : dot;
}

std::string ExtractFileExt(std::string_view path) {
  const std::size_t dot = ExtensionDotOf(path);
  return dot == npos ? std::string() : std::string(path.substr(dot));
}

// Without an extension the length is npos, which substr cuts to the whole path.
std::string RemoveFileExt(std::string_view path) { return std::string(path.substr(0, ExtensionDotOf(path))); }

// Neither folder nor name may view the contents of out, which is cleared before they are copied.
void JoinFolderAndName(std::string_view folder, std::string_view name, std::string& out) {
  out.clear();
  if (!folder.empty()) {
    out.reserve(folder.size() + 1 + name.size());
    out.append(folder);
    if (folder.back() != kPathDelim) out += kPathDelim;
  }
  out += name;
}

bool IsFolderAndName(std::string_view path, std::string_view folder, std::string_view name) {
  if (!folder.empty()) {
    if (!path.starts_with(folder)) return false;
    path.remove_prefix(folder.size());
    // The delimiter must follow the folder, so "/ab" is not taken as "b" in "/a".
    if (folder.back() != kPathDelim) {
      if (path.empty() || path.front() != kPathDelim) return false;
      path.remove_prefix(1);
    }
  }
  return path == name;
}

std::string FolderLevel(std::string_view folder, std::int32_t n) {
  std::string path(folder);
  // The last character is dropped unchecked, so the folder must end with "/" or its last level
  // loses a letter.
  if (!path.empty()) path.pop_back();
  std::vector<std::string> levels = SplitStrict(path, '/');
  if (levels.empty()) return "";
  const auto count = static_cast<std::int64_t>(levels.size());
  // With three levels, 1 gives index 2, 3 gives 0 and -1 gives 0, while 0 gives 3 and 4 gives -1,
  // both out of range and turned into the last. The 64-bit type lets even the smallest n be
  // negated without overflow.
  std::int64_t index = n < 0 ? -static_cast<std::int64_t>(n) - 1 : count - n;
  if (index < 0 || index >= count) index = count - 1;
  return levels[static_cast<std::size_t>(index)];
}

}  // namespace brix
