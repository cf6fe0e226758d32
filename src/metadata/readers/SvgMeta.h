// The SVG reader: parses the drawing and takes the size from the root svg
// element's width and height, the first title and description from its
// children, and the RDF descriptions of its metadata element through a TXmp
// child. Only an unprefixed top-level "svg" element is read. A drawing is
// read from its first kMaxReadSize bytes only: what lies beyond, and the
// child element that the limit cuts, give nothing.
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
  static constexpr std::int64_t kMaxReadSize = std::int64_t{8} << 20;

  // Text that is not well-formed XML throws EXmlParseError (in a drawing
  // larger than kMaxReadSize, the elements read before the fault count).
  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }

  // A length attribute in whole pixels: "<integer>px", or a plain number
  // with the user's decimal separator rounded half to even. Any other unit,
  // a fraction before "px", or a value outside the 32-bit range gives 0.
  static std::int32_t ParseLength(std::string_view text);

 private:
  void ReadSize(const TXmlNode& svg);
  // The children of svg before stop (all of them for a null stop).
  void ReadElements(const TXmlNode& svg, const TXmlNode& stop);
  void ReadMetadata(const TXmlNode& metadata);
};

}  // namespace brix
