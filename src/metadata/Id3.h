// The ID3v2 tag parser (versions 2.2, 2.3 and 2.4), a block that the MP3 and
// AIFF readers hand the tag they find. The tag's text frames are stored under
// readable field names from one table; a genre given by number is resolved
// from the genre list. Frames outside the table (pictures, binary frames) are
// passed over by seek, never read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

struct TId3FrameName {
  std::string_view Id;
  std::string_view Name;
};

// The frames stored, in order: 63 four-character ids of versions 2.3 and
// 2.4, then 48 three-character ids of version 2.2.
inline constexpr std::size_t kId3FourCharFrameCount = 63;
inline constexpr std::size_t kId3ThreeCharFrameCount = 48;
extern const std::array<TId3FrameName, kId3FourCharFrameCount + kId3ThreeCharFrameCount> kId3FrameNames;

// The genre list, numbers 0 to 191.
inline constexpr std::size_t kId3GenreCount = 192;
extern const std::array<std::string_view, kId3GenreCount> kId3Genres;

// The field name of a frame id, "" when the frame is not stored.
std::string_view Id3FrameName(std::string_view id);

// An ID3v2 tag at the stream's position.
class TID3 final : public TMetaData {
 public:
  // The header: "ID3", version, revision, flags and the 4-byte tag size.
  static constexpr std::int64_t kHeaderSize = 10;
  static constexpr std::uint8_t kExtendedHeaderFlag = 0x40;

  // Reads the header and, when it is a tag of version 1 to 4, the frames of
  // the tag size's worth of bytes that follow (cut at the end of the stream).
  // A frame header cut short raises EStreamReadError.
  void LoadFromStream(TStream& stream) override;

  std::uint8_t MajorVersion() const { return majorVersion_; }
  std::uint8_t Revision() const { return revision_; }

  // "(n)" with a genre number n from 1 to 191 in front becomes the genre's
  // name (the whole text is replaced); any other text stays as it is.
  static std::string ResolveGenre(std::string_view text);

 private:
  // True when a tag starts here; the stream is then at its first frame (any
  // extended header passed over) and tagSize holds the tag size.
  bool ReadHeader(TStream& stream, std::uint32_t& tagSize);
  // 32 bits, syncsafe in version 2.4.
  std::uint32_t ReadSize(TStream& stream);
  std::int64_t ReadFrameSize(TStream& stream);
  // Reads one frame; false at padding.
  bool ReadFrame(TStream& tag);
  std::string ReadTextFrame(TStream& tag, std::int64_t size);

  std::uint8_t majorVersion_ = 0;
  std::uint8_t revision_ = 0;
};

}  // namespace brix
