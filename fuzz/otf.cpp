// Fuzzes the font table directory and the "name" table records. The input
// is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".otf",
      {.Values = {"fontfamily", "fontsubfamily", "fontname", "postscriptfontname", "copyright"}});
}
