// Fuzzes the document package readers: zip parsing over a memory stream,
// entry lookup and inflation, and the property walks. The first byte picks
// the reader (even: Office Open XML, odd: OpenDocument); the rest is the
// archive.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/OfficeMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  if (size == 0) return 0;
  ResetMetaKeyCatalogForTesting();
  {
    std::unique_ptr<TMetaData> reader;
    if ((data[0] & 1) == 0)
      reader = std::make_unique<TOOXmlMeta>();
    else
      reader = std::make_unique<TOdfMeta>();
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
      reader->LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"title", "creator", "pages", "pagecount", "keyword"}) reader->GetValue(key);
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
