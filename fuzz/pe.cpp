// Fuzzes the executable reader: the PE headers, the section table, the
// resource tree and the version blocks. The input is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"
#include "metadata/readers/ExeMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TExeMeta reader;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
      reader.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"product", "version", "versionmajor", "versionminor", "company", "description"})
      reader.GetValue(key);
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
