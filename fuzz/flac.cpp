// Fuzzes the FLAC block walk: the stream information and the comment block
// read through its window. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/FlacMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TFlacMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"samplerate", "totalsamples", "channels", "bitspersample", "duration", "title"},
       .IntValues = {"tracknumber"}});
}
