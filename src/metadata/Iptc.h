// IPTC-IIM data: a run of datasets (marker 0x1C, record, dataset, 16-bit
// size, data). Named datasets become values; a dataset that repeats
// (keywords) gives one value with its occurrences joined by ", ".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

// The identifier of the JPEG segment that holds IPTC data.
inline constexpr std::string_view kIptcIdentifier = "Photoshop 3.0";

// A dataset's name; "" for one without.
std::string_view DataSetName(std::uint8_t record, std::uint8_t dataset);

class TIptc : public TMetaData {
 public:
  // The stream is positioned at the first dataset or at the 12-byte header
  // of the Photoshop resource that holds them.
  void LoadFromStream(TStream& stream) override;

 private:
  void ReadDataSet(TStream& stream, std::uint16_t size, std::uint8_t dataset, std::uint8_t record);
  // Reads the dataset's data (size bytes) and gives its value text.
  static std::string FormatDataSetValue(TStream& stream, std::uint8_t record, std::uint8_t dataset,
                                        std::uint16_t size);
};

}  // namespace brix
