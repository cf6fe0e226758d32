// The QuickTime box walk, the movie and track headers, the user-data texts,
// the "keys"/"ilst" metadata and the ISO 6709 location split; see
// QtffMeta.h. The HEIF item boxes are in HeifItems.cpp.
//
// The walk has no recursion: the top level (with the children of "moov")
// reaches "udta", "trak" and "meta"; "meta" reaches the HEIF boxes; none of
// them reaches "meta" again except "udta" from the top level. Every loop
// moves forward by at least one byte or stops.
#include "metadata/readers/QtffMeta.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/Regex.h"
#include "common/StrUtils.h"
#include "common/Unicode.h"
#include "metadata/FieldText.h"
#include "metadata/Xmp.h"

namespace brix {

std::optional<std::string_view> QtffAtomName(std::string_view atom) {
  for (const TQtffAtomName& row : kQtffAtomNames)
    if (row.Atom == atom) return row.Name;
  return std::nullopt;
}

namespace {

constexpr std::int64_t kBoxHeaderSize = 8;
constexpr std::uint64_t kLargeBoxHeaderSize = 16;
constexpr std::uint32_t kTypeSize = 4;
// Version and flags, then creation and modification time, time scale and
// duration (32 bits each).
constexpr std::int64_t kMovieHeaderFields = 20;
// The version-0 track header; the 16.16 width and height are its last
// eight bytes.
constexpr std::int64_t kTrackHeaderSize = 84;
constexpr std::int64_t kTrackHeaderLead = 76;
// Type indicator and locale of a "data" atom, after its header.
constexpr std::int64_t kDataAtomHeaderSize = 16;
constexpr std::string_view kQuickTimeKeyPrefix = "com.apple.quicktime.";
constexpr std::string_view kLocationKey = "LocationISO6709";
// Days from 1904-01-01 (the QuickTime epoch) to 1970-01-01.
constexpr std::int64_t kQuickTimeEpochDays = 24107;
constexpr std::int64_t kSecondsPerDay = 86400;

std::string ReadType(TStream& stream) {
  std::string type(kTypeSize, '\0');
  stream.ReadBuffer(type.data(), kTypeSize);
  return type;
}

// Seconds since 1904-01-01 00:00:00 as "yyyy-mm-dd hh:nn:ss", by whole days
// and seconds of the day (civil-from-days), so no fraction ever rounds.
std::string FormatEpochDate(std::uint32_t seconds) {
  const std::int64_t z = static_cast<std::int64_t>(seconds / kSecondsPerDay) - kQuickTimeEpochDays + 719468;
  const std::int64_t daySeconds = seconds % kSecondsPerDay;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day), static_cast<int>(daySeconds / 3600),
                static_cast<int>(daySeconds / 60 % 60), static_cast<int>(daySeconds % 60));
  return text;
}

// duration / scale in whole seconds, halves to even.
std::uint64_t RoundedSeconds(std::uint32_t duration, std::uint32_t scale) {
  std::uint64_t quotient = duration / scale;
  const std::uint64_t twiceRest = std::uint64_t{duration % scale} * 2;
  if (twiceRest > scale || (twiceRest == scale && quotient % 2 == 1)) ++quotient;
  return quotient;
}

