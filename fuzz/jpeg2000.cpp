// Fuzzes the JPEG 2000 and JPEG XL box walk: nested header boxes, the XML
// path values and the movie box it hands to the QuickTime reader. The input
// is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/Jpeg2000Meta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TJpeg2000Meta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"majorbrand", "imagewidth", "duration", "a", "rdf description creator seq li"},
       .IntValues = {"imageheight"}});
}
