// Fuzzes the QuickTime and ISO media box walk with the HEIF item boxes, the
// EXIF and XMP items they hand on, and the ISO 6709 location split. The
// input is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = brix::fuzz::WholeInput(data, size);
  return brix::fuzz::FuzzFile(
      input, brix::fuzz::PickBySize(input, {".mov", ".m4a", ".heic", ".mp4"}),
      {.Values = {"headerfiletype", "duration", "creationtime", "imagewidth", "title", "track", "disk",
                  "gpslatitude", "gpslongitude", "gpsaltitude", "locationiso6709", "make"},
       .IntValues = {"imageheight"},
       .StoredDates = {"creationtime"}});
}
