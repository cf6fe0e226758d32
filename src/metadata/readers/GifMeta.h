// The GIF reader: the version and the logical screen size of every GIF; for
// version 89a it also walks the blocks of the file to count the frames (one
// per graphic control extension), add up their delays and hand an embedded
// XMP packet to a TXmp child. Image data is passed over sub-block by
// sub-block, never decoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

class TGifMeta final : public TMetaData {
 public:
  static constexpr std::uint8_t kExtensionIntroducer = 0x21;
  static constexpr std::uint8_t kImageSeparator = 0x2C;
  static constexpr std::uint8_t kTrailer = 0x3B;
  static constexpr std::uint8_t kGraphicControlLabel = 0xF9;
  static constexpr std::uint8_t kApplicationLabel = 0xFF;
  static constexpr std::string_view kXmpApplication = "XMP DataXMP";
  // Zero bytes where a block must start are passed over, up to this many in
  // a row: a longer run is no GIF (a file cut short and filled with zeros)
  // and ends the walk.
  static constexpr std::int64_t kMaxStrayZeros = std::int64_t{1} << 20;

  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // Graphic control extensions seen and the sum of their delays in
  // hundredths of a second; both wrap at 32 bits.
  std::uint32_t FrameCount() const { return frameCount_; }
  std::uint32_t DelaySum() const { return delaySum_; }

 private:
  void ReadLogicalScreen(TStream& stream);
  void WalkBlocks(TStream& stream);
  static void ReadImageDescriptor(TStream& stream);
  void ReadGraphicControl(TStream& stream);
  // False when the walk must end (an XMP packet too large to be one).
  bool ReadApplicationExtension(TStream& stream);
  bool ReadXmpData(TStream& stream);
  static void SkipColorTable(TStream& stream, std::uint8_t sizeBits);

  std::uint32_t frameCount_ = 0;
  std::uint32_t delaySum_ = 0;
};

}  // namespace brix
