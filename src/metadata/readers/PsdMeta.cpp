// The Photoshop header and image resource walk; see PsdMeta.h.
#include "metadata/readers/PsdMeta.h"

#include <array>
#include <string>

#include "metadata/Exif.h"
#include "metadata/FieldText.h"
#include "metadata/Iptc.h"

namespace brix {

namespace {

constexpr std::string_view kFileSignature = "8BPS";
constexpr std::string_view kResourceSignature = "8BIM";
constexpr std::uint16_t kReadVersion = 1;
// Reserved bytes and the channel count, before the height.
constexpr std::int64_t kBeforeSize = 8;
constexpr std::int64_t kBitDepthSize = 2;
// The walk goes on only while more than this many bytes follow a signature.
constexpr std::int64_t kMinResourceRest = 10;

struct TColorMode {
  std::uint16_t Mode;
  std::string_view Text;
};

constexpr std::array<TColorMode, 8> kColorModes = {{
    {0, "Bitmap"},
    {1, "Grayscale"},
    {2, "Indexed"},
    {3, "RGB"},
    {4, "CMYK"},
    {7, "Multichannel"},
    {8, "Duotone"},
    {9, "Lab"},
}};

std::string ReadSignature(TStream& stream) {
  std::string signature(kResourceSignature.size(), '\0');
  stream.ReadBuffer(signature.data(), signature.size());
  return signature;
}

}  // namespace

std::string_view TPsdMeta::ColorModeText(std::uint16_t mode) {
  for (const TColorMode& entry : kColorModes)
    if (entry.Mode == mode) return entry.Text;
  return {};
}

void TPsdMeta::LoadFromStream(TStream& stream) {
  if (!ReadHeader(stream)) return;
  SkipColorModeData(stream);
  ReadImageResources(stream);
}

bool TPsdMeta::ReadHeader(TStream& stream) {
  char signature[4];
  if (stream.Read(signature, sizeof signature) != sizeof signature ||
      std::string_view(signature, sizeof signature) != kFileSignature)
    return false;
  if (stream.ReadU16BE() != kReadVersion) return false;
  StreamSkip(stream, kBeforeSize);
  const std::uint32_t height = stream.ReadU32BE();
  const std::uint32_t width = stream.ReadU32BE();
  StreamSkip(stream, kBitDepthSize);
  const std::uint16_t mode = stream.ReadU16BE();
  // Sizes above 2^31 - 1 come out negative, as the signed store takes them.
  SetIntValue("ImageWidth", static_cast<std::int32_t>(width));
  SetIntValue("ImageHeight", static_cast<std::int32_t>(height));
  SetValue("ColorMode", ColorModeText(mode));
  return true;
}

void TPsdMeta::SkipColorModeData(TStream& stream) { StreamSkip(stream, stream.ReadU32BE()); }

void TPsdMeta::ReadImageResources(TStream& stream) {
  const std::int64_t sectionLength = stream.ReadU32BE();
  if (sectionLength == 0) return;
  const std::int64_t sectionStart = stream.Position();
  std::string signature = ReadSignature(stream);
  // Every pass reads at least a signature, an identifier, a name length and
  // a data size, so the position moves forward until one of the checks
  // fails or a read raises.
  while (stream.Position() - sectionStart < sectionLength &&
         stream.Size() - stream.Position() > kMinResourceRest && signature == kResourceSignature) {
    const std::uint16_t id = stream.ReadU16BE();
    const std::uint8_t nameLength = stream.ReadU8();
    // The length byte and the name are padded to an even count.
    StreamSkip(stream, std::int64_t{nameLength} + ((1 + nameLength) % 2));
    const std::int64_t size = stream.ReadU32BE();
    if (size == 0) {
      // Nothing to hand over.
    } else if (id == kIptcResource) {
      LoadIptcResource(stream, size);
    } else if (id == kExifResource1 || id == kExifResource3) {
      LoadExifResource(stream, size);
    } else if (id == kXmpResource) {
      LoadXmpResource(stream, size);
    } else {
      StreamSkip(stream, size);
    }
    if (size % 2 != 0) StreamSkip(stream, 1);
    signature = ReadSignature(stream);
  }
}

void TPsdMeta::LoadIptcResource(TStream& stream, std::int64_t size) {
  HandOver<TIptc>(stream, size, kIptcPriority);
}

// Both EXIF resources feed one child; the first value stored wins.
void TPsdMeta::LoadExifResource(TStream& stream, std::int64_t size) {
  HandOver<TExif>(stream, size, kExifPriority);
}

void TPsdMeta::LoadXmpResource(TStream& stream, std::int64_t size) {
  HandOver<TXmp>(stream, size, kXmpPriority);
}

}  // namespace brix
