// Fuzzes the JPEG segment walk with the blocks it hands on (JFIF, XMP,
// extended XMP, EXIF, IPTC, JPS) and the IPTC trailer. The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/JpegMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TJpegMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"imagewidth", "encodingprocess", "xresolution", "make", "jpscomment",
                            "objectname", "title", "gpslatitude"})
      reader.GetValue(key);
    reader.GetIntValue("imageheight");
    try {
      reader.GetDateValue("datetimeoriginal");
    } catch (const std::exception&) {
    }
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
