// Fuzzes the ASF header object walk of WMV and WMA files: file and stream
// properties and the extended content descriptors. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/AsfMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TAsfMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"duration", "creationdate", "hasaudio", "hasvideo", "imagewidth", "albumtitle"},
       .IntValues = {"imageheight"}});
}
