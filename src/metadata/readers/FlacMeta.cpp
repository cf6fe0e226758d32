// The FLAC block walk; see FlacMeta.h. Block headers and the stream
// information are big-endian, the lengths and counts of the comment block
// little-endian.
#include "metadata/readers/FlacMeta.h"

#include <cstring>

#include "metadata/FieldText.h"

namespace brix {

namespace {

constexpr char kSignature[4] = {'f', 'L', 'a', 'C'};
constexpr std::uint8_t kLastBlockFlag = 0x80;
constexpr std::uint8_t kBlockTypeMask = 0x7F;
constexpr std::uint8_t kStreamInfoBlock = 0;
constexpr std::uint8_t kVorbisCommentBlock = 4;
constexpr std::uint32_t kBlockLengthMask = 0xFFFFFF;
// Minimum and maximum block size (16 bits each), minimum and maximum frame
// size (24 bits each).
constexpr std::int64_t kBlockAndFrameSizes = 10;
constexpr std::uint64_t kTotalSamplesMask = (std::uint64_t{1} << 36) - 1;
// The stream information has 34 bytes; a block of that type with fewer is
// no block (the zero bytes of a file cut short and filled up read as one of
// length 0).
constexpr std::uint32_t kStreamInfoSize = 34;

// total / rate in whole seconds, nearest, halves to even; exact in integers.
std::uint64_t RoundedSeconds(std::uint64_t total, std::uint32_t rate) {
  const std::uint64_t quotient = total / rate;
  const std::uint64_t twice = (total % rate) * 2;
  if (twice > rate || (twice == rate && (quotient & 1) != 0)) return quotient + 1;
  return quotient;
}

}  // namespace

void TFlacMeta::LoadFromStream(TStream& stream) {
  if (!CheckSignature(stream)) return;
  // Every block moves the position on by at least its 4-byte header, so a
  // chain without a last-block flag ends at the read error past the end.
  while (ReadMetadataBlock(stream)) {
  }
}

bool TFlacMeta::CheckSignature(TStream& stream) {
  char signature[sizeof kSignature];
  return stream.Read(signature, sizeof signature) == sizeof signature &&
         std::memcmp(signature, kSignature, sizeof signature) == 0;
}

bool TFlacMeta::ReadMetadataBlock(TStream& stream) {
  const std::uint32_t header = stream.ReadU32BE();
  const auto flags = static_cast<std::uint8_t>(header >> 24);
  const std::uint32_t length = header & kBlockLengthMask;
  const std::int64_t dataStart = stream.Position();
  if ((flags & kBlockTypeMask) == kStreamInfoBlock && length < kStreamInfoSize) return false;
  switch (flags & kBlockTypeMask) {
    case kStreamInfoBlock: ReadStreamInfo(stream); break;
    case kVorbisCommentBlock: ReadVorbisComment(stream, length); break;
    default: break;  // padding, application, seek table, cue sheet, picture
  }
  stream.Seek(OffsetAdd(dataStart, length));
  return (flags & kLastBlockFlag) == 0;
}

void TFlacMeta::ReadStreamInfo(TStream& stream) {
  StreamSkip(stream, kBlockAndFrameSizes);
  const std::uint32_t v = stream.ReadU32BE();
  // The total sample count starts in the last byte of v.
  StreamSkip(stream, -1);
  const std::uint64_t w = stream.ReadU64BE();
  const std::uint32_t sampleRate = v >> 12;
  const std::uint32_t channels = ((v >> 9) & 0x7) + 1;
  const std::uint32_t bitsPerSample = ((v >> 4) & 0x1F) + 1;
  const std::uint64_t totalSamples = (w >> 24) & kTotalSamplesMask;
  SetIntValue("SampleRate", static_cast<std::int32_t>(sampleRate));
  SetIntValue("TotalSamples", static_cast<std::int32_t>(static_cast<std::uint32_t>(totalSamples)));
  SetIntValue("Channels", static_cast<std::int32_t>(channels));
  SetIntValue("BitsPerSample", static_cast<std::int32_t>(bitsPerSample));
  if (sampleRate == 0 || totalSamples == 0) return;
  // 36 bits of samples at 1 Hz do not fit 32 bits of seconds: such a
  // duration is stored not at all rather than cut to its low bits.
  const std::uint64_t seconds = RoundedSeconds(totalSamples, sampleRate);
  if (seconds <= INT32_MAX) SetIntValue("Duration", static_cast<std::int32_t>(seconds));
}

void TFlacMeta::ReadVorbisComment(TStream& stream, std::uint32_t length) {
  // The comments are read inside their block: a length or count that runs
  // past it ends the reader at the block's end instead of reading the rest
  // of the file as comments.
  TStreamWindow block(stream, stream.Position(), length);
  const std::uint32_t vendorLength = block.ReadU32LE();
  StreamSkip(block, vendorLength);
  const std::uint32_t count = block.ReadU32LE();
  // Each comment reads its 4-byte length, so the loop ends within the block.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t textLength = block.ReadU32LE();
    const std::string text = ReadUTF8String(block, textLength);
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view rest = std::string_view(text).substr(equals + 1);
    SetValue(FormatCommentName(std::string_view(text).substr(0, equals)), rest.substr(0, rest.find('=')));
  }
}

std::string TFlacMeta::FormatCommentName(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '_') continue;
    const bool upper = i == 0 || name[i - 1] == '_';
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    result += c;
  }
  return result;
}

}  // namespace brix
