// Fuzzes the IPTC-IIM walker: the input is the block as a reader hands it
// over (datasets, or a Photoshop resource header in front of them).
#include "metadata/Iptc.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "metadata/MetaData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  ResetMetaKeyCatalogForTesting();
  {
    TIptc iptc;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The item ignores every exception a reader raises and keeps its values.
    try {
      iptc.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    for (const char* key : {"keywords", "datecreated", "timecreated", "caption-abstract", "city"})
      iptc.GetValue(key);
    iptc.GetIntValue("applicationrecordversion");
    // A 10-character date that does not convert raises to the caller.
    try {
      iptc.GetDateValue("datecreated");
    } catch (const std::exception&) {
    }
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
