// Fuzzes the Ogg page walk: pages joined into packets, the 1 MiB limit, the
// passing over of other packets and the comment headers of Vorbis and Opus.
// The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/OggMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TOggMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"title", "artist", "album", "encoder", "metadata_block_picture"},
       .IntValues = {"tracknumber"}});
}
