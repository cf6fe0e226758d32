// The EXIF/TIFF walker; see Exif.h. Directories are walked depth first from
// IFD0; a per-load set of directory positions, a depth cap and a cap on the
// directories per load keep a hostile block from looping or spreading.
#include "metadata/Exif.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "common/StrUtils.h"
#include "metadata/ExifTagNames.h"
#include "metadata/FieldText.h"
#include "metadata/Iptc.h"
#include "metadata/Xmp.h"

namespace brix {

namespace {

enum : std::uint16_t {
  kTypeByte = 1,
  kTypeAscii = 2,
  kTypeShort = 3,
  kTypeLong = 4,
  kTypeRational = 5,
  kTypeUndefined = 7,
  kTypeSLong = 9,
  kTypeSRational = 10,
  kTypeUtf8 = 129,
};

enum : std::uint16_t {
  kTagXmp = 700,
  kTagIptc = 0x83BB,
  kTagExifIfd = 0x8769,
  kTagGpsIfd = 0x8825,
  kTagMakerNote = 0x927C,
};

enum : std::uint16_t { kGpsLatitude = 2, kGpsLongitude = 4, kGpsTimeStamp = 7 };

constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint16_t kMaxEntries = 254;
// Maker name (5 letters), a zero byte and 4 version bytes before the maker
// note's own TIFF header.
constexpr std::int64_t kNikonPreambleSize = 10;
constexpr std::int32_t kXmpPriority = 2;
constexpr std::int32_t kIptcPriority = 5;
constexpr std::int32_t kMakerNotePriority = 6;

bool IsPointerTag(std::uint16_t tag) {
  return tag == kTagXmp || tag == kTagIptc || tag == kTagExifIfd || tag == kTagGpsIfd || tag == kTagMakerNote;
}

// Bytes per element of the IPTC block's entry type.
std::int64_t ElementSize(std::uint16_t type) {
  switch (type) {
    case kTypeLong: return 4;
    case kTypeShort: return 2;
    default: return 1;
  }
}

bool IsUsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) <= 127; });
}

std::string UsAscii(std::string bytes) {
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) > 127) c = '?';
  return bytes;
}

// Appends a directory's reference ("N", "E") to the coordinate it stored.
void AppendReference(TMetaDataDictionary& values, const std::string& key, const std::string& refKey,
                     bool storedBefore) {
  if (storedBefore) return;
  const TFoundValue value = values.Find(key);
  const TFoundValue ref = values.Find(refKey);
  if (value && ref) values.Replace(key, std::string(*value) + " " + std::string(*ref));
}

}  // namespace

std::optional<std::string> FormatQuotient(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return "0";
  // A whole number below 1E15 is its digits, as the general form writes it
  // (most resolutions are 72/1 or 300/1).
  if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
    std::array<char, 24> digits{};
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::int64_t>(value));
    return std::string(digits.data(), result.ptr);
  }
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
  std::string text(buffer.data(), result.ptr);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  // "1e+20" -> "1E20", "1.5e-07" -> "1.5E-7".
  std::string exponent = text.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  const std::size_t digit = exponent.find_first_not_of('0');
  exponent = digit == std::string::npos ? "0" : exponent.substr(digit);
  return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
}

// ---- TExif ----

void TExif::LoadFromStream(TStream& stream) {
  const TLoad load(*this);
  if (!ReadHeader(stream, true)) return;
  ReadIFD(stream, TableKind, 0);
  const std::uint32_t next = ReadDWord(stream);
  if (next == 0) return;
  if (const auto at = Target(stream, next)) {
    stream.Seek(*at);
    ReadIFD(stream, TableKind, 0);
  }
}

bool TExif::ReadHeader(TStream& stream, bool setBase) {
  const std::int64_t start = stream.Position();
  if (setBase) HeaderBase = start;
  const std::uint16_t order = stream.ReadU16LE();
  if (order == 0x4949) {
    BigEndian = false;
  } else if (order == 0x4D4D) {
    BigEndian = true;
  } else {
    return false;
  }
  const std::uint16_t magic = ReadWord(stream);
  const std::uint32_t offset = ReadDWord(stream);
  // An AcceptedMagic of 0 means none besides 42.
  const bool magicOk = magic == kTiffMagic || (AcceptedMagic != 0 && magic == AcceptedMagic);
  if (!magicOk || offset < 8) return false;
  stream.Seek(OffsetAdd(start, offset));
  return true;
}

