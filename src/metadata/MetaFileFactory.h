// The reader registry: maps a file's extension to its media kinds, its
// metadata reader and its type description.
#pragma once

#include <cstdint>
#include <string>

namespace brix {

// Media kinds; bits combine (24 = video and audio).
using TMetaKinds = std::uint8_t;
inline constexpr TMetaKinds kMetaKindUnregistered = 1;
inline constexpr TMetaKinds kMetaKindOther = 2;
inline constexpr TMetaKinds kMetaKindImage = 4;
inline constexpr TMetaKinds kMetaKindVideo = 8;
inline constexpr TMetaKinds kMetaKindAudio = 16;
inline constexpr TMetaKinds kMetaKindDocument = 32;

class TMetaFileFactory {
 public:
  TMetaFileFactory() = delete;

  // The kinds of a lower-cased extension with its dot; 1 when it is not
  // registered.
  static TMetaKinds KindsOf(const std::string& lowerCaseExt);
  // A human-readable type name: the description table's text for the
  // extension, else the extension upper-cased with its dot, else "".
  static std::string GetDescription(const std::string& fileName);
};

}  // namespace brix
