// The MPEG sequence header; see MpegMeta.h.
#include "metadata/readers/MpegMeta.h"

#include "metadata/FieldText.h"

namespace brix {

std::string MpegFrameRateText(std::uint8_t code) {
  switch (code) {
    case 1: return "23.976";
    case 2: return "24";
    case 3: return "25";
    case 4: return "29.97";
    case 5: return "30";
    case 6: return "50";
    case 7: return "59.94";
    case 8: return "60";
    default: return "";
  }
}

void TMpegMeta::LoadFromStream(TStream& stream) {
  TMetaData::LoadFromStream(stream);
  if (!CheckSignature(stream)) return;
  // 12 bits of width, 12 of height, 4 of aspect ratio, 4 of frame rate code:
  // the middle byte holds the low bits of the width and the high bits of
  // the height, so it is read twice.
  const std::uint16_t widthBits = stream.ReadU16BE();
  StreamSkip(stream, -1);
  const std::uint16_t heightBits = stream.ReadU16BE();
  SetIntValue("ImageWidth", widthBits >> 4);
  SetIntValue("ImageHeight", heightBits & 0x0FFF);
  SetValue("FrameRate", MpegFrameRateText(stream.ReadU8() & 0x0F));
}

bool TMpegMeta::CheckSignature(TStream& stream) { return stream.ReadU32BE() == kSequenceHeaderCode; }

}  // namespace brix
