// Fuzzes the font table directory and the "name" table records. The input
// is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/FontMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TOtfMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"fontfamily", "fontsubfamily", "fontname", "postscriptfontname", "copyright"})
      reader.GetValue(key);
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
