// Fuzzes the PNG chunk walk with the XMP and EXIF blocks it hands on and the
// frame-delay sum. The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/PngMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TPngMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key :
         {"imagewidth", "colortype", "interlace", "framecount", "plays", "duration", "title", "make"})
      reader.GetValue(key);
    reader.GetIntValue("imageheight");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
