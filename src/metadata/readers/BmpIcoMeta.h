// Two small image readers that keep only pixel sizes: the bitmap reader reads
// the size from a Windows or OS/2 bitmap's header, and the icon reader reads
// the image directory of an icon or cursor file (the number of images and the
// sizes of the largest and the smallest). The pixel data is never read.
#pragma once

#include <cstdint>

#include "metadata/MetaData.h"

namespace brix {

class TBmpMeta final : public TMetaData {
 public:
  // The OS/2 1.x core header, whose width and height are 16-bit unsigned;
  // every other header has them as signed 32-bit.
  static constexpr std::uint32_t kCoreHeaderSize = 12;

  // "ImageWidth" and "ImageHeight" in decimal, stored whatever their value
  // (0, or a negative height for a top-down bitmap). A file that does not
  // start with "BM" gives nothing.
  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }
};

class TIcoMeta final : public TMetaData {
 public:
  static constexpr std::uint16_t kIconType = 1;
  static constexpr std::uint16_t kCursorType = 2;
  // A directory entry: width, height, then 14 bytes not read.
  static constexpr std::int64_t kEntrySize = 16;

  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // Reads the reserved word and the type: true when the first is 0 and the
  // second names an icon or a cursor.
  static bool ReadDirectoryHeader(TStream& stream);

 private:
  // Reads the count and every entry, then stores "ImageCount", the largest
  // and the smallest sizes (nothing for a 0). A directory cut short raises
  // before anything is stored.
  void ReadEntries(TStream& stream);
};

}  // namespace brix
