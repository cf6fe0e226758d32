// Two small blocks of JPEG application segments: the JFIF header (version,
// pixel density, thumbnail size) and the descriptor of a stereo JPS image
// (layout, half-size flags, comment). Both are read as children of the JPEG
// reader and keep only their own values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

// The identifiers of the segments that hold the two blocks.
inline constexpr std::string_view kJfifIdentifier = "JFIF";
inline constexpr std::string_view kJpsIdentifier = "_JPSJPS_";

// "1.01" for major 1, minor 1: the minor version has at least two digits.
std::string FormatJfifVersion(std::uint8_t major, std::uint8_t minor);
// "None", "inches", "cm"; "" for any other unit code.
std::string_view JfifUnitName(std::uint8_t units);

class TJFIF final : public TMetaData {
 public:
  // The stream is positioned at the version bytes, after "JFIF" and its zero.
  void LoadFromStream(TStream& stream) override;
};

class TJPS final : public TMetaData {
 public:
  // The stream is positioned at the low byte of the descriptor length (the
  // high byte, always zero, ended the segment's identifier).
  void LoadFromStream(TStream& stream) override;
};

}  // namespace brix
