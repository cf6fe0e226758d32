// Fuzzes the Matroska and WebM element walk with its segment information,
// dates, durations and simple tags. The input is the file.
#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"
#include "metadata/readers/MatroskaMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzReader<brix::TMatroskaMeta>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"doctype", "tracktype", "language", "imagewidth", "displayunit", "dateutc", "title",
                  "duration", "encoder"},
       .IntValues = {"imageheight"}});
}
