// The PNG chunk walk; see PngMeta.h.
#include "metadata/readers/PngMeta.h"

#include <cmath>
#include <optional>
#include <string>

#include "metadata/Exif.h"
#include "metadata/FieldText.h"
#include "metadata/Xmp.h"

namespace brix {

namespace {

constexpr std::int64_t kSignatureSize = 8;
constexpr unsigned char kSignature[4] = {0x89, 'P', 'N', 'G'};
constexpr std::int64_t kCrcSize = 4;
// Length, type and CRC: the least a further chunk takes.
constexpr std::int64_t kMinChunkSize = 12;
constexpr std::uint32_t kTypeSize = 4;
constexpr std::uint32_t kKeywordSize = kPngXmpKeyword.size();
// Compression flag and method, empty language tag and translated keyword
// with their zero bytes.
constexpr std::int64_t kItxtFieldsSize = 5;
constexpr std::int64_t kItxtHeaderSize = kKeywordSize + kItxtFieldsSize;
// An iTXt chunk needs more than this many bytes after its type before its
// keyword is read.
constexpr std::int64_t kItxtMinTail = 26;
// Sequence number, width, height, x and y offsets.
constexpr std::int64_t kFrameControlLead = 20;
// Dispose and blend operations.
constexpr std::int64_t kFrameControlTail = 2;
constexpr std::uint16_t kDefaultDelayDenominator = 100;

std::string ColorTypeText(std::uint8_t value) {
  switch (value) {
    case 0: return "Grayscale";
    case 2: return "RGB";
    case 3: return "Palette";
    case 4: return "Grayscale with Alpha";
    case 6: return "RGB with Alpha";
    default: return std::to_string(value);
  }
}

std::string InterlaceText(std::uint8_t value) {
  switch (value) {
    case 0: return "Noninterlaced";
    case 1: return "Adam7 Interlace";
    default: return std::to_string(value);
  }
}

// A chunk type is four ASCII letters; anything else (the zero bytes of a
// file cut short and filled up, say) is no chunk and ends the walk.
bool IsChunkType(std::string_view type) {
  if (type.size() != kTypeSize) return false;
  for (const char c : type)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

std::string ZeroText(std::uint8_t value, const char* text) {
  return value == 0 ? text : std::to_string(value);
}

}  // namespace

void TPngMeta::LoadFromStream(TStream& stream) {
  if (!CheckSignature(stream)) return;
  while (ReadChunk(stream)) {
  }
  if (delaySum_ == 0) return;
  if (const std::optional<std::string> duration = FormatQuotient(delaySum_ / 1000.0))
    SetValue("Duration", *duration);
}

bool TPngMeta::CheckSignature(TStream& stream) {
  delaySum_ = 0;
  if (stream.Remaining() < kSignatureSize) return false;
  unsigned char signature[kSignatureSize];
  stream.ReadBuffer(signature, sizeof signature);
  for (std::size_t i = 0; i < sizeof kSignature; ++i)
    if (signature[i] != kSignature[i]) return false;
  return true;
}

bool TPngMeta::ReadChunk(TStream& stream) {
  const std::uint32_t length = stream.ReadU32BE();
  const std::string type = ReadAnsiString(stream, kTypeSize);
  if (!IsChunkType(type)) return false;
  // Every pass-over goes to the absolute end of the chunk's CRC, in 64 bits,
  // whatever the length; only the fixed-size chunks move relatively.
  const std::int64_t dataStart = stream.Position();
  const std::int64_t chunkEnd = OffsetAdd(dataStart, std::int64_t{length} + kCrcSize);
  if (type == "IHDR") {
    ReadHeader(stream);
    StreamSkip(stream, kCrcSize);
  } else if (type == "iTXt") {
    if (stream.Size() - dataStart > kItxtMinTail && ReadAnsiString(stream, kKeywordSize) == kPngXmpKeyword &&
        length > kItxtHeaderSize) {
      StreamSkip(stream, kItxtFieldsSize);
      HandOver<TXmp>(stream, std::int64_t{length} - kItxtHeaderSize, kXmpPriority);
    }
    stream.Seek(chunkEnd);
  } else if (type == "eXIf") {
    if (length > 0) HandOver<TExif>(stream, length, kExifPriority);
    stream.Seek(chunkEnd);
  } else if (type == "acTL") {
    ReadAnimationControl(stream);
    StreamSkip(stream, kCrcSize);
  } else if (type == "fcTL") {
    ReadFrameControl(stream);
    StreamSkip(stream, kCrcSize);
  } else if (type == "IEND") {
    return false;
  } else {
    stream.Seek(chunkEnd);
  }
  return stream.Size() - stream.Position() >= kMinChunkSize;
}

void TPngMeta::ReadHeader(TStream& stream) {
  // All 13 bytes first: a cut header stores nothing.
  const std::uint32_t width = stream.ReadU32BE();
  const std::uint32_t height = stream.ReadU32BE();
  const std::uint8_t bitDepth = stream.ReadU8();
  const std::uint8_t colorType = stream.ReadU8();
  const std::uint8_t compression = stream.ReadU8();
  const std::uint8_t filter = stream.ReadU8();
  const std::uint8_t interlace = stream.ReadU8();
  Values.AddValue("ImageWidth", std::to_string(width));
  Values.AddValue("ImageHeight", std::to_string(height));
  Values.AddValue("BitDepth", std::to_string(bitDepth));
  Values.AddValue("ColorType", ColorTypeText(colorType));
  Values.AddValue("Compression", ZeroText(compression, "Deflate/Inflate"));
  Values.AddValue("Filter", ZeroText(filter, "Adaptive"));
  Values.AddValue("Interlace", InterlaceText(interlace));
}

void TPngMeta::ReadAnimationControl(TStream& stream) {
  const std::uint32_t frames = stream.ReadU32BE();
  const std::uint32_t plays = stream.ReadU32BE();
  Values.AddValue("FrameCount", std::to_string(frames));
  Values.AddValue("Plays", plays == 0 ? std::string("infinite") : std::to_string(plays));
}

void TPngMeta::ReadFrameControl(TStream& stream) {
  StreamSkip(stream, kFrameControlLead);
  const std::uint16_t numerator = stream.ReadU16BE();
  std::uint16_t denominator = stream.ReadU16BE();
  StreamSkip(stream, kFrameControlTail);
  if (numerator == 0) return;
  if (denominator == 0) denominator = kDefaultDelayDenominator;
  // At most 65535 s: the rounded delay always fits 32 bits.
  const auto delay =
      static_cast<std::uint32_t>(std::nearbyint(static_cast<double>(numerator) / denominator * 1000.0));
  // Delays of 0 and 1 ms are not counted; the sum wraps like a 32-bit field.
  if (delay > 1) delaySum_ += delay;
}

}  // namespace brix
