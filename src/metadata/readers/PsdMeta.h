// The Photoshop document reader: keeps the image size and colour mode of the
// file header, passes over the colour mode data and walks the image resource
// blocks, handing the IPTC record, the EXIF blocks and the XMP packet to
// child readers. Layer and image data are never read. Only version 1 files
// are read; the large document format (version 2) yields nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "metadata/MetaData.h"
#include "metadata/Xmp.h"

namespace brix {

class TPsdMeta final : public TMetaData {
 public:
  static constexpr std::int32_t kXmpPriority = kXmpChildPriority;
  static constexpr std::int32_t kExifPriority = 4;
  static constexpr std::int32_t kIptcPriority = 5;

  // Image resource identifiers handed to children.
  static constexpr std::uint16_t kIptcResource = 1028;
  static constexpr std::uint16_t kExifResource1 = 1058;
  static constexpr std::uint16_t kExifResource3 = 1059;
  static constexpr std::uint16_t kXmpResource = 1060;

  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // The text stored for a colour mode; "" for a mode that stores nothing.
  static std::string_view ColorModeText(std::uint16_t mode);

 private:
  // Reads the header and stores its values; false (nothing stored, no
  // error) without the signature or with another version than 1.
  bool ReadHeader(TStream& stream);
  static void SkipColorModeData(TStream& stream);
  void ReadImageResources(TStream& stream);
  // Hand the size bytes at the position to the child, checked against the
  // bytes left before anything is copied.
  void LoadIptcResource(TStream& stream, std::int64_t size);
  void LoadExifResource(TStream& stream, std::int64_t size);
  void LoadXmpResource(TStream& stream, std::int64_t size);
};

}  // namespace brix
