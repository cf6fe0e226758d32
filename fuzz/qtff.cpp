// Fuzzes the QuickTime and ISO media box walk with the HEIF item boxes, the
// EXIF and XMP items they hand on, and the ISO 6709 location split. The
// input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/QtffMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TQtffMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"headerfiletype", "duration", "creationtime", "imagewidth", "title", "track", "disk",
                  "gpslatitude", "gpslongitude", "gpsaltitude", "locationiso6709", "make"},
       .IntValues = {"imageheight"},
       .StoredDates = {"creationtime"}});
}
