// The Windows executable reader: finds the version resource of a PE image
// (the resource directory through the section table, then type 16, its
// first name and first language) and stores the product name and version,
// the file version, the company and the description from the string table
// of the resource's first translation. A file that is no PE image, or one
// without a version resource, stores nothing and raises nothing. The file
// is opened by the base class and read as a stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

class TExeMeta final : public TMetaData {
 public:
  // A version resource is read up to this many bytes.
  static constexpr std::int64_t kMaxVersionResourceSize = std::int64_t{1} << 20;

  // Offsets in the image count from the stream's position.
  void LoadFromStream(TStream& stream) override;

  // Stores the values of a VS_VERSIONINFO resource held in memory (the
  // resource starts on a 4-byte boundary, as blocks align to it).
  void ReadVersionInfo(std::string_view resource);

 private:
  // The file position and size of the version resource; false when the
  // image has none or is no PE image.
  static bool FindVersionResource(TStream& stream, std::int64_t& offset, std::int64_t& size);
};

}  // namespace brix
