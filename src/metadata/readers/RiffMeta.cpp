// The RIFF chunk walk; see RiffMeta.h.
#include "metadata/readers/RiffMeta.h"

#include <array>
#include <cmath>
#include <string>

#include "common/StrUtils.h"
#include "metadata/Exif.h"
#include "metadata/FieldText.h"

namespace brix {

namespace {

constexpr std::size_t kIdSize = 4;
// Id and size: the least a chunk takes.
constexpr std::int64_t kChunkHeaderSize = 8;
constexpr std::int64_t kListTypeSize = 4;

constexpr std::array<TRiffInfoName, 13> kInfoNames = {{
    {"IGNR", "Genre"},
    {"IART", "Artist"},
    {"ICOP", "Copyright"},
    {"etim", "TimeCreated"},
    {"ICRD", "DateCreated"},
    {"INAM", "Title"},
    {"IPRD", "Product"},
    {"ISBJ", "Subject"},
    {"ecor", "Make"},
    {"ISFT", "Software"},
    {"ISRC", "Source"},
    {"TITL", "Title"},
    {"emdl", "Model"},
}};

constexpr std::array<std::string_view, 3> kFormTypes = {"AVI", "WAVE", "WEBP"};
constexpr std::array<std::string_view, 5> kXmpIds = {"_PMX", "XMP ", "XMP_", "aXML", "iXML"};

// avih: micro-seconds per frame, maximum bytes per second, padding
// granularity, flags, total and initial frames, streams and suggested
// buffer size come before the width and height.
constexpr std::int64_t kAviHeaderLead = 32;
constexpr std::int64_t kAviHeaderSize = 40;
// strh: flags, priority, language and initial frames after the handler;
// start after the rate; suggested buffer size, quality, sample size and the
// frame rectangle after the length.
constexpr std::int64_t kStreamHeaderSize = 56;
constexpr std::int64_t kStreamFlagsSize = 12;
constexpr std::int64_t kStreamStartSize = 4;
constexpr std::int64_t kStreamTailSize = 20;
// VP8X: flags and reserved bytes, then the canvas size less one, 24 bits each.
constexpr std::int64_t kVP8XSize = 10;
constexpr std::int64_t kVP8XFlagsSize = 4;
// "VP8 ": frame tag, start code, then width and height in 14 bits each.
constexpr std::int64_t kVP8Size = 10;
constexpr std::int64_t kVP8FrameTagSize = 3;
constexpr std::int64_t kVP8StartEnd = 6;
constexpr unsigned char kVP8StartCode[3] = {0x9D, 0x01, 0x2A};
constexpr std::uint16_t kVP8SizeMask = 0x3FFF;

std::string ReadId(TStream& stream) { return stream.ReadBytes(kIdSize); }

std::uint32_t ReadU24LE(TStream& stream) {
  unsigned char b[3];
  stream.ReadBuffer(b, sizeof b);
  return b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16);
}

template <std::size_t N>
bool OneOf(std::string_view id, const std::array<std::string_view, N>& ids) {
  for (std::string_view candidate : ids)
    if (id == candidate) return true;
  return false;
}

// A rounded quotient of two 32-bit counts as the 32-bit value stored; 0
// when there is none (a divisor of 0).
std::int64_t RoundedQuotient(std::uint32_t dividend, std::int64_t divisor) {
  if (divisor == 0) return 0;
  // At most 2^32 - 1: exact in a double and in 64 bits.
  return static_cast<std::int64_t>(
      std::nearbyint(static_cast<double>(dividend) / static_cast<double>(divisor)));
}

}  // namespace

std::string_view TRiffMeta::InfoField(std::string_view id) {
  for (const TRiffInfoName& row : kInfoNames)
    if (row.Id == id) return row.Field;
  return {};
}

std::span<const TRiffInfoName> TRiffMeta::InfoNames() { return kInfoNames; }

void TRiffMeta::LoadFromStream(TStream& stream) {
  if (!CheckSignature(stream)) return;
  while (stream.Size() - stream.Position() >= kChunkHeaderSize && ReadChunk(stream, 0)) {
  }
}

bool TRiffMeta::CheckSignature(TStream& stream) {
  if (ReadId(stream) != "RIFF") return false;
  StreamSkip(stream, 4);  // the form size is not used
  return OneOf(TrimText(ReadId(stream)), kFormTypes);
}

// Every chunk moves the position forward by at least its 8-byte header:
// each reader below skips only counts that are not negative.
bool TRiffMeta::ReadChunk(TStream& stream, int depth) {
  const std::string id = ReadId(stream);
  const std::int64_t size = stream.ReadU32LE();
  if (!IsPrintableFourCC(id)) return false;
  // INFO ids come first, so they are read in any list and at the top level.
  if (const std::string_view field = InfoField(id); !field.empty()) {
    SetValue(field, ReadAnsiString(stream, static_cast<std::uint32_t>(size)));
  } else if (id == "LIST") {
    ReadList(stream, size, depth);
  } else if (id == "avih") {
    ReadAviHeader(stream, size);
  } else if (id == "strh") {
    ReadStreamHeader(stream, size);
  } else if (OneOf(id, kXmpIds)) {
    HandOver<TXmp>(stream, size, kXmpPriority);
  } else if (id == "EXIF") {
    HandOver<TExif>(stream, size, kExifPriority);
  } else if (id == "VP8X") {
    ReadVP8XChunk(stream, size);
  } else if (id == "VP8 ") {
    ReadVP8Chunk(stream, size);
  } else {
    StreamSkip(stream, size);
  }
  if (size % 2 != 0) StreamSkip(stream, 1);  // the pad byte
  return true;
}

