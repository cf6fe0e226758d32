// Fuzzes the executable reader: the PE headers, the section table, the
// resource tree and the version blocks. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".exe",
      {.Values = {"product", "version", "versionmajor", "versionminor", "company", "description"}});
}
