// Fuzzes the AIFF chunk walk with the ID3 tag it hands on. The input is the
// file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".aiff",
      {.Values = {"name", "author", "copyright", "title", "genre"}, .IntValues = {"numchannels"}});
}
