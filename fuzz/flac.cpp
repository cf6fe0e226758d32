// Fuzzes the FLAC block walk: the stream information and the comment block
// read through its window. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".flac",
      {.Values = {"samplerate", "totalsamples", "channels", "bitspersample", "duration", "title"},
       .IntValues = {"tracknumber"}});
}
