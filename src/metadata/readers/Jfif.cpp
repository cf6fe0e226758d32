// JFIF and JPS blocks; see Jfif.h.
#include "metadata/readers/Jfif.h"

#include <cstdio>

#include "metadata/FieldText.h"

namespace brix {

namespace {

// The four descriptor bytes every JPS block has.
constexpr std::uint8_t kJpsDescriptorSize = 4;
constexpr std::uint8_t kJpsHalfHeight = 0x01;
constexpr std::uint8_t kJpsHalfWidth = 0x02;

constexpr std::string_view kMonoLayouts[] = {"Both Eyes", "Left Eye", "Right Eye"};
// Indexed by layout; layout 0 has no text for a stereo image.
constexpr std::string_view kStereoLayouts[] = {"", "Interleaved", "Side By Side", "Over Under", "Anaglyph"};

// N is deduced from the table, so a code past its end gives empty text instead of reading out of
// bounds. Layout 3 is "Over Under" for stereo but empty for mono, whose table ends at 2.
template <std::size_t N>
std::string_view LayoutText(const std::string_view (&texts)[N], std::uint8_t layout) {
  return layout < N ? texts[layout] : std::string_view();
}

}  // namespace

std::string FormatJfifVersion(std::uint8_t major, std::uint8_t minor) {
  char text[16];
  // The precision pads the minor version with a zero, so 1 and 2 give "1.02". The longest result,
  // "255.255", fits the buffer.
  std::snprintf(text, sizeof text, "%u.%.2u", static_cast<unsigned>(major), static_cast<unsigned>(minor));
  return text;
}

std::string_view JfifUnitName(std::uint8_t units) {
  switch (units) {
    case 0: return "None";
    case 1: return "inches";
    case 2: return "cm";
    default: return {};
  }
}

void TJFIF::LoadFromStream(TStream& stream) {
  // All nine bytes are read before the first value is stored, so a read that throws leaves no
  // partial set of values.
  const std::uint8_t major = stream.ReadU8();
  const std::uint8_t minor = stream.ReadU8();
  const std::uint8_t units = stream.ReadU8();
  const std::uint16_t xDensity = stream.ReadU16BE();
  const std::uint16_t yDensity = stream.ReadU16BE();
  const std::uint8_t thumbWidth = stream.ReadU8();
  const std::uint8_t thumbHeight = stream.ReadU8();
  if (major != 0) SetValue("JFIFVersion", FormatJfifVersion(major, minor));
  SetValue("ResolutionUnit", JfifUnitName(units));
  SetIntValue("XResolution", xDensity);
  SetIntValue("YResolution", yDensity);
  SetIntValue("ThumbnailWidth", thumbWidth);
  SetIntValue("ThumbnailHeight", thumbHeight);
}

void TJPS::LoadFromStream(TStream& stream) {
  const std::uint8_t descriptorLength = stream.ReadU8();
  stream.ReadU8();  // separation
  const std::uint8_t flags = stream.ReadU8();
  const std::uint8_t layout = stream.ReadU8();
  const std::uint8_t mediaType = stream.ReadU8();

  // Both stay empty for a media type other than 0 or 1, whatever the layout byte holds.
  std::string_view type;
  std::string_view layoutText;
  if (mediaType == 0) {
    type = "Mono";
    layoutText = LayoutText(kMonoLayouts, layout);
  } else if (mediaType == 1) {
    type = "Stereo";
    layoutText = LayoutText(kStereoLayouts, layout);
  }
  SetValue("JPSType", type);
  SetValue("JPSLayout", layoutText);
  // The two flags are independent bits: 0x03 gives half height and half width, 0x00 gives both
  // full.
  SetValue("JPSHeightFlag", (flags & kJpsHalfHeight) ? "Half height" : "Full height");
  SetValue("JPSWidthFlag", (flags & kJpsHalfWidth) ? "Half width" : "Full width");

  // Surplus descriptor bytes must be passed over or the comment length would be read from the
  // wrong place: a length of 6 skips 2. Lengths up to 4 skip nothing.
  if (descriptorLength > kJpsDescriptorSize) StreamSkip(stream, descriptorLength - kJpsDescriptorSize);
  const std::uint16_t commentLength = stream.ReadU16BE();
  if (commentLength > 0) SetValue("JPSComment", ReadAnsiString(stream, commentLength));
}

}  // namespace brix
