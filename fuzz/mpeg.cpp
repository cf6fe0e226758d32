// Fuzzes the MPEG sequence header reader. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(brix::fuzz::WholeInput(data, size), ".mpg",
                              {.Values = {"framerate"}, .IntValues = {"imagewidth", "imageheight"}});
}
