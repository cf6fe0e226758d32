// Fuzzes the PNG chunk walk with the XMP and EXIF blocks it hands on and the
// frame-delay sum. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".png",
      {.Values = {"imagewidth", "colortype", "interlace", "framecount", "plays", "duration", "title", "make"},
       .IntValues = {"imageheight"}});
}
