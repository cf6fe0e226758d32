// The MPEG video reader: the picture size and frame rate from the sequence
// header of an MPEG-1 or MPEG-2 elementary video stream, which starts the
// file. A file that starts otherwise (a program stream starts with a pack
// header) gives nothing; nothing is searched for.
#pragma once

#include <cstdint>
#include <string>

#include "metadata/MetaData.h"

namespace brix {

// "25", "29.97", ... for the frame rate codes that have a text, else "".
std::string MpegFrameRateText(std::uint8_t code);

class TMpegMeta final : public TMetaData {
 public:
  static constexpr std::uint32_t kSequenceHeaderCode = 0x000001B3;

  void LoadFromStream(TStream& stream) override;

 private:
  // True when the first 32-bit value is the sequence header start code.
  static bool CheckSignature(TStream& stream);
};

}  // namespace brix
