// Fuzzes the MPEG sequence header reader. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/MpegMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TMpegMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"framerate"}, .IntValues = {"imagewidth", "imageheight"}});
}
