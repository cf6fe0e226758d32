// Fuzzes the EXIF/TIFF walker with its pointers to EXIF, GPS, XMP, IPTC and
// maker-note blocks. The first byte picks the magic accepted besides 42 (none,
// Panasonic raw, Olympus raw); the rest is the block.
#include "metadata/Exif.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  if (size == 0) return 0;
  constexpr std::uint16_t kMagics[] = {0, 0x55, 0x4F52};
  ResetMetaKeyCatalogForTesting();
  {
    TExif exif;
    exif.AcceptedMagic = kMagics[data[0] % 3];
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      exif.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"make", "orientation", "gpslatitude", "keywords", "whitebalance", "usercomment"})
      exif.GetValue(key);
    exif.GetIntValue("imagewidth");
    // A 10-character date that does not convert raises to the caller.
    try {
      exif.GetDateValue("datetimeoriginal");
    } catch (const std::exception&) {
    }
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
