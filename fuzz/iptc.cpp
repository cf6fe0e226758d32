// Fuzzes the IPTC-IIM walker: the input is the block as a reader hands it
// over (datasets, or a Photoshop resource header in front of them), read as
// an image's file.
#include "metadata/Iptc.h"

#include <cstddef>
#include <cstdint>

#include "ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return brix::fuzz::FuzzBlockReader<brix::TIptc>(
      brix::fuzz::WholeInput(data, size),
      {.Values = {"keywords", "datecreated", "timecreated", "caption-abstract", "city"},
       .IntValues = {"applicationrecordversion"},
       .DateValues = {"datecreated"}});
}