// A whole text as an unsigned decimal; 0 when it is not one.
std::uint64_t UnsignedOrZero(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// A whole text as a decimal number with "."; nullopt when it is not one.
std::optional<double> Decimal(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Bytes from the position to end (0 when the position is past it).
std::int64_t LeftBefore(const TStream& stream, std::int64_t end) {
  const std::int64_t left = end - stream.Position();
  return left > 0 ? left : 0;
}

std::uint32_t ClampToU32(std::int64_t value) {
  return value > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(value);
}

std::string FormatKeyName(std::string_view key) {
  if (key.substr(0, kQuickTimeKeyPrefix.size()) == kQuickTimeKeyPrefix)
    key.remove_prefix(kQuickTimeKeyPrefix.size());
  std::string name;
  bool upper = true;
  for (const char c : key) {
    if (c == '.') {
      upper = true;
      continue;
    }
    name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return name;
}

TRegex& Iso6709Expression() {
  static TRegex expression("^([+\\-])([\\d\\.]+)([+\\-])([\\d\\.]+)([+\\-])?([\\d\\.]+)?/?");
  return expression;
}

}  // namespace

// --- ISO 6709 --------------------------------------------------------------

std::string FormatISO6709Coordinate(char sign, std::string_view number, bool isLatitude) {
  const char* letter = isLatitude ? (sign == '+' ? "N" : "S") : (sign == '+' ? "E" : "W");
  const std::size_t dot = number.find('.');
  if (dot == std::string_view::npos) return "";
  // The 1-based position of the "." for degrees with decimals; minutes and
  // seconds each put it two places further on.
  const std::size_t degreesDot = isLatitude ? 3 : 4;
  const std::size_t p = dot + 1;
  double degrees = 0;
  double minutes = 0;
  double seconds = 0;
  if (p == degreesDot) {
    const std::optional<double> v = Decimal(number);
    if (!v) return "";
    degrees = std::floor(*v);
    const double m = (*v - degrees) * 60;
    minutes = std::floor(m);
    seconds = (m - minutes) * 60;
  } else if (p == degreesDot + 2) {
    const std::optional<double> d = Decimal(number.substr(0, p - 3));
    const std::optional<double> m = Decimal(number.substr(p - 3));
    if (!d || !m) return "";
    degrees = std::floor(*d);
    minutes = std::floor(*m);
    seconds = (*m - minutes) * 60;
  } else if (p == degreesDot + 4) {
    const std::optional<double> d = Decimal(number.substr(0, p - 5));
    const std::optional<double> m = Decimal(number.substr(p - 5, 2));
    const std::optional<double> s = Decimal(number.substr(p - 3));
    if (!d || !m || !s) return "";
    degrees = std::floor(*d);
    minutes = std::floor(*m);
    seconds = *s;
  } else {
    return "";
  }
  // Always "." in the seconds, whatever the locale.
  char secondsText[64];
  const auto result =
      std::to_chars(secondsText, secondsText + sizeof secondsText - 1, seconds, std::chars_format::fixed, 2);
  if (result.ec != std::errc()) return "";
  *result.ptr = '\0';
  // Fewer than four digits precede the "." in every form: both fit an int.
  return std::to_string(static_cast<int>(degrees)) + " deg " + std::to_string(static_cast<int>(minutes)) +
         "' " + secondsText + "\" " + letter;
}

std::optional<TIso6709Location> ParseISO6709(const std::string& text) {
  TRegex& expression = Iso6709Expression();
  if (!expression.Exec(text)) return std::nullopt;
  TIso6709Location location;
  location.Latitude = FormatISO6709Coordinate(expression.Match(1)[0], expression.Match(2), true);
  location.Longitude = FormatISO6709Coordinate(expression.Match(3)[0], expression.Match(4), false);
  const std::string altitude = expression.Match(6);
  const std::size_t digits = altitude.find_first_not_of('0');
  if (digits != std::string::npos) {
    if (expression.Match(5) == "-") location.Altitude.push_back('-');
    location.Altitude.append(altitude, digits, std::string::npos);
  }
  return location;
}

// --- The reader ------------------------------------------------------------

void TQtffMeta::LoadFromStream(TStream& stream) {
  TMetaData::LoadFromStream(stream);
  itemBytes_ = 0;
  if (!CheckFileType(stream)) return;
  while (stream.Size() - stream.Position() >= kBoxHeaderSize) {
    if (!ReadBox(stream)) break;
  }
}

void TQtffMeta::LoadBox(TStream& stream, std::int64_t length) {
  const std::int64_t start = stream.Position();
  if (length < 0 || stream.Size() - start < length) throw EStreamReadError(kStreamReadErrorText);
  TStreamWindow window(stream, start, length);
  LoadFromStream(window);
  stream.Seek(start + length);
}

void TQtffMeta::SetValue(std::string_view key, std::string_view value) {
  if (key == kLocationKey) StoreISO6709Location(std::string(value));
  TMetaData::SetValue(key, value);
}

bool TQtffMeta::CheckFileType(TStream& stream) {
  const std::uint32_t size = stream.ReadU32BE();
  const std::string type = ReadType(stream);
  if (type == "moov") return true;
  if (type != "ftyp") return false;
  Values.AddValue("HeaderFileType", TrimText(ReadAnsiString(stream, kTypeSize)));
  // Minor version and compatible brands.
  StreamSkip(stream, std::int64_t{size} - 12);
  return true;
}

bool TQtffMeta::ReadBox(TStream& stream) {
  const std::uint32_t size = stream.ReadU32BE();
  const std::string type = ReadType(stream);
  // A type with a zero byte is no box: the zero bytes of a file preallocated,
  // or filled up after its download broke off, end the walk.
  if (type.find('\0') != std::string::npos) return false;
  // A size of 0 is read as no box at all: the next header follows.
  if (size == 0) return true;
  std::int64_t n = 0;
  if (size == 1) {
    const std::uint64_t large = stream.ReadU64BE();
    // Smaller than its own header (0 included): the walk ends.
    if (large < kLargeBoxHeaderSize) return false;
    const std::uint64_t content = large - kLargeBoxHeaderSize;
    // Compared unsigned; more than remains runs past the end.
    const auto remaining = static_cast<std::uint64_t>(stream.Size() - stream.Position());
    n = content > remaining ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(content);
  } else if (size < kBoxHeaderSize) {
    return false;
  } else {
    n = std::int64_t{size} - kBoxHeaderSize;
  }
  if (type == "mvhd") {
    ReadMovieHeader(stream, n);
  } else if (type == "udta") {
    ReadUserData(stream, n);
  } else if (type == "trak") {
    ReadTrack(stream, n);
  } else if (type == "meta") {
    ReadMeta(stream, n);
  } else if (type == "XMP_") {
    ReadXmpBox(stream, n);
  } else if (type != "moov") {
    // The children of "moov" follow as boxes of the walk.
    stream.Seek(OffsetAdd(stream.Position(), n));
  }
  return true;
}

void TQtffMeta::ReadMovieHeader(TStream& stream, std::int64_t n) {
  const std::int64_t start = stream.Position();
  // The version is not examined: every header is read in the version-0
  // layout with 32-bit times.
  StreamSkip(stream, 4);
  const std::uint32_t creation = stream.ReadU32BE();
  const std::uint32_t modification = stream.ReadU32BE();
  const std::uint32_t scale = stream.ReadU32BE();
  const std::uint32_t duration = stream.ReadU32BE();
  stream.Seek(OffsetAdd(start, n));
  static_assert(kMovieHeaderFields == 20);
  if (scale > 0 && duration > 0) SetValue("Duration", std::to_string(RoundedSeconds(duration, scale)));
  if (creation > 0) SetValue("CreationTime", FormatEpochDate(creation));
  if (modification > 0) SetValue("ModifyTime", FormatEpochDate(modification));
}

void TQtffMeta::ReadUserData(TStream& stream, std::int64_t n) {
  const std::int64_t start = stream.Position();
  const std::int64_t end = OffsetAdd(start, n);
  while (true) {
    const std::int64_t atomStart = stream.Position();
    const std::uint32_t size = stream.ReadU32BE();
    // A size below the header (the zero terminator QuickTime allows at the
    // end of user data) ends the list; stepping back onto it would repeat
    // it for ever.
    if (size < kBoxHeaderSize) {
      stream.Seek(end);
      return;
    }
    const std::string type = ReadType(stream);
    const std::int64_t data = std::int64_t{size} - kBoxHeaderSize;
    if (const std::optional<std::string_view> name = QtffAtomName(type)) {
      // Only the first text record of the atom is read.
      SetValue(*name, ReadClassicString(stream));
      stream.Seek(OffsetAdd(atomStart, size));
    } else if (type == "meta") {
      ReadMeta(stream, data);
    } else if (type == "XMP_") {
      ReadXmpBox(stream, data);
    } else {
      stream.Seek(OffsetAdd(atomStart, size));
    }
    // An empty atom ends the list.
    if (StreamAtEnd(stream) || size == kBoxHeaderSize || stream.Position() >= end) return;
  }
}

std::string TQtffMeta::ReadClassicString(TStream& stream) {
  const std::uint16_t length = stream.ReadU16BE();
  // The language code tells the encoding: below 0x400 a Macintosh language
  // with Mac OS Roman text; from 0x400 on a packed ISO 639-2 code with UTF-8
  // text, or UTF-16 after the byte-order mark FE FF. Text that claims UTF-8
  // but is none was written as Mac OS Roman.
  constexpr std::uint16_t kFirstPackedLanguage = 0x400;
  const std::uint16_t language = stream.ReadU16BE();
  const std::string bytes = stream.ReadBytes(length);
  if (language < kFirstPackedLanguage) return DecodeText(bytes, TTextEncoding::MacRoman);
  if (bytes.starts_with("\xFE\xFF"))
    return DecodeText(std::string_view(bytes).substr(2), TTextEncoding::Utf16BE);
  return UTF8IsValid(bytes) ? bytes : DecodeText(bytes, TTextEncoding::MacRoman);
}

void TQtffMeta::ReadTrack(TStream& stream, std::int64_t n) {
  const std::int64_t start = stream.Position();
  while (stream.Position() - start < n) {
    const std::int64_t childStart = stream.Position();
    const std::uint32_t size = stream.ReadU32BE();
    // A child smaller than its header ends the track.
    if (size < kBoxHeaderSize) {
      stream.Seek(OffsetAdd(start, n));
      return;
    }
    const std::string type = ReadType(stream);
    if (type == "tkhd") ReadTrackHeader(stream, std::int64_t{size} - kBoxHeaderSize);
    stream.Seek(OffsetAdd(childStart, size));
  }
}

void TQtffMeta::ReadTrackHeader(TStream& stream, std::int64_t n) {
  if (n != kTrackHeaderSize) return;
  StreamSkip(stream, kTrackHeaderLead);
  // The integer parts of the 16.16 fixed-point width and height.
  const std::uint16_t width = stream.ReadU16BE();
  StreamSkip(stream, 2);
  const std::uint16_t height = stream.ReadU16BE();
  StreamSkip(stream, 2);
  SetImageSize(width, height);
}

void TQtffMeta::SetImageSize(std::uint32_t width, std::uint32_t height) {
  const TFoundValue storedWidth = Values.Find("imagewidth");
  const TFoundValue storedHeight = Values.Find("imageheight");
  if (storedWidth != nullptr && storedHeight != nullptr) {
    // The largest track or image wins, judged by either side; the only
    // value this reader overwrites.
    if (width > UnsignedOrZero(*storedWidth) || height > UnsignedOrZero(*storedHeight)) {
      Values.Replace("imagewidth", std::to_string(width));
      Values.Replace("imageheight", std::to_string(height));
    }
    return;
  }
  if (width != 0) SetValue("ImageWidth", std::to_string(width));
  if (height != 0) SetValue("ImageHeight", std::to_string(height));
}

void TQtffMeta::ReadMeta(TStream& stream, std::int64_t n) {
  TMetaBox box;
  const std::int64_t start = stream.Position();
  while (stream.Position() - start < n) {
    const std::int64_t childStart = stream.Position();
    const std::uint32_t size = stream.ReadU32BE();
    // A child smaller than its header ends the box, except the version and
    // flags word of 0 that opens an ISO meta box.
    if (size < kBoxHeaderSize && !(size == 0 && childStart == start)) {
      stream.Seek(OffsetAdd(start, n));
      break;
    }
    if (size > kBoxHeaderSize) {
      const std::string type = ReadType(stream);
      const std::int64_t content = std::int64_t{size} - kBoxHeaderSize;
      if (type == "keys") {
        ReadKeys(stream, content, box.Keys);
      } else if (type == "ilst") {
        ReadItemList(stream, content, box.Pairs);
      } else if (type == "iinf") {
        ReadItemInfo(stream, content, box.Infos);
      } else if (type == "iloc") {
        ReadItemLocations(stream, content, box.Locations);
      } else if (type == "iprp") {
        ReadItemProperties(stream, content);
      }
    }
    // A size of 0 moves on by the size field alone: this passes over the
    // version-and-flags word.
    if (size > 0) stream.Seek(OffsetAdd(childStart, size));
  }
  if (!box.Pairs.empty()) StoreKeyedItems(box);
  if (!box.Infos.empty() && !box.Locations.empty()) ExtractItems(stream, box.Infos, box.Locations);
}

void TQtffMeta::ReadKeys(TStream& stream, std::int64_t n, std::vector<std::string>& keys) {
  const std::int64_t start = stream.Position();
  const std::int64_t end = OffsetAdd(start, n);
  if (stream.ReadU32BE() != 0) {
    stream.Seek(end);
    return;
  }
  StreamSkip(stream, 4);  // entry count: the entries are walked by size
  while (stream.Position() - start < n) {
    const std::uint32_t size = stream.ReadU32BE();
    if (size < kBoxHeaderSize) return;
    StreamSkip(stream, 4);  // namespace
    // A name never reaches past its box.
    const std::int64_t length =
        std::min<std::int64_t>(std::int64_t{size} - kBoxHeaderSize, LeftBefore(stream, end));
    keys.push_back(FormatKeyName(ReadAnsiString(stream, ClampToU32(length))));
  }
}

void TQtffMeta::ReadItemList(TStream& stream, std::int64_t n,
                             std::vector<std::pair<std::string, std::string>>& pairs) {
  const std::int64_t start = stream.Position();
  while (stream.Position() - start < n) {
    const std::int64_t itemStart = stream.Position();
    const std::uint32_t size = stream.ReadU32BE();
    if (size < kBoxHeaderSize) return;
    const std::int64_t itemEnd = OffsetAdd(itemStart, size);
    std::string name = ReadType(stream);
    // A first byte of 0 makes the type a 1-based index into the key list.
    if (name[0] == '\0') {
      const auto byte = [&name](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(name[i])}; };
      name = std::to_string(byte(1) << 16 | byte(2) << 8 | byte(3));
    }
    // Only the first inner atom counts.
    const std::int64_t dataSize = stream.ReadU32BE();
    if (ReadType(stream) == "data") {
      const std::uint32_t indicator = stream.ReadU32BE();
      const std::uint32_t locale = stream.ReadU32BE();
      if (locale == 0) {
        std::string value;
        if (indicator == 1) {
          if (dataSize >= kDataAtomHeaderSize) {
            const std::int64_t length = std::min(dataSize - kDataAtomHeaderSize, LeftBefore(stream, itemEnd));
            value = TrimText(ReadUTF8String(stream, ClampToU32(length)));
          }
        } else if (indicator == 0 && (name == "trkn" || name == "disk") && dataSize - 8 > 8) {
          StreamSkip(stream, 2);
          value = std::to_string(stream.ReadU16BE());
          // Whenever the atom has room for more, even for a total of 0.
          if (dataSize - 8 > 9) value += " of " + std::to_string(stream.ReadU16BE());
        }
        pairs.emplace_back(std::move(name), std::move(value));
      }
    }
    stream.Seek(itemEnd);
  }
}

void TQtffMeta::StoreKeyedItems(const TMetaBox& box) {
  for (const auto& [name, value] : box.Pairs) {
    if (name.size() == kTypeSize) {
      // Four-digit key indexes land here too, and store nothing.
      if (const std::optional<std::string_view> field = QtffAtomName(name)) SetValue(*field, value);
    } else {
      const std::uint64_t index = UnsignedOrZero(name);
      if (index >= 1 && index <= box.Keys.size()) SetValue(box.Keys[index - 1], value);
    }
  }
}

void TQtffMeta::ReadXmpBox(TStream& stream, std::int64_t n) {
  const std::int64_t start = stream.Position();
  // Read in place, but checked as a copy would be.
  if (stream.Size() - start < n) throw EStreamReadError(kStreamReadErrorText);
  TStreamWindow packet(stream, start, n);
  LoadXmp(packet);
  stream.Seek(start + n);
}

void TQtffMeta::LoadXmp(TStream& stream) { Children.GetOrAdd<TXmp>(kXmpPriority).LoadFromStream(stream); }

void TQtffMeta::StoreISO6709Location(const std::string& text) {
  const std::optional<TIso6709Location> location = ParseISO6709(text);
  if (!location) return;
  SetValue("GPSLatitude", location->Latitude);
  SetValue("GPSLongitude", location->Longitude);
  SetValue("GPSAltitude", location->Altitude);
}

}  // namespace brix
