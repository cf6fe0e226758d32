// The ASF reader for Windows Media video and audio: reads the header object
// and, inside it, the file properties (duration and creation date), the
// extended content descriptors (album, year, track and the like) and the
// stream properties (audio, video and the video size). Every other object,
// and everything after the header object, is passed over.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

// A GUID in the byte order a file stores it: the first three groups little-
// endian, the last two as written.
using TAsfGuid = std::array<std::uint8_t, 16>;

// The stored bytes of a GUID given in its text form
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (hex digits of either case).
constexpr TAsfGuid AsfGuid(std::string_view text) {
  auto digit = [](char c) -> std::uint8_t {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return static_cast<std::uint8_t>(c - 'A' + 10);
  };
  // The text's bytes in order, dashes left out.
  std::array<std::uint8_t, 16> plain{};
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < text.size() && n < plain.size(); ++i) {
    if (text[i] == '-') continue;
    plain[n++] = static_cast<std::uint8_t>(digit(text[i]) << 4 | digit(text[i + 1]));
    ++i;
  }
  constexpr std::array<std::size_t, 16> kStoredOrder = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  TAsfGuid stored{};
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = plain[kStoredOrder[i]];
  return stored;
}

class TAsfMeta final : public TMetaData {
 public:
  static constexpr TAsfGuid kHeaderObject = AsfGuid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
  static constexpr TAsfGuid kFilePropertiesObject = AsfGuid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
  static constexpr TAsfGuid kStreamPropertiesObject = AsfGuid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
  static constexpr TAsfGuid kExtendedContentDescriptionObject =
      AsfGuid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
  static constexpr TAsfGuid kAudioMedia = AsfGuid("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
  static constexpr TAsfGuid kVideoMedia = AsfGuid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
  static constexpr std::array<const TAsfGuid*, 6> kGuids = {&kHeaderObject,
                                                            &kFilePropertiesObject,
                                                            &kStreamPropertiesObject,
                                                            &kExtendedContentDescriptionObject,
                                                            &kAudioMedia,
                                                            &kVideoMedia};

  void LoadFromStream(TStream& stream) override;

 private:
  static bool CheckSignature(TStream& stream);
  void ReadFileProperties(TStream& stream);
  void ReadExtendedContentDescription(TStream& stream);
  void ReadStreamProperties(TStream& stream);
};

}  // namespace brix
