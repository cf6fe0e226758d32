// Fuzzes the GIMP header, property and parasite walk with the EXIF and XMP
// blocks it hands on and the image-metadata XML it spreads into the
// children. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".xcf",
      {.Values = {"xcfversion", "imagewidth", "colormode", "compression", "make", "title", "city"},
       .IntValues = {"imageheight"}});
}
