// Fuzzes the bitmap and icon readers. The first byte picks the reader (even:
// bitmap, odd: icon or cursor); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  return brix::fuzz::FuzzFile(brix::fuzz::InputAfterMode(data, size), data[0] % 2 == 0 ? ".bmp" : ".ico",
                              {.Values = {"imagewidth", "imageheight", "imagecount", "smallestimagewidth"},
                               .IntValues = {"smallestimageheight"}});
}
