// Fuzzes the bitmap and icon readers. The first byte picks the reader (even:
// bitmap, odd: icon or cursor); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/BmpIcoMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzEitherReader<brix::TBmpMeta, brix::TIcoMeta>(
      data, size,
      {.Values = {"imagewidth", "imageheight", "imagecount", "smallestimagewidth"},
       .IntValues = {"smallestimageheight"}});
}
