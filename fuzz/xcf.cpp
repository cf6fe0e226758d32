// Fuzzes the GIMP header, property and parasite walk with the EXIF and XMP
// blocks it hands on and the image-metadata XML it spreads into the
// children. The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/XcfMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TXcfMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"xcfversion", "imagewidth", "colormode", "compression", "make", "title", "city"})
      reader.GetValue(key);
    reader.GetIntValue("imageheight");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
