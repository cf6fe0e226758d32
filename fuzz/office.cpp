// Fuzzes the document package readers: zip parsing over a memory stream,
// entry lookup and inflation, and the property walks. The first byte picks
// the reader (even: Office Open XML, odd: OpenDocument); the rest is the
// archive.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/OfficeMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzEitherReader<brix::TOOXmlMeta, brix::TOdfMeta>(
      data, size, {.Values = {"title", "creator", "pages", "pagecount", "keyword"}});
}
