// Fuzzes the ASF header object walk of WMV and WMA files: file and stream
// properties and the extended content descriptors. The input is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = brix::fuzz::WholeInput(data, size);
  return brix::fuzz::FuzzFile(
      input, brix::fuzz::PickBySize(input, {".wmv", ".wma"}),
      {.Values = {"duration", "creationdate", "hasaudio", "hasvideo", "imagewidth", "albumtitle"},
       .IntValues = {"imageheight"}});
}
