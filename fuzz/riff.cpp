// Fuzzes the RIFF chunk walk of AVI, WAVE and WebP files: INFO texts, video
// and stream headers, WebP sizes, nested lists and the XMP and EXIF chunks
// it hands on. The input is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = brix::fuzz::WholeInput(data, size);
  return brix::fuzz::FuzzFile(
      input, brix::fuzz::PickBySize(input, {".avi", ".webp", ".wav"}),
      {.Values = {"title", "artist", "imagewidth", "codec", "framerate", "duration", "make"},
       .IntValues = {"imageheight"}});
}
