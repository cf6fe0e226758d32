// The SVG reader: parses the whole drawing and takes the size from the root
// svg element's width and height, the first title and description from its
// children, and the RDF descriptions of its metadata element through a TXmp
// child. Only an unprefixed top-level "svg" element is read.
#pragma once

#include <cstdint>
#include <string_view>

#include "metadata/MetaData.h"
#include "metadata/XmlDom.h"
#include "metadata/Xmp.h"

namespace brix {

class TSvgMeta final : public TMetaData {
 public:
  static constexpr std::int32_t kXmpPriority = kXmpChildPriority;

  // Text that is not well-formed XML throws EXmlParseError.
  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // A length attribute in whole pixels: "<integer>px", or a plain number
  // with the user's decimal separator rounded half to even. Any other unit,
  // a fraction before "px", or a value outside the 32-bit range gives 0.
  static std::int32_t ParseLength(std::string_view text);

 private:
  void ReadSize(const TXmlNode& svg);
  void ReadElements(const TXmlNode& svg);
  void ReadMetadata(const TXmlNode& metadata);
};

}  // namespace brix
