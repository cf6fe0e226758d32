// The JPEG segment walk and the IPTC trailer; see JpegMeta.h.
#include "metadata/readers/JpegMeta.h"

#include <array>
#include <memory>

#include "metadata/Exif.h"
#include "metadata/FieldText.h"
#include "metadata/Iptc.h"
#include "metadata/readers/Jfif.h"

namespace brix {

namespace {

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
// The length field counts itself.
constexpr std::int64_t kLengthFieldSize = 2;
// Precision, height, width and component count.
constexpr std::int64_t kFrameHeaderSize = 8;
constexpr std::string_view kTrailerSignature = "AXS!";
constexpr std::string_view kIptcBlockSignature = "IPTC";
// "IPTC" and 8 further bytes come before the datasets of a trailer block.
constexpr std::int64_t kIptcBlockHeaderSize = 12;

struct TCodingProcess {
  std::uint8_t Code;
  std::string_view Text;
};

constexpr std::array<TCodingProcess, 13> kCodingProcesses = {{
    {0xC0, "Baseline DCT, Huffman coding"},
    {0xC1, "Extended sequential DCT, Huffman coding"},
    {0xC2, "Progressive DCT, Huffman coding"},
    {0xC3, "Lossless, Huffman coding"},
    {0xC5, "Sequential DCT, differential Huffman coding"},
    {0xC6, "Progressive DCT, differential Huffman coding"},
    {0xC7, "Lossless, Differential Huffman coding"},
    {0xC9, "Extended sequential DCT, arithmetic coding"},
    {0xCA, "Progressive DCT, arithmetic coding"},
    {0xCB, "Lossless, arithmetic coding"},
    {0xCD, "Sequential DCT, differential arithmetic coding"},
    {0xCE, "Progressive DCT, differential arithmetic coding"},
    {0xCF, "Lossless, differential arithmetic coding"},
}};

std::string_view CodingProcessText(std::uint8_t code) {
  for (const TCodingProcess& process : kCodingProcesses)
    if (process.Code == code) return process.Text;
  return {};
}

// Huffman table, reserved and arithmetic conditioning share the frame
// markers' range but carry no frame header.
bool IsFrameHeader(std::uint8_t code) { return code != 0xC4 && code != 0xC8 && code != 0xCC; }

}  // namespace

bool TJpegMeta::CheckSignature(TStream& stream) {
  std::uint8_t marker[2];
  if (stream.Read(marker, sizeof marker) != sizeof marker) return false;
  return marker[0] == kMarkerPrefix && marker[1] == kStartOfImage;
}

TJpegMarkerKind TJpegMeta::ClassifyMarker(std::uint8_t first, std::uint8_t code) {
  if (first != kMarkerPrefix) throw Exception("Invalid marker");
  if (code >= 0xC0 && code <= 0xCF) return TJpegMarkerKind::Frame;
  if (code >= 0xE0 && code <= 0xEF) return TJpegMarkerKind::Application;
  if (code >= 0xD0 && code <= 0xD7) return TJpegMarkerKind::Restart;
  switch (code) {
    case 0xDB:
    case 0xDD:
    case 0xFE: return TJpegMarkerKind::Table;
    case 0xD8: return TJpegMarkerKind::StartOfImage;
    case 0xDA: return TJpegMarkerKind::StartOfScan;
    case 0xD9: return TJpegMarkerKind::EndOfImage;
    default: return TJpegMarkerKind::Unknown;
  }
}

std::string TJpegMeta::ReadSegmentIdentifier(TStream& payload) {
  const std::int64_t start = payload.Position();
  std::int64_t length = 0;
  std::uint8_t byte;
  while (payload.Read(&byte, 1) == 1 && byte != 0) ++length;
  payload.Seek(start);
  std::string identifier = payload.ReadBytes(static_cast<std::uint64_t>(length));
  StreamSkip(payload, 1);
  return identifier;
}

void TJpegMeta::LoadFromStream(TStream& stream) {
  if (!CheckSignature(stream)) return;
  ReadSegments(stream);
  if (Children.Count() == 0) ReadIptcTrailer(stream);
}

void TJpegMeta::ReadSegments(TStream& stream) {
  std::uint8_t marker[2];
  stream.ReadBuffer(marker, sizeof marker);
  TJpegMarkerKind kind = ClassifyMarker(marker[0], marker[1]);
  // Every pass moves forward by at least the two marker bytes, or back into
  // the length field where the next marker read raises.
  while (kind == TJpegMarkerKind::Frame || kind == TJpegMarkerKind::Table ||
         kind == TJpegMarkerKind::Application) {
    const std::uint16_t length = stream.ReadU16BE();
    if (kind == TJpegMarkerKind::Application) {
      ReadApplicationSegment(stream, length);
    } else if (kind == TJpegMarkerKind::Frame && IsFrameHeader(marker[1]) && length >= kFrameHeaderSize) {
      ReadFrameHeader(stream, marker[1]);
      StreamSkip(stream, length - kFrameHeaderSize);
    } else {
      // A length of 0 or 1 moves back into the length field itself.
      StreamSkip(stream, std::int64_t{length} - kLengthFieldSize);
    }
    stream.ReadBuffer(marker, sizeof marker);
    kind = ClassifyMarker(marker[0], marker[1]);
  }
}

void TJpegMeta::ReadApplicationSegment(TStream& stream, std::uint16_t length) {
  if (length < kLengthFieldSize) throw EStreamReadError(kStreamReadErrorText);
  TBlockStream payload(stream, std::int64_t{length} - kLengthFieldSize);
  if (payload.Size() == 0) return;
  // The identifier: the bytes before the first zero (all without one); the
  // payload goes on after that zero.
  const std::string_view bytes = payload.Bytes();
  const std::string_view identifier = bytes.substr(0, bytes.find('\0'));
  payload.Seek(static_cast<std::int64_t>(identifier.size()) + 1);
  // The identifier alone decides, whatever the APPn number; bytes are
  // compared as they are.
  if (identifier == kJfifIdentifier) {
    Children.GetOrAdd<TJFIF>(kJfifPriority).LoadFromStream(payload);
  } else if (identifier == kXmpIdentifier) {
    Children.GetOrAdd<TXmp>(kXmpPriority).LoadFromStream(payload);
  } else if (identifier == kXmpExtendedIdentifier) {
    Children.GetOrAdd<TXmpExtended>(kXmpExtendedPriority).LoadFromStream(payload);
  } else if (identifier == kExifIdentifier) {
    TExif& exif = Children.GetOrAdd<TExif>(kExifPriority);
    StreamSkip(payload, 1);  // the second zero of "Exif\0\0"
    exif.LoadFromStream(payload);
  } else if (identifier == kIptcIdentifier) {
    Children.GetOrAdd<TIptc>(kIptcPriority).LoadFromStream(payload);
  } else if (identifier == kJpsIdentifier) {
    Children.GetOrAdd<TJPS>(kJpsPriority).LoadFromStream(payload);
  }
}

void TJpegMeta::ReadFrameHeader(TStream& stream, std::uint8_t code) {
  const std::uint8_t precision = stream.ReadU8();
  const std::uint16_t height = stream.ReadU16BE();
  const std::uint16_t width = stream.ReadU16BE();
  const std::uint8_t components = stream.ReadU8();
  Values.AddValue("ImageWidth", std::to_string(width));
  Values.AddValue("ImageHeight", std::to_string(height));
  Values.AddValue("EncodingProcess", std::string(CodingProcessText(code)));
  Values.AddValue("BitsPerSample", std::to_string(precision));
  Values.AddValue("ColorComponents", std::to_string(components));
}

void TJpegMeta::ReadIptcTrailer(TStream& stream) {
  const std::int64_t blockEnd = stream.Size() - kTrailerSize;
  if (blockEnd < 0) return;
  stream.Seek(blockEnd);
  if (stream.ReadBytes(kTrailerSignature.size()) != kTrailerSignature) return;
  const std::int64_t blockStart = OffsetAdd(stream.ReadU32BE(), kTrailerSize);
  // An empty block, one that would start after the trailer, or one larger
  // than any IPTC block gives nothing; "IPTC" is checked in the file before
  // anything is copied.
  if (blockEnd - blockStart <= 0 || blockEnd - blockStart > kMaxBlockSize) return;
  stream.Seek(blockStart);
  if (stream.ReadBytes(kIptcBlockSignature.size()) != kIptcBlockSignature) return;
  stream.Seek(blockStart);
  TBlockStream block(stream, blockEnd - blockStart);
  StreamSkip(block, kIptcBlockHeaderSize);
  Children.GetOrAdd<TIptc>(kIptcPriority).LoadFromStream(block);
}

}  // namespace brix
