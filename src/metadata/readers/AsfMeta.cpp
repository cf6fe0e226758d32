// The ASF header object walk; see AsfMeta.h.
#include "metadata/readers/AsfMeta.h"

#include <cstdio>
#include <string>

#include "common/StrUtils.h"
#include "metadata/FieldText.h"

namespace brix {

namespace {

// GUID and 64-bit size.
constexpr std::uint64_t kObjectHeaderSize = 24;
// The header object's own fields: GUID, size, object count and two reserved
// bytes.
constexpr std::uint64_t kHeaderObjectFields = 30;
constexpr std::int64_t kHeaderCountAndReserved = 6;
// File properties: file id GUID and file size before the creation date; the
// data packet count between it and the play duration; send duration, preroll,
// flags, packet sizes and bit rate after it.
constexpr std::int64_t kFileIdAndSize = 24;
constexpr std::int64_t kPacketCount = 8;
constexpr std::int64_t kFilePropertiesTail = 32;
// Stream properties: error-correction type GUID and time offset after the
// stream type; flags and reserved bytes after the two lengths.
constexpr std::int64_t kCorrectionTypeAndOffset = 24;
constexpr std::int64_t kStreamFlagsAndReserved = 6;
constexpr std::int64_t kVideoSizeFields = 8;

constexpr std::uint64_t kUnitsPerSecond = 10'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

enum TDescriptorType : std::uint16_t {
  kUnicode = 0,
  kByteArray = 1,
  kBool = 2,
  kDword = 3,
  kQword = 4,
  kWord = 5
};

bool ReadGuid(TStream& stream, TAsfGuid& guid) {
  return stream.Read(guid.data(), guid.size()) == guid.size();
}

TAsfGuid ReadGuidOrThrow(TStream& stream) {
  TAsfGuid guid;
  stream.ReadBuffer(guid.data(), guid.size());
  return guid;
}

// n / 10^7 rounded to the nearest whole number, halves to even.
std::uint64_t RoundedSeconds(std::uint64_t units) {
  std::uint64_t seconds = units / kUnitsPerSecond;
  const std::uint64_t rest = units % kUnitsPerSecond;
  constexpr std::uint64_t half = kUnitsPerSecond / 2;
  if (rest > half || (rest == half && seconds % 2 != 0)) ++seconds;
  return seconds;
}

// The proleptic Gregorian day count from 1970-01-01 of a date, and back.
constexpr std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct TCivilDate {
  std::int64_t Year, Month, Day;
};

constexpr TCivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr std::int64_t kEpochDays = DaysFromCivil(1601, 1, 1);
// The first second that no longer has a four-digit year.
constexpr std::uint64_t kSecondsTo10000 = (DaysFromCivil(10000, 1, 1) - kEpochDays) * kSecondsPerDay;

// "yyyy-mm-dd hh:nn:ss" of a time in 100-nanosecond units since
// 1601-01-01 00:00:00, rounded to the second (halves to even); "" past
// 9999-12-31 23:59:59.
std::string FileTimeText(std::uint64_t units) {
  const std::uint64_t seconds = RoundedSeconds(units);
  if (seconds >= kSecondsTo10000) return "";
  // Below 10^12: every sum and product from here on fits 64 bits.
  const auto s = static_cast<std::int64_t>(seconds);
  const TCivilDate date = CivilFromDays(kEpochDays + s / kSecondsPerDay);
  const std::int64_t time = s % kSecondsPerDay;
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(date.Year),
                static_cast<int>(date.Month), static_cast<int>(date.Day), static_cast<int>(time / 3600),
                static_cast<int>(time / 60 % 60), static_cast<int>(time % 60));
  return text;
}

}  // namespace

