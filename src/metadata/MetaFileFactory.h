// The reader registry: maps a file's extension to its media kinds, its
// metadata reader and its type description.
#pragma once

#include <cstdint>
#include <string>

#include "metadata/MetaKinds.h"

namespace brix {

class TMetaFileFactory {
 public:
  TMetaFileFactory() = delete;

  // The kinds of a lower-cased extension with its dot; 1 when it is not
  // registered.
  static TMetaKinds KindsOf(const std::string& lowerCaseExt);
  // A human-readable type name: the description table's text for the
  // extension, else the extension upper-cased with its dot, else "".
  static std::string GetDescription(const std::string& fileName);
};

}  // namespace brix
