// Fuzzes the RIFF chunk walk of AVI, WAVE and WebP files: INFO texts, video
// and stream headers, WebP sizes, nested lists and the XMP and EXIF chunks
// it hands on. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/RiffMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TRiffMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"title", "artist", "imagewidth", "codec", "framerate", "duration", "make"},
       .IntValues = {"imageheight"}});
}
