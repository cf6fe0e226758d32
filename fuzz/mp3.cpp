// Fuzzes the ID3v2 tag parser through the MP3 reader, which hands it the
// file from its first byte. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/Mp3Meta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TMp3Meta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"title", "lead performer", "album", "genre", "comments", "artist", "year"},
       .IntValues = {"track number"}});
}
