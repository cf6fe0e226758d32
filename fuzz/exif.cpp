// Fuzzes the EXIF/TIFF walker with its pointers to EXIF, GPS, XMP, IPTC and
// maker-note blocks, as the TIFF-structured files hand it their stream. The
// first byte picks the file (TIFF: magic 42 alone; Panasonic raw; Olympus
// raw); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  if (size == 0) return 0;
  constexpr const char* kExtensions[] = {".tif", ".rw2", ".orf"};
  return fuzz::FuzzFile(
      fuzz::InputAfterMode(data, size), kExtensions[data[0] % 3],
      {.Values = {"make", "orientation", "gpslatitude", "keywords", "whitebalance", "usercomment"},
       .IntValues = {"imagewidth"},
       .DateValues = {"datetimeoriginal"}});
}
