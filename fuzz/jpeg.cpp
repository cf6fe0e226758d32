// Fuzzes the JPEG segment walk with the blocks it hands on (JFIF, XMP,
// extended XMP, EXIF, IPTC, JPS) and the IPTC trailer. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(brix::fuzz::WholeInput(data, size), ".jpg",
                              {.Values = {"imagewidth", "encodingprocess", "xresolution", "make",
                                          "jpscomment", "objectname", "title", "gpslatitude"},
                               .IntValues = {"imageheight"},
                               .DateValues = {"datetimeoriginal"}});
}
