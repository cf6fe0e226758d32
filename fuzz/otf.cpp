// Fuzzes the font table directory and the "name" table records. The input
// is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/OtfMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TOtfMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"fontfamily", "fontsubfamily", "fontname", "postscriptfontname", "copyright"}});
}
