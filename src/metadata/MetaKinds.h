// Media kinds of a file, shared by the readers, the registry and the items.
#pragma once

#include <cstdint>

namespace brix {

// Bits combine (24 = video and audio).
using TMetaKinds = std::uint8_t;
inline constexpr TMetaKinds kMetaKindUnregistered = 1;
inline constexpr TMetaKinds kMetaKindOther = 2;
inline constexpr TMetaKinds kMetaKindImage = 4;
inline constexpr TMetaKinds kMetaKindVideo = 8;
inline constexpr TMetaKinds kMetaKindAudio = 16;
inline constexpr TMetaKinds kMetaKindDocument = 32;

}  // namespace brix
