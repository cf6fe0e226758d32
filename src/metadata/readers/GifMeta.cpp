// The GIF header and block walk; see GifMeta.h.
#include "metadata/readers/GifMeta.h"

#include <cstdio>
#include <optional>

#include "metadata/Exif.h"
#include "metadata/FieldText.h"
#include "metadata/Xmp.h"

namespace brix {

namespace {

constexpr std::string_view kSignature = "GIF";
constexpr std::string_view kVersion87 = "87a";
constexpr std::string_view kVersion89 = "89a";
constexpr std::uint32_t kFieldSize = 3;
// Background colour index and pixel aspect ratio.
constexpr std::int64_t kScreenTailSize = 2;
// Left, top, width and height of an image.
constexpr std::int64_t kImagePlacementSize = 8;
constexpr std::int64_t kCodeSizeByte = 1;
constexpr std::uint8_t kColorTableFlag = 0x80;
constexpr std::uint8_t kColorTableSizeMask = 0x07;
constexpr std::uint8_t kGraphicControlSize = 4;
constexpr std::uint8_t kApplicationHeaderSize = 11;

[[noreturn]] void ThrowExtensionSize(std::uint8_t expected, std::uint8_t got) {
  throw Exception("Error reading extension size. Expected " + std::to_string(expected) + " but got " +
                  std::to_string(got));
}

}  // namespace

void TGifMeta::LoadFromStream(TStream& stream) {
  const std::string signature = ReadAnsiString(stream, kFieldSize);
  const std::string version = ReadAnsiString(stream, kFieldSize);
  if (signature != kSignature || (version != kVersion87 && version != kVersion89)) return;
  // Everything after the header is read from the stream itself, in order;
  // nothing is copied at the size of the file.
  Values.AddValue("GIFVersion", version);
  ReadLogicalScreen(stream);
  if (version != kVersion89) return;
  WalkBlocks(stream);
  Values.AddValue("FrameCount", std::to_string(frameCount_));
  Values.AddValue("Duration", FormatQuotient(delaySum_ / 100.0).value_or("0"));
}

void TGifMeta::ReadLogicalScreen(TStream& stream) {
  const std::uint16_t width = stream.ReadU16LE();
  const std::uint16_t height = stream.ReadU16LE();
  const std::uint8_t packed = stream.ReadU8();
  StreamSkip(stream, kScreenTailSize);
  Values.AddValue("ImageWidth", std::to_string(width));
  Values.AddValue("ImageHeight", std::to_string(height));
  const bool hasColorMap = (packed & kColorTableFlag) != 0;
  Values.AddValue("HasColorMap", hasColorMap ? "1" : "0");
  if (hasColorMap) SkipColorTable(stream, packed & kColorTableSizeMask);
}

void TGifMeta::WalkBlocks(TStream& stream) {
  // Every pass reads at least one byte and moves forward, except where an
  // XMP packet steps back onto the zero byte it has just read (which the
  // next pass reads); a trailer moves to the end.
  bool atBlockStart = true;
  std::int64_t strayZeros = 0;
  while (stream.Position() < stream.Size()) {
    const std::uint8_t b = stream.ReadU8();
    if (b == 0) {
      // A terminator closes the current block; zeros after it stand where
      // the next block should.
      if (atBlockStart && ++strayZeros > kMaxStrayZeros) return;
      atBlockStart = true;
      continue;
    }
    strayZeros = 0;
    if (!atBlockStart) {
      StreamSkip(stream, b);  // a data sub-block
      continue;
    }
    switch (b) {
      case kExtensionIntroducer: {
        const std::uint8_t label = stream.ReadU8();
        if (label == kGraphicControlLabel)
          ReadGraphicControl(stream);
        else if (label == kApplicationLabel && !ReadApplicationExtension(stream))
          return;
        atBlockStart = false;
        break;
      }
      case kImageSeparator:
        ReadImageDescriptor(stream);
        atBlockStart = false;
        break;
      case kTrailer: stream.Seek(stream.Size()); break;
      default: {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        throw Exception(std::string("Unknown BlockIdentifier: 0x") + hex);
      }
    }
  }
}

void TGifMeta::SkipColorTable(TStream& stream, std::uint8_t sizeBits) {
  StreamSkip(stream, std::int64_t{3} << (sizeBits + 1));
}

void TGifMeta::ReadImageDescriptor(TStream& stream) {
  StreamSkip(stream, kImagePlacementSize);
  const std::uint8_t packed = stream.ReadU8();
  if ((packed & kColorTableFlag) != 0) SkipColorTable(stream, packed & kColorTableSizeMask);
  StreamSkip(stream, kCodeSizeByte);
}

void TGifMeta::ReadGraphicControl(TStream& stream) {
  const std::uint8_t size = stream.ReadU8();
  if (size != kGraphicControlSize) ThrowExtensionSize(kGraphicControlSize, size);
  StreamSkip(stream, 1);  // packed fields
  const std::uint16_t delay = stream.ReadU16LE();
  StreamSkip(stream, 1);  // clear-colour index
  ++frameCount_;
  delaySum_ += delay;
}

bool TGifMeta::ReadApplicationExtension(TStream& stream) {
  const std::uint8_t size = stream.ReadU8();
  if (size != kApplicationHeaderSize) ThrowExtensionSize(kApplicationHeaderSize, size);
  if (ReadAnsiString(stream, kApplicationHeaderSize) == kXmpApplication) return ReadXmpData(stream);
  return true;
}

bool TGifMeta::ReadXmpData(TStream& stream) {
  // The packet is written raw: its own bytes stand where sub-block sizes
  // would be, and the trailer of falling byte values after it leads this
  // walk to the terminating zero. Only bytes actually read are kept. A
  // packet that grows past kMaxBlockSize is no packet: it is not read and
  // the walk ends there.
  std::string packet;
  for (std::uint8_t n = stream.ReadU8(); n != 0; n = stream.ReadU8()) {
    StreamSkip(stream, -1);
    if (packet.size() + n > static_cast<std::uint64_t>(kMaxBlockSize)) return false;
    packet += stream.ReadBytes(n);
  }
  StreamSkip(stream, -1);  // the block walk reads the zero byte next
  if (packet.empty()) return true;
  TMemoryStream block(std::move(packet));
  Children.GetOrAdd<TXmp>(kXmpChildPriority).LoadFromStream(block);
  return true;
}

}  // namespace brix
