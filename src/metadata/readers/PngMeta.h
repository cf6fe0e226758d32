// The PNG and animated PNG reader: walks the chunks from the signature to
// IEND, keeps the image header and the animation facts, sums the frame
// delays into a duration, and hands an XMP text chunk and an eXIf chunk to
// child readers. Image data and CRCs are never read.
#pragma once

#include <cstdint>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

// The keyword of the iTXt chunk that holds an XMP packet.
inline constexpr std::string_view kPngXmpKeyword = "XML:com.adobe.xmp";

class TPngMeta final : public TMetaData {
 public:
  static constexpr std::int32_t kXmpPriority = 2;
  static constexpr std::int32_t kExifPriority = 4;

  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // The sum of the counted frame delays of the last read, in milliseconds.
  std::uint32_t DelaySum() const { return delaySum_; }

 private:
  // Clears the delay sum; true when at least 8 bytes remain and the first
  // four are the PNG signature's (all eight are read).
  bool CheckSignature(TStream& stream);
  // Reads one chunk; false once IEND was read, fewer than 12 bytes remain or
  // the type read is no chunk type (four ASCII letters).
  bool ReadChunk(TStream& stream);
  void ReadHeader(TStream& stream);
  void ReadAnimationControl(TStream& stream);
  void ReadFrameControl(TStream& stream);

  std::uint32_t delaySum_ = 0;
};

}  // namespace brix
