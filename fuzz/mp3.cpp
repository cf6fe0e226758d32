// Fuzzes the ID3v2 tag parser through the MP3 reader, which hands it the
// file from its first byte. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzFile(
      brix::fuzz::WholeInput(data, size), ".mp3",
      {.Values = {"title", "lead performer", "album", "genre", "comments", "artist", "year"},
       .IntValues = {"track number"}});
}
