// Fuzzes the SVG root walk: lengths, titles and RDF metadata handed to the
// XMP child. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".svg",
      {.Values = {"imagewidth", "title", "desc", "creator"}, .IntValues = {"imageheight"}});
}
