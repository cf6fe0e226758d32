// Fuzzes the QuickTime and ISO media box walk with the HEIF item boxes, the
// EXIF and XMP items they hand on, and the ISO 6709 location split. The
// input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/QuickTimeMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TQtffMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"headerfiletype", "duration", "creationtime", "imagewidth", "title", "track",
                            "disk", "gpslatitude", "gpslongitude", "gpsaltitude", "locationiso6709", "make"})
      reader.GetValue(key);
    reader.GetIntValue("imageheight");
    reader.GetDateValue("creationtime");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
