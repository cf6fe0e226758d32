// Fuzzes the GIMP header, property and parasite walk with the EXIF and XMP
// blocks it hands on and the image-metadata XML it spreads into the
// children. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/XcfMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TXcfMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"xcfversion", "imagewidth", "colormode", "compression", "make", "title", "city"},
       .IntValues = {"imageheight"}});
}
