// Readers of whole TIFF-structured files: TIFF and the TIFF-based camera raw
// formats, Panasonic raw (magic 85) and Olympus raw (magic 0x4F52). Each hands
// its own stream to an EXIF child that accepts its magic.
#pragma once

#include <cstdint>

#include "metadata/MetaData.h"

namespace brix {

class TTiffMeta : public TMetaData {
 public:
  void LoadFromStream(TStream& stream) override;
  // The header magic accepted besides 42.
  virtual std::uint16_t TiffMagic() const { return 42; }
};

class TRW2Meta final : public TTiffMeta {
 public:
  std::uint16_t TiffMagic() const override { return 0x55; }
};

class TOrfMeta final : public TTiffMeta {
 public:
  std::uint16_t TiffMagic() const override { return 0x4F52; }
};

}  // namespace brix
