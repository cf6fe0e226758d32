// Fuzzes the Matroska and WebM element walk with its segment information,
// dates, durations and simple tags. The input is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = brix::fuzz::WholeInput(data, size);
  return brix::fuzz::FuzzFile(input, brix::fuzz::PickBySize(input, {".mkv", ".mka"}),
                              {.Values = {"doctype", "tracktype", "language", "imagewidth", "displayunit",
                                          "dateutc", "title", "duration", "encoder"},
                               .IntValues = {"imageheight"}});
}
