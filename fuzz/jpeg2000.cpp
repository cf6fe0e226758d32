// Fuzzes the JPEG 2000 and JPEG XL box walk: nested header boxes, the XML
// path values and the movie box it hands to the QuickTime reader. The input
// is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = brix::fuzz::WholeInput(data, size);
  return brix::fuzz::FuzzFile(
      input, brix::fuzz::PickBySize(input, {".jp2", ".mj2"}),
      {.Values = {"majorbrand", "imagewidth", "duration", "a", "rdf description creator seq li"},
       .IntValues = {"imageheight"}});
}
