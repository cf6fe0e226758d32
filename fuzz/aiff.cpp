// Fuzzes the AIFF chunk walk with the ID3 tag it hands on. The input is the
// file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/AiffMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TAiffMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"name", "author", "copyright", "title", "genre"}) reader.GetValue(key);
    reader.GetIntValue("numchannels");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
