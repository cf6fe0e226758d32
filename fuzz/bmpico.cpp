// Fuzzes the bitmap and icon readers. The first byte picks the reader (even:
// bitmap, odd: icon or cursor); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/BmpIcoMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  if (size == 0) return 0;
  ResetMetaKeyCatalogForTesting();
  {
    std::unique_ptr<TMetaData> reader;
    if (data[0] % 2 == 0) {
      reader = std::make_unique<TBmpMeta>();
    } else {
      reader = std::make_unique<TIcoMeta>();
    }
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader->LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"imagewidth", "imageheight", "imagecount", "smallestimagewidth"})
      reader->GetValue(key);
    reader->GetIntValue("smallestimageheight");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
