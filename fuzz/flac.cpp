// Fuzzes the FLAC block walk: the stream information and the comment block
// read through its window. The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/FlacMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TFlacMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"samplerate", "totalsamples", "channels", "bitspersample", "duration", "title"})
      reader.GetValue(key);
    reader.GetIntValue("tracknumber");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
