// Fuzzes the Ogg page walk: pages joined into packets, the 1 MiB limit, the
// passing over of other packets and the comment headers of Vorbis and Opus.
// The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/OggMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TOggMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"title", "artist", "album", "encoder", "metadata_block_picture"})
      reader.GetValue(key);
    reader.GetIntValue("tracknumber");
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