std::optional<std::int64_t> TExif::Target(const TStream& stream, std::uint32_t offset) const {
  const std::int64_t at = OffsetAdd(HeaderBase, offset);
  if (at < 0 || at >= stream.Size()) return std::nullopt;
  return at;
}

void TExif::ReadIFD(TStream& stream, std::uint8_t tableKind, int depth) {
  if (visited_ == nullptr || depth > kMaxIfdDepth || visited_->Count >= kMaxIfdsPerLoad) return;
  const auto visitedEnd = visited_->Positions.begin() + static_cast<std::ptrdiff_t>(visited_->Count);
  if (std::find(visited_->Positions.begin(), visitedEnd, stream.Position()) != visitedEnd) return;
  visited_->Positions[visited_->Count++] = stream.Position();

  const bool gps = tableKind == kTagTableGps;
  const bool hadLatitude = Values.Find("gpslatitude") != nullptr;
  const bool hadLongitude = Values.Find("gpslongitude") != nullptr;

  const std::uint16_t count = ReadWord(stream);
  if (count >= 1 && count <= kMaxEntries) {
    for (std::uint16_t i = 0; i < count; ++i) ReadEntry(stream, tableKind, depth);
  }

  if (gps) {
    // Only a coordinate stored by this directory gets its reference, so a
    // second GPS directory or a second block never appends it twice.
    AppendReference(Values, "gpslatitude", "gpslatituderef", hadLatitude);
    AppendReference(Values, "gpslongitude", "gpslongituderef", hadLongitude);
  }
}

