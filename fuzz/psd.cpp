// Fuzzes the Photoshop header and image resource walk with the blocks it
// hands on (IPTC, EXIF, XMP). The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".psd",
      {.Values = {"imagewidth", "colormode", "make", "objectname", "title", "xresolution"},
       .IntValues = {"imageheight"},
       .DateValues = {"datetimeoriginal"}});
}
