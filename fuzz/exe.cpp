// Fuzzes the executable reader: the PE headers, the section table, the
// resource tree and the version blocks. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/ExeMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TExeMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"product", "version", "versionmajor", "versionminor", "company", "description"}});
}