void TAsfMeta::LoadFromStream(TStream& stream) {
  if (!CheckSignature(stream)) return;
  const std::uint64_t size = stream.ReadU64LE();
  StreamSkip(stream, kHeaderCountAndReserved);
  // The header object's content, read in place. A size below its own fields
  // or past the end of the file is refused, as a copy of it would be.
  const std::int64_t start = stream.Position();
  const auto remaining = static_cast<std::uint64_t>(stream.Size() - start < 0 ? 0 : stream.Size() - start);
  if (size < kHeaderObjectFields || size - kHeaderObjectFields > remaining)
    throw EStreamReadError(kStreamReadErrorText);
  TStreamWindow header(stream, start, static_cast<std::int64_t>(size - kHeaderObjectFields));
  // Every pass reads at least an object header; an object that would not
  // move the walk forward ends it.
  do {
    const TAsfGuid guid = ReadGuidOrThrow(header);
    const std::uint64_t objectSize = header.ReadU64LE();
    if (guid == kFilePropertiesObject) {
      ReadFileProperties(header);
    } else if (guid == kExtendedContentDescriptionObject) {
      ReadExtendedContentDescription(header);
    } else if (guid == kStreamPropertiesObject) {
      ReadStreamProperties(header);
    } else if (objectSize < kObjectHeaderSize) {
      return;
    } else if (objectSize - kObjectHeaderSize > static_cast<std::uint64_t>(header.Remaining())) {
      return;  // runs past the end of the header object
    } else {
      StreamSkip(header, static_cast<std::int64_t>(objectSize - kObjectHeaderSize));
    }
  } while (!StreamAtEnd(header));
}

bool TAsfMeta::CheckSignature(TStream& stream) {
  TAsfGuid guid;
  return ReadGuid(stream, guid) && guid == kHeaderObject;
}

void TAsfMeta::ReadFileProperties(TStream& stream) {
  StreamSkip(stream, kFileIdAndSize);
  const std::uint64_t created = stream.ReadU64LE();
  StreamSkip(stream, kPacketCount);
  const std::uint64_t duration = stream.ReadU64LE();
  StreamSkip(stream, kFilePropertiesTail);
  // The preroll is not subtracted.
  SetValue("Duration", std::to_string(RoundedSeconds(duration)));
  // A date past the year 9999 stores nothing.
  SetValue("CreationDate", FileTimeText(created));
}

void TAsfMeta::ReadExtendedContentDescription(TStream& stream) {
  const std::uint16_t count = stream.ReadU16LE();
  // Every descriptor reads at least its three 16-bit fields, or raises.
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint16_t nameLength = stream.ReadU16LE();
    std::string name = TrimText(ReadUTF16LEString(stream, nameLength));
    const std::uint16_t type = stream.ReadU16LE();
    const std::uint16_t valueLength = stream.ReadU16LE();
    std::string value;
    switch (type) {
      case kUnicode: value = TrimText(ReadUTF16LEString(stream, valueLength)); break;
      case kBool:  // a BOOL takes 32 bits here
      case kDword: value = std::to_string(stream.ReadU32LE()); break;
      case kQword: value = std::to_string(stream.ReadU64LE()); break;
      case kWord: value = std::to_string(stream.ReadU16LE()); break;
      case kByteArray:
      default: StreamSkip(stream, valueLength); break;
    }
    if (StartsWith(name, "WM/")) name.erase(0, 3);
    SetValue(name, value);
  }
}

void TAsfMeta::ReadStreamProperties(TStream& stream) {
  const TAsfGuid type = ReadGuidOrThrow(stream);
  StreamSkip(stream, kCorrectionTypeAndOffset);
  const std::int64_t typeDataLength = stream.ReadU32LE();
  const std::int64_t correctionDataLength = stream.ReadU32LE();
  StreamSkip(stream, kStreamFlagsAndReserved);
  if (type == kVideoMedia) {
    const std::uint32_t width = stream.ReadU32LE();
    const std::uint32_t height = stream.ReadU32LE();
    // Type-specific data shorter than the size fields moves nothing back.
    if (typeDataLength > kVideoSizeFields) StreamSkip(stream, typeDataLength - kVideoSizeFields);
    SetValue("HasVideo", "1");
    // Sizes above 2^31 - 1 come out negative, as the signed store takes them.
    SetIntValue("ImageWidth", static_cast<std::int32_t>(width));
    SetIntValue("ImageHeight", static_cast<std::int32_t>(height));
  } else {
    StreamSkip(stream, typeDataLength);
    if (type == kAudioMedia) SetValue("HasAudio", "1");
  }
  StreamSkip(stream, correctionDataLength);
}

}  // namespace brix
