// Fuzzes the GIF header and block walk with the XMP packet it hands on. The
// input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/GifMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TGifMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"gifversion", "imagewidth", "hascolormap", "framecount", "duration", "title"})
      reader.GetValue(key);
    reader.GetIntValue("imageheight");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
