// File-name texts; see FileNames.h.
#include "common/FileNames.h"

namespace brix {

namespace {

constexpr std::size_t npos = std::string_view::npos;

std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == npos ? 0 : slash + 1;
}

}  // namespace

bool HasInvalidFileNameChar(std::string_view name) {
  return name.find_first_of(kInvalidFileNameChars) != npos;
}

std::size_t ExtensionDotOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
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

std::string RemoveFileExt(std::string_view path) { return std::string(path.substr(0, ExtensionDotOf(path))); }

}  // namespace brix