void TRiffMeta::ReadList(TStream& stream, std::int64_t size, int depth) {
  const std::string type = ReadId(stream);
  if (size <= kListTypeSize) return;
  const std::int64_t contentSize = size - kListTypeSize;
  // The media data of a movie, and lists nested too deep, are passed over.
  if (type == "movi" || depth >= kMaxListDepth) {
    StreamSkip(stream, contentSize);
    return;
  }
  // A list that runs past the end of its parent is refused before anything
  // in it is read.
  const std::int64_t start = stream.Position();
  if (stream.Size() - start < contentSize) throw EStreamReadError(kStreamReadErrorText);
  TStreamWindow list(stream, start, contentSize);
  // A tail shorter than a chunk header raises the read error; a header that
  // is no chunk's ends the list, and the walk goes on after it.
  while (!StreamAtEnd(list) && ReadChunk(list, depth + 1)) {
  }
  stream.Seek(start + contentSize);
}

void TRiffMeta::ReadAviHeader(TStream& stream, std::int64_t size) {
  if (size < kAviHeaderSize) {
    StreamSkip(stream, size);
    return;
  }
  StreamSkip(stream, kAviHeaderLead);
  const std::uint32_t width = stream.ReadU32LE();
  const std::uint32_t height = stream.ReadU32LE();
  // Sizes above 2^31 - 1 come out negative, as the signed store takes them.
  SetIntValue("ImageWidth", static_cast<std::int32_t>(width));
  SetIntValue("ImageHeight", static_cast<std::int32_t>(height));
  StreamSkip(stream, size - kAviHeaderSize);
}

void TRiffMeta::ReadStreamHeader(TStream& stream, std::int64_t size) {
  if (size < kStreamHeaderSize) {
    StreamSkip(stream, size);
    return;
  }
  if (ReadId(stream) != "vids") {
    StreamSkip(stream, size - static_cast<std::int64_t>(kIdSize));
    return;
  }
  const std::string handler = ReadAnsiString(stream, kIdSize);
  StreamSkip(stream, kStreamFlagsSize);
  const std::uint32_t scale = stream.ReadU32LE();
  const std::uint32_t rate = stream.ReadU32LE();
  StreamSkip(stream, kStreamStartSize);
  const std::uint32_t length = stream.ReadU32LE();
  StreamSkip(stream, kStreamTailSize);
  StreamSkip(stream, size - kStreamHeaderSize);
  SetValue("Codec", handler);
  // The duration comes from the rounded frame rate.
  const std::int64_t frameRate = RoundedQuotient(rate, scale);
  if (frameRate <= 0) return;
  SetIntValue("FrameRate", static_cast<std::int32_t>(frameRate));
  SetIntValue("Duration", static_cast<std::int32_t>(RoundedQuotient(length, frameRate)));
}

void TRiffMeta::ReadVP8XChunk(TStream& stream, std::int64_t size) {
  if (size < kVP8XSize) {
    StreamSkip(stream, size);
    return;
  }
  StreamSkip(stream, kVP8XFlagsSize);
  const std::uint32_t widthLessOne = ReadU24LE(stream);
  const std::uint32_t heightLessOne = ReadU24LE(stream);
  SetIntValue("ImageWidth", static_cast<std::int32_t>(widthLessOne + 1));
  SetIntValue("ImageHeight", static_cast<std::int32_t>(heightLessOne + 1));
  StreamSkip(stream, size - kVP8XSize);
}

void TRiffMeta::ReadVP8Chunk(TStream& stream, std::int64_t size) {
  if (size < kVP8Size) {
    StreamSkip(stream, size);
    return;
  }
  StreamSkip(stream, kVP8FrameTagSize);
  unsigned char startCode[3];
  stream.ReadBuffer(startCode, sizeof startCode);
  if (std::string_view(reinterpret_cast<const char*>(startCode), 3) !=
      std::string_view(reinterpret_cast<const char*>(kVP8StartCode), 3)) {
    StreamSkip(stream, size - kVP8StartEnd);
    return;
  }
  const std::uint16_t width = stream.ReadU16LE() & kVP8SizeMask;
  const std::uint16_t height = stream.ReadU16LE() & kVP8SizeMask;
  SetIntValue("ImageWidth", width);
  SetIntValue("ImageHeight", height);
  StreamSkip(stream, size - kVP8Size);
}

}  // namespace brix
