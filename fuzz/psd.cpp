// Fuzzes the Photoshop header and image resource walk with the blocks it
// hands on (IPTC, EXIF, XMP). The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/PsdMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TPsdMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"imagewidth", "colormode", "make", "objectname", "title", "xresolution"})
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
