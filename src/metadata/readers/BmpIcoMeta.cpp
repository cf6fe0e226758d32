// The bitmap header and the icon directory; see BmpIcoMeta.h.
#include "metadata/readers/BmpIcoMeta.h"

#include <string>

#include "metadata/FieldText.h"

namespace brix {

namespace {

// File size, two reserved words and the pixel data offset come between the
// signature and the size of the header that follows them.
constexpr std::int64_t kFileHeaderRest = 12;
// Colour count, a reserved byte, planes or hotspot, data size and offset.
constexpr std::int64_t kEntryRest = TIcoMeta::kEntrySize - 2;
// A width or height byte of 0 stands for 256.
constexpr std::int32_t kZeroSideMeans = 256;

std::int32_t IconSide(std::uint8_t stored) { return stored == 0 ? kZeroSideMeans : stored; }

}  // namespace

void TBmpMeta::LoadFromStream(TStream& stream) {
  char signature[2];
  if (stream.Read(signature, sizeof signature) != sizeof signature) return;
  if (signature[0] != 'B' || signature[1] != 'M') return;
  StreamSkip(stream, kFileHeaderRest);
  const std::uint32_t headerSize = stream.ReadU32LE();
  std::int64_t width;
  std::int64_t height;
  if (headerSize == kCoreHeaderSize) {
    width = stream.ReadU16LE();
    height = stream.ReadU16LE();
  } else {
    width = static_cast<std::int32_t>(stream.ReadU32LE());
    height = static_cast<std::int32_t>(stream.ReadU32LE());
  }
  Values.AddValue("ImageWidth", std::to_string(width));
  Values.AddValue("ImageHeight", std::to_string(height));
}

bool TIcoMeta::ReadDirectoryHeader(TStream& stream) {
  const std::uint16_t reserved = stream.ReadU16LE();
  const std::uint16_t type = stream.ReadU16LE();
  return reserved == 0 && (type == kIconType || type == kCursorType);
}

void TIcoMeta::LoadFromStream(TStream& stream) {
  if (ReadDirectoryHeader(stream)) ReadEntries(stream);
}

void TIcoMeta::ReadEntries(TStream& stream) {
  const std::uint16_t count = stream.ReadU16LE();
  std::int32_t largestWidth = 0;
  std::int32_t largestHeight = 0;
  std::int32_t smallestWidth = 0;
  std::int32_t smallestHeight = 0;
  // One entry at a time: the count is never trusted for an allocation, and a
  // directory shorter than its count raises here, before anything is stored.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t width = IconSide(stream.ReadU8());
    const std::int32_t height = IconSide(stream.ReadU8());
    StreamSkip(stream, kEntryRest);
    // Each pair is taken whole from one entry.
    if (width > largestWidth || height > largestHeight) {
      largestWidth = width;
      largestHeight = height;
    }
    if (i == 0 || width < smallestWidth || height < smallestHeight) {
      smallestWidth = width;
      smallestHeight = height;
    }
  }
  SetIntValue("ImageCount", count);
  SetIntValue("ImageWidth", largestWidth);
  SetIntValue("ImageHeight", largestHeight);
  SetIntValue("SmallestImageWidth", smallestWidth);
  SetIntValue("SmallestImageHeight", smallestHeight);
}

}  // namespace brix
