// The GIMP image reader: keeps the version, canvas size and colour mode of
// the header and walks the image properties for the compression and the
// parasites. The EXIF parasite goes to a TExif child, the XMP parasite to a
// TXmp child; the image-metadata parasite, an XML list of tags, is spread
// straight into the dictionaries of the TXmp, TExif and TIptc children (their
// parsers do not run) or into the reader's own values. Layers and channels
// are never read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"
#include "metadata/Xmp.h"

namespace brix {

class TXcfMeta final : public TMetaData {
 public:
  static constexpr std::int32_t kXmpPriority = kXmpChildPriority;
  static constexpr std::int32_t kExifPriority = 4;
  static constexpr std::int32_t kIptcPriority = 5;

  // From this version on a precision field follows the base type.
  static constexpr std::int32_t kFirstVersionWithPrecision = 4;

  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // The text stored for a base type; "" for a type that stores nothing.
  static std::string_view ColorModeText(std::uint32_t baseType);
  static std::string_view CompressionText(std::uint8_t compression);

  // A dotted tag name ("Exif.Image.Make") split into the key stored
  // ("Make"; "" when the last part holds a "/") and the group ("Exif",
  // "Xmp" or "Iptc" when the name starts with one of them, else "").
  struct TTagName {
    std::string Key;
    std::string Group;
  };
  static TTagName SplitTagName(std::string_view name);

 private:
  // Reads the header and stores its values; false (nothing stored, no
  // error) when the signature, the version tag or the byte after it is not
  // what a GIMP file holds. A version tag with non-digits after "v0" throws
  // EConvertError.
  bool ReadHeader(TStream& stream, std::int32_t& version);
  // One property; false at the end of the list.
  bool ReadProperty(TStream& stream);
  void ReadParasites(TStream& stream, std::int64_t length);
  // The parasite handlers read the size bytes of a parasite's data at the
  // stream's position; the caller moves on to its end afterwards.
  void ReadExifParasite(TStream& stream, std::int64_t size);
  void ReadXmpParasite(TStream& stream, std::int64_t size);
  void ReadImageMetadataParasite(TStream& stream, std::int64_t size);
  void StoreTagValue(const std::string& key, std::string value, const std::string& group);
  // A length-prefixed string; a length past the end takes what is there.
  static std::string ReadString(TStream& stream);
};

}  // namespace brix