double TExif::ReadQuotient(TStream& stream, std::uint32_t offset, bool isSigned, int index) const {
  stream.Seek(OffsetAdd(OffsetAdd(HeaderBase, offset), std::int64_t{8} * index));
  const std::uint32_t numerator = ReadDWord(stream);
  const std::uint32_t denominator = ReadDWord(stream);
  // Always in double: integer division would trap on 0 and on INT32_MIN / -1.
  if (isSigned) {
    return static_cast<double>(static_cast<std::int32_t>(numerator)) /
           static_cast<double>(static_cast<std::int32_t>(denominator));
  }
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

void TExif::ReadEntry(TStream& stream, std::uint8_t tableKind, int depth) {
  const std::uint16_t tag = ReadWord(stream);
  std::uint16_t type = ReadWord(stream);
  const std::uint32_t count = ReadDWord(stream);
  const std::int64_t fieldEnd = OffsetAdd(stream.Position(), 4);
  if (tag == kTagXmp && type == kTypeByte) type = kTypeLong;

  const std::string_view name = TagName(tag, tableKind);
  const bool mainTable = tableKind == kTagTableMain;
  const bool pointer = mainTable && IsPointerTag(tag);

  std::string text;
  // A text read in place (bytes the stream holds already), when not in text.
  std::optional<std::string_view> held;
  // Entries of types that carry no number (rationals, signed, UTF-8,
  // unknown) follow no pointer and select no value text.
  std::optional<std::uint32_t> number;

  switch (type) {
    case kTypeByte: {
      const std::uint8_t v = stream.ReadU8();
      number = v;
      text = std::to_string(v);
      break;
    }
    case kTypeShort: {
      const std::uint16_t v = ReadWord(stream);
      number = v;
      text = std::to_string(v);
      break;
    }
    case kTypeLong: {
      const std::uint32_t v = ReadDWord(stream);
      number = v;
      text = std::to_string(v);
      break;
    }
    case kTypeSLong: text = std::to_string(static_cast<std::int32_t>(ReadDWord(stream))); break;
    case kTypeAscii:
    case kTypeUndefined:
    case kTypeUtf8: {
      const bool ascii = type != kTypeUtf8;
      if (count <= 4) {
        std::array<char, 4> field{};
        stream.ReadBuffer(field.data(), field.size());
        if (ascii) number = static_cast<std::uint8_t>(field[0]);
        text.assign(field.data(), count);
      } else {
        const std::uint32_t offset = ReadDWord(stream);
        if (ascii) number = offset;
        // The maker note's bytes are no text; a nameless entry stores none.
        if (tag != kTagMakerNote && !name.empty()) {
          stream.Seek(OffsetAdd(HeaderBase, offset));
          const std::uint64_t want = std::min<std::uint64_t>(count, kMaxTextBytes);
          const std::uint64_t inStream =
              std::min<std::uint64_t>(want, static_cast<std::uint64_t>(stream.Remaining()));
          // A text in memory already is kept where it is, unless it needs
          // changing; a long one is read as ReadBytes reads it.
          const char* bytes = want <= TStream::kCheckedReadSize ? stream.HeldBytes(inStream) : nullptr;
          if (bytes != nullptr && (!ascii || IsUsAscii({bytes, inStream})))
            held = std::string_view(bytes, inStream);
          else
            text = stream.ReadBytes(want);
        }
      }
      if (ascii && !held) text = UsAscii(std::move(text));
      break;
    }
    case kTypeRational:
    case kTypeSRational: {
      const std::uint32_t offset = ReadDWord(stream);
      const bool isSigned = type == kTypeSRational;
      const bool triple = !isSigned && tableKind == kTagTableGps && count == 3 &&
                          (tag == kGpsLatitude || tag == kGpsLongitude || tag == kGpsTimeStamp);
      const int parts = triple ? 3 : 1;
      std::array<std::string, 3> quotients;
      bool finite = true;
      for (int i = 0; i < parts; ++i) {
        const auto q = FormatQuotient(ReadQuotient(stream, offset, isSigned, i));
        if (!q)
          finite = false;
        else
          quotients[static_cast<std::size_t>(i)] = *q;
      }
      if (!finite) break;
      if (!triple) {
        text = quotients[0];
      } else if (tag == kGpsTimeStamp) {
        text = quotients[0] + ":" + quotients[1] + ":" + quotients[2];
      } else {
        text = quotients[0] + " deg " + quotients[1] + "' " + quotients[2] + "\"";
      }
      break;
    }
    default: break;
  }
  stream.Seek(fieldEnd);

  if (pointer) {
    if (number) FollowPointer(stream, tag, type, count, *number, depth);
    return;
  }
  if (mainTable && HasValueTexts(tag)) {
    held = number ? ValueText(tag, *number) : std::string_view();
  }
  if (!name.empty()) SetValue(name, held ? *held : std::string_view(text));
}

void TExif::FollowPointer(TStream& stream, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                          std::uint32_t offset, int depth) {
  const auto at = Target(stream, offset);
  if (!at) return;
  const std::int64_t back = stream.Position();
  stream.Seek(*at);
  switch (tag) {
    case kTagXmp: HandOver<TXmp>(stream, count, kXmpPriority); break;
    case kTagIptc: {
      // Writers store the block as LONGs (count = bytes / 4): the block is
      // count elements, cut at the end of the data.
      const std::int64_t length = std::min<std::int64_t>(count * ElementSize(type), stream.Size() - *at);
      HandOver<TIptc>(stream, length, kIptcPriority);
      break;
    }
    case kTagExifIfd: ReadIFD(stream, kTagTableMain, depth + 1); break;
    case kTagGpsIfd: ReadIFD(stream, kTagTableGps, depth + 1); break;
    case kTagMakerNote: ReadMakerNote(stream); break;
    default: break;
  }
  stream.Seek(back);
}

void TExif::ReadMakerNote(TStream& stream) {
  if (!StartsWith(LowerCaseASCII(GetValue("make")), "nikon")) return;
  StreamSkip(stream, kNikonPreambleSize);
  TMakerNote& note = Children.GetOrAdd<TMakerNote>(kMakerNotePriority);
  note.TableKind = kTagTableNikon;
  note.HeaderBase = stream.Position();
  note.LoadFromStream(stream);
}

// ---- TMakerNote ----

void TMakerNote::LoadFromStream(TStream& stream) {
  const TLoad load(*this);
  if (!ReadHeader(stream, false)) return;
  ReadIFD(stream, kTagTableNikon, 0);
}

}  // namespace brix
