// Fuzzes the EXIF/TIFF walker with its pointers to EXIF, GPS, XMP, IPTC and
// maker-note blocks. The first byte picks the magic accepted besides 42 (none,
// Panasonic raw, Olympus raw); the rest is the block.
#include "metadata/Exif.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  if (size == 0) return 0;
  constexpr std::uint16_t kMagics[] = {0, 0x55, 0x4F52};
  return fuzz::FuzzMadeReader(
      fuzz::InputAfterMode(data, size),
      {.Values = {"make", "orientation", "gpslatitude", "keywords", "whitebalance", "usercomment"},
       .IntValues = {"imagewidth"},
       .DateValues = {"datetimeoriginal"}},
      [&] {
        auto exif = std::make_unique<TExif>();
        exif->AcceptedMagic = kMagics[data[0] % 3];
        return exif;
      });
}
