// Fuzzes the ASF header object walk of WMV and WMA files: file and stream
// properties and the extended content descriptors. The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/AsfMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TAsfMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"duration", "creationdate", "hasaudio", "hasvideo", "imagewidth", "albumtitle"})
      reader.GetValue(key);
    reader.GetIntValue("imageheight");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
