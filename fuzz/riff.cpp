// Fuzzes the RIFF chunk walk of AVI, WAVE and WebP files: INFO texts, video
// and stream headers, WebP sizes, nested lists and the XMP and EXIF chunks
// it hands on. The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/RiffMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TRiffMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"title", "artist", "imagewidth", "codec", "framerate", "duration", "make"})
      reader.GetValue(key);
    reader.GetIntValue("imageheight");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
