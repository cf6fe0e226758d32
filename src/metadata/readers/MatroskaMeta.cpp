// The EBML element walk of Matroska and WebM files; see MatroskaMeta.h.
#include "metadata/readers/MatroskaMeta.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "metadata/FieldText.h"

namespace brix {

namespace {

constexpr std::int64_t kMaxIntegerSize = 8;
constexpr std::uint64_t kNanosPerSecond = 1000000000;
constexpr std::uint64_t kNanosPerMilli = 1000000;
constexpr std::uint64_t kHalfMilli = kNanosPerMilli / 2;
constexpr std::uint64_t kMillisPerSecond = 1000;
constexpr std::uint64_t kSecondsPerDay = 86400;
// 2001-01-01 counted in days from 1970-01-01.
constexpr std::uint64_t kEpoch2001Days = 11323;

// An id (marker bit kept) or a size (marker bit removed): the number of
// leading zero bits of the first byte plus 1 is the length in bytes. False
// when the first byte is 0: it has no marker.
bool ReadVint(TStream& stream, bool keepMarker, std::uint64_t& value) {
  const std::uint8_t first = stream.ReadU8();
  if (first == 0) return false;
  const int length = std::countl_zero(first) + 1;
  value = keepMarker ? first : first & (0xFFu >> length);
  for (int i = 1; i < length; ++i) value = (value << 8) | stream.ReadU8();
  return true;
}

bool ReadElementId(TStream& stream, std::uint64_t& id) { return ReadVint(stream, true, id); }

// Sizes have at most 56 bits, so they always fit a signed 64-bit number.
bool ReadElementSize(TStream& stream, std::int64_t& size) {
  std::uint64_t value = 0;
  if (!ReadVint(stream, false, value)) return false;
  size = static_cast<std::int64_t>(value);
  return true;
}

// Both at once: false when either first byte is 0.
bool ReadElementHeader(TStream& stream, std::uint64_t& id, std::int64_t& size) {
  return ReadElementId(stream, id) && ReadElementSize(stream, size);
}

// Unsigned big-endian; of a longer element only the last 8 bytes count.
// Raises the read error when they are not all there.
std::uint64_t ReadUInt(TStream& stream, std::int64_t size) {
  if (size > kMaxIntegerSize) {
    StreamSkip(stream, size - kMaxIntegerSize);
    size = kMaxIntegerSize;
  }
  unsigned char bytes[kMaxIntegerSize];
  stream.ReadBuffer(bytes, static_cast<std::size_t>(size));
  std::uint64_t value = 0;
  for (std::int64_t i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Big-endian IEEE 754 bytes in the machine's order; Bits is the unsigned
// integer of the number's size.
template <class Float, class Bits>
Float ReadBigEndianFloat(TStream& stream) {
  static_assert(sizeof(Float) == sizeof(Bits));
  unsigned char bytes[sizeof(Bits)];
  stream.ReadBuffer(bytes, sizeof bytes);
  Bits bits = 0;
  for (const unsigned char b : bytes) bits = (bits << 8) | b;
  Float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double ReadFloat(TStream& stream, std::int64_t size) {
  if (size == 4) return ReadBigEndianFloat<float, std::uint32_t>(stream);
  if (size == 8) return ReadBigEndianFloat<double, std::uint64_t>(stream);
  throw Exception("Invalid ElementSize: " + std::to_string(size));
}

// UTF-8 text of the element, or of the bytes that remain when it runs past
// the end; at most kMaxTextBytes are kept and the rest of the element is
// passed over, so a size up to the end of a large file allocates little.
std::string ReadText(TStream& stream, std::int64_t size) {
  const std::int64_t remaining = stream.Remaining();
  const std::int64_t present = size < remaining ? size : remaining;
  const auto kept = static_cast<std::int64_t>(kMaxTextBytes);
  std::string text = stream.ReadBytes(static_cast<std::uint64_t>(present < kept ? present : kept));
  if (present > kept) StreamSkip(stream, present - kept);
  return text;
}

// The low 32 bits as a signed number.
std::int32_t ToInt32(std::uint64_t value) { return static_cast<std::int32_t>(value); }

// Year, month and day of a day count from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(std::uint64_t days, std::uint64_t& year, unsigned& month, unsigned& day) {
  const std::uint64_t z = days + 719468;  // days from 0000-03-01
  const std::uint64_t era = z / 146097;
  const std::uint64_t dayOfEra = z - era * 146097;
  const std::uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
  day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string MatroskaTrackTypeName(std::uint64_t value) {
  switch (value) {
    case 1: return "Video";
    case 2: return "Audio";
    case 3: return "Complex";
    case 16: return "Logo";
    case 17: return "Subtitle";
    case 18: return "Buttons";
    case 32: return "Control";
    case 33: return "Metadata";
    default: return std::to_string(value);
  }
}

std::string MatroskaDisplayUnitName(std::uint64_t value) {
  switch (value) {
    case 0: return "Pixels";
    case 1: return "Centimeters";
    case 2: return "Inches";
    case 3: return "Display aspect ratio";
    case 4: return "Unknown";
    default: return std::to_string(value);
  }
}

std::string MatroskaDateText(std::uint64_t nanoseconds) {
  std::uint64_t seconds = nanoseconds / kNanosPerSecond;
  const std::uint64_t rest = nanoseconds % kNanosPerSecond;
  std::uint64_t millis = rest / kNanosPerMilli;
  const std::uint64_t fraction = rest % kNanosPerMilli;
  if (fraction > kHalfMilli || (fraction == kHalfMilli && millis % 2 == 1)) ++millis;
  if (millis == kMillisPerSecond) ++seconds;
  const std::uint64_t timeOfDay = seconds % kSecondsPerDay;
  std::uint64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(kEpoch2001Days + seconds / kSecondsPerDay, year, month, day);
  char text[48];
  std::snprintf(text, sizeof text, "%04llu-%02u-%02u %02u:%02u:%02u", static_cast<unsigned long long>(year),
                month, day, static_cast<unsigned>(timeOfDay / 3600),
                static_cast<unsigned>(timeOfDay / 60 % 60), static_cast<unsigned>(timeOfDay % 60));
  return text;
}

std::string TMatroskaMeta::FormatTagName(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!key.empty() && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');
  return key;
}

void TMatroskaMeta::LoadFromStream(TStream& stream) {
  TMetaData::LoadFromStream(stream);
  ReadElements(stream);
}

void TMatroskaMeta::ReadElements(TStream& stream) {
  // Every pass reads an id and a size, so the walk always moves forward.
  while (!StreamAtEnd(stream)) {
    std::uint64_t id = 0;
    std::int64_t size = 0;
    if (!ReadElementHeader(stream, id, size)) return;
    switch (id) {
      case kEbmlHeaderId:
      case kSegmentId:
      case kTracksId:
      case kTrackEntryId:
      case kVideoId:
      case kTagsId:
      case kTagId: break;  // entered: the children come next
      case kDocTypeId: SetValue("DocType", ReadText(stream, size)); break;
      case kTrackTypeId: SetValue("TrackType", MatroskaTrackTypeName(ReadUInt(stream, size))); break;
      case kLanguageId: SetValue("Language", ReadText(stream, size)); break;
      case kPixelWidthId: SetIntValue("ImageWidth", ToInt32(ReadUInt(stream, size))); break;
      case kPixelHeightId: SetIntValue("ImageHeight", ToInt32(ReadUInt(stream, size))); break;
      case kDisplayWidthId: SetIntValue("DisplayWidth", ToInt32(ReadUInt(stream, size))); break;
      case kDisplayHeightId: SetIntValue("DisplayHeight", ToInt32(ReadUInt(stream, size))); break;
      case kDisplayUnitId: SetValue("DisplayUnit", MatroskaDisplayUnitName(ReadUInt(stream, size))); break;
      case kInfoId:
        if (!ReadInfo(stream, size)) return;
        break;
      case kSimpleTagId:
        if (!ReadSimpleTag(stream, size)) return;
        break;
      case kClusterId: stream.Seek(stream.Size()); return;
      default: StreamSkip(stream, size); break;
    }
  }
}

bool TMatroskaMeta::ReadInfo(TStream& stream, std::int64_t size) {
  const std::int64_t start = stream.Position();
  std::uint64_t timecodeScale = kDefaultTimecodeScale;
  double duration = 0;
  bool goesOn = true;
  while (!StreamAtEnd(stream) && stream.Position() - start < size) {
    std::uint64_t id = 0;
    std::int64_t childSize = 0;
    if (!ReadElementHeader(stream, id, childSize)) {
      goesOn = false;
      break;
    }
    switch (id) {
      case kDateUtcId: SetValue("DateUTC", MatroskaDateText(ReadUInt(stream, childSize))); break;
      case kTitleId: SetValue("Title", ReadText(stream, childSize)); break;
      case kMuxingAppId: SetValue("MuxingApp", ReadText(stream, childSize)); break;
      case kWritingAppId: SetValue("WritingApp", ReadText(stream, childSize)); break;
      case kTimecodeScaleId: timecodeScale = ReadUInt(stream, childSize); break;
      case kDurationId: duration = ReadFloat(stream, childSize); break;
      default: StreamSkip(stream, childSize); break;
    }
  }
  // Ticks of timecodeScale nanoseconds in whole seconds; a product that is
  // not finite or does not fit 32 bits stores nothing (NaN is not above 0).
  const double exact = duration * static_cast<double>(timecodeScale) / static_cast<double>(kNanosPerSecond);
  std::int32_t seconds = 0;
  if (duration > 0 && DoubleToInt32(exact, seconds)) SetIntValue("Duration", seconds);
  return goesOn;
}

bool TMatroskaMeta::ReadSimpleTag(TStream& stream, std::int64_t size) {
  const std::int64_t start = stream.Position();
  std::string name;
  std::string value;
  bool goesOn = true;
  while (!StreamAtEnd(stream) && stream.Position() - start < size) {
    std::uint64_t id = 0;
    std::int64_t childSize = 0;
    if (!ReadElementHeader(stream, id, childSize)) {
      goesOn = false;
      break;
    }
    if (id == kTagNameId)
      name = ReadText(stream, childSize);
    else if (id == kTagStringId)
      value = ReadText(stream, childSize);
    else
      StreamSkip(stream, childSize);  // nested simple tags too
  }
  if (!name.empty()) SetValue(FormatTagName(name), value);
  return goesOn;
}

}  // namespace brix
