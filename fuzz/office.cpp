// Fuzzes the document package readers: zip parsing over the file stream,
// entry lookup and inflation, and the property walks. The first byte picks
// the reader (even: Office Open XML, odd: OpenDocument); the rest is the
// archive.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  return brix::fuzz::FuzzFile(brix::fuzz::InputAfterMode(data, size), data[0] % 2 == 0 ? ".docx" : ".odt",
                              {.Values = {"title", "creator", "pages", "pagecount", "keyword"}});
}
