// Fuzzes the GIF header and block walk with the XMP packet it hands on. The
// input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".gif",
      {.Values = {"gifversion", "imagewidth", "hascolormap", "framecount", "duration", "title"},
       .IntValues = {"imageheight"}});
}
