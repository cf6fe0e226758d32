// Fuzzes the ID3v2 tag parser through the MP3 reader, which hands it the
// file from its first byte. The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/Id3Meta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TMp3Meta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"title", "lead performer", "album", "genre", "comments", "artist", "year"})
      reader.GetValue(key);
    reader.GetIntValue("track number");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
