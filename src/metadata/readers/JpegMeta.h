// The JPEG reader: walks the marker segments from the start of the file up to
// the first scan, keeps the frame size and coding process, and hands every
// application segment it recognises by its identifier to a child reader
// (JFIF, XMP, extended XMP, EXIF, IPTC, JPS). Without any such segment it
// looks for an IPTC block appended after the image (an "AXS!" trailer). The
// image data is never read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"
#include "metadata/Xmp.h"

namespace brix {

// What the walk does with a marker.
enum class TJpegMarkerKind : std::uint8_t {
  Frame,         // SOFn: a frame header follows
  Table,         // Huffman, arithmetic conditioning, quantisation, restart interval, comment: passed over
  Application,   // APPn: the payload goes to a child
  StartOfImage,  // every kind from here on ends the walk
  StartOfScan,
  Restart,
  EndOfImage,
  Unknown,
};

class TJpegMeta final : public TMetaData {
 public:
  // Priorities of the children; the frame's own values answer first.
  static constexpr std::int32_t kJfifPriority = 1;
  static constexpr std::int32_t kXmpPriority = 2;
  static constexpr std::int32_t kXmpExtendedPriority = 3;
  static constexpr std::int32_t kExifPriority = 4;
  static constexpr std::int32_t kIptcPriority = 5;
  static constexpr std::int32_t kJpsPriority = 6;
  // The "AXS!" trailer at the end of the file.
  static constexpr std::int64_t kTrailerSize = 12;

  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // True when the next two bytes are the start-of-image marker FF D8; a
  // shorter stream has none.
  static bool CheckSignature(TStream& stream);
  // Throws Exception "Invalid marker" when the first byte is not FF.
  static TJpegMarkerKind ClassifyMarker(std::uint8_t first, std::uint8_t code);
  // The bytes of an application payload before its first zero byte (all of
  // them without one); the payload is left after that zero byte.
  static std::string ReadSegmentIdentifier(TStream& payload);

 private:
  void ReadSegments(TStream& stream);
  void ReadApplicationSegment(TStream& stream, std::uint16_t length);
  void ReadFrameHeader(TStream& stream, std::uint8_t code);
  void ReadIptcTrailer(TStream& stream);
};

}  // namespace brix
