// Fuzzes the Ogg page walk: pages joined into packets, the 1 MiB limit, the
// passing over of other packets and the comment headers of Vorbis and Opus.
// The input is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = brix::fuzz::WholeInput(data, size);
  return brix::fuzz::FuzzFile(input, brix::fuzz::PickBySize(input, {".ogg", ".ogv"}),
                              {.Values = {"title", "artist", "album", "encoder", "metadata_block_picture"},
                               .IntValues = {"tracknumber"}});
}
