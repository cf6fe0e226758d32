// The records of the HEIF item boxes that the QuickTime reader collects
// while it reads one "meta" box: what an "infe" entry says of an item and
// where an "iloc" box says its bytes lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brix {

// One "infe" entry.
struct TQtffInformation {
  std::uint8_t Version = 0;
  std::string ItemType;  // "Exif", "mime", ... (versions 2 and up)
  std::string ItemName;
  std::string ContentType;
  std::string ContentEncoding;
  std::string ItemUriType;
  std::uint16_t ProtectionIndex = 0;
  std::uint32_t ItemId = 0;
};

struct TQtffItemLocationExtent {
  std::uint64_t Index = 0;
  std::uint64_t Offset = 0;
  std::uint64_t Length = 0;  // 0: the whole file
};

// One item of an "iloc" box.
struct TQtffItemLocation {
  std::uint64_t BaseOffset = 0;
  std::uint8_t Version = 0;
  std::uint32_t ItemId = 0;
  std::uint16_t DataReferenceIndex = 0;
  std::uint16_t ConstructionMethod = 0;
  std::vector<TQtffItemLocationExtent> Extents;
};

}  // namespace brix
