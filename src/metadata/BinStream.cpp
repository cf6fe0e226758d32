// Stream-reading routines; see BinStream.h. ISO-8859-1, US-ASCII, UTF-16
// and Mac OS Roman are decoded here; the other code pages of the ANSI table
// go through glibc's iconv, opened once for the code page chosen.
#include "metadata/BinStream.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "common/StrUtils.h"
#include "common/SystemCalls.h"

namespace brix {

void StreamSkip(TStream& stream, std::int64_t n) {
  if (n == 0) return;
  const std::int64_t target = OffsetAdd(stream.Position(), n);
  stream.Seek(target < 0 ? 0 : target);
}

bool StreamAtEnd(const TStream& stream) { return stream.Position() >= stream.Size(); }

bool IsPrintableFourCC(std::string_view id) {
  return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

namespace {

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string UsAsciiToUtf8(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out)
    if (static_cast<unsigned char>(c) > 127) c = '?';
  return out;
}

// Mac OS Roman bytes 0x80 to 0xFF (0xDB is the euro sign, 0xF0 the Apple
// logo in the private use area).
constexpr std::array<std::uint16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

std::string MacRomanToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    AppendUtf8(out, b < 0x80 ? b : kMacRomanHigh[b - 0x80]);
  }
  return out;
}

// An odd last byte is ignored; a surrogate without its partner is U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF)
      out += kReplacementChar;
    else
      AppendUtf8(out, u);
  }
  return out;
}

// The ANSI table: the codeset names the locale may report, in the order they
// are compared, and the iconv name of each (nullptr: decoded here).
struct TAnsiRow {
  std::string_view Name;
  const char* IconvName;
};

constexpr std::string_view kLatin1Row = "iso88591";
constexpr std::string_view kMacRomanRow = "macintosh";

constexpr std::array<TAnsiRow, 33> kAnsiRows = {{
    {kLatin1Row, nullptr},        {"iso88592", "ISO-8859-2"},   {"iso88593", "ISO-8859-3"},
    {"iso88594", "ISO-8859-4"},   {"iso88595", "ISO-8859-5"},   {"iso88597", "ISO-8859-7"},
    {"iso88599", "ISO-8859-9"},   {"iso885910", "ISO-8859-10"}, {"iso885913", "ISO-8859-13"},
    {"iso885914", "ISO-8859-14"}, {"iso885915", "ISO-8859-15"}, {"iso885916", "ISO-8859-16"},
    {"cp1250", "CP1250"},         {"cp1251", "CP1251"},         {"cp1252", "CP1252"},
    {"cp1253", "CP1253"},         {"cp1254", "CP1254"},         {"cp1255", "CP1255"},
    {"cp1256", "CP1256"},         {"cp1257", "CP1257"},         {"cp1258", "CP1258"},
    {"cp437", "CP437"},           {"cp850", "CP850"},           {"cp852", "CP852"},
    {"cp865", "CP865"},           {"cp866", "CP866"},           {"cp874", "CP874"},
    {"cp936", "CP936"},           {"cp950", "CP950"},           {"cp949", "CP949"},
    {"cp932", "CP932"},           {"koi8r", "KOI8-R"},          {kMacRomanRow, nullptr},
}};

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// The chosen ANSI converter. Readers run on one thread, so one iconv handle
// serves every read.
struct TAnsiConverter {
  bool Selected = false;
  std::string_view Name = kLatin1Row;
  iconv_t Handle = kNoIconv;

  void Close() {
    if (Handle != kNoIconv) iconv_close(Handle);
    Handle = kNoIconv;
  }
};

TAnsiConverter& AnsiConverter() {
  static TAnsiConverter converter;
  return converter;
}

TAnsiConverter& SelectedAnsiConverter() {
  TAnsiConverter& converter = AnsiConverter();
  if (!converter.Selected) SelectAnsiConverter();
  return converter;
}

// A byte sequence the code page does not define becomes U+FFFD and the
// conversion goes on after its first byte.
std::string IconvToUtf8(iconv_t handle, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = iconv(handle, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut by the end of the text.
    out += kReplacementChar;
    ++in;
    --inLeft;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  std::size_t dstLeft = sizeof buffer;
  iconv(handle, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  return out;
}

std::string AnsiToUtf8(std::string_view bytes) {
  const TAnsiConverter& converter = SelectedAnsiConverter();
  if (converter.Handle != kNoIconv) return IconvToUtf8(converter.Handle, bytes);
  if (converter.Name == kMacRomanRow) return MacRomanToUtf8(bytes);
  return Latin1ToUtf8(bytes);
}

}  // namespace

std::string DecodeText(std::string_view bytes, TFieldEncoding encoding) {
  switch (encoding) {
    case TFieldEncoding::Ansi: return AnsiToUtf8(bytes);
    case TFieldEncoding::Utf8: return std::string(bytes);
    case TFieldEncoding::Utf16LE: return Utf16ToUtf8(bytes, false);
    case TFieldEncoding::Utf16BE: return Utf16ToUtf8(bytes, true);
    case TFieldEncoding::UsAscii: return UsAsciiToUtf8(bytes);
    case TFieldEncoding::MacRoman: return MacRomanToUtf8(bytes);
    case TFieldEncoding::Latin1: return Latin1ToUtf8(bytes);
  }
  return std::string(bytes);
}

namespace {

// The first kMaxTextBytes of a field of n bytes, fewer when the data ends
// first; the position moves past the whole field (or to the end of the
// data), as if it had all been read.
std::string ReadField(TStream& stream, std::uint32_t n) {
  const std::size_t kept = n < kMaxTextBytes ? n : kMaxTextBytes;
  std::string bytes = stream.ReadBytes(kept);
  if (kept < n) StreamSkip(stream, std::min<std::int64_t>(n - kept, stream.Remaining()));
  return bytes;
}

}  // namespace

std::string ReadAnsiString(TStream& stream, std::uint32_t n) { return AnsiToUtf8(ReadField(stream, n)); }

std::string ReadUTF8String(TStream& stream, std::uint32_t n) { return ReadField(stream, n); }

std::string ReadUTF16LEString(TStream& stream, std::uint32_t n) {
  return Utf16ToUtf8(ReadField(stream, n), false);
}

std::string ReadUTF16BEString(TStream& stream, std::uint32_t n) {
  return Utf16ToUtf8(ReadField(stream, n), true);
}

std::string ReadUTF16BOMString(TStream& stream, std::uint32_t n) {
  // A field shorter than a mark holds no character; looking for a mark there
  // would read past the field.
  if (n < 2) return ReadUTF16LEString(stream, n);
  unsigned char mark[2] = {0, 0};
  const std::size_t got = stream.Read(mark, 2);
  if (got == 2 && mark[0] == 0xFE && mark[1] == 0xFF) return ReadUTF16BEString(stream, n - 2);
  if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) return ReadUTF16LEString(stream, n - 2);
  stream.Seek(stream.Position() - static_cast<std::int64_t>(got));
  return ReadUTF16LEString(stream, n);
}

std::string ReadMacRomanString(TStream& stream, std::uint32_t n) {
  return MacRomanToUtf8(ReadField(stream, n));
}

std::string ReadUsAsciiString(TStream& stream, std::uint32_t n) {
  return UsAsciiToUtf8(ReadField(stream, n));
}

std::string ReadZeroTerminatedString(TStream& stream, TFieldEncoding encoding) {
  if (StreamAtEnd(stream)) throw EStreamReadError(kStreamReadErrorText);
  // Read a piece at a time; the position is set back to just after the zero
  // byte when one is found.
  std::string bytes;
  char piece[256];
  while (bytes.size() < kMaxTextBytes) {
    const std::int64_t at = stream.Position();
    const std::size_t got = stream.Read(piece, std::min(sizeof piece, kMaxTextBytes - bytes.size()));
    if (got == 0) break;
    if (const void* zero = std::memchr(piece, 0, got)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(zero) - piece);
      bytes.append(piece, length);
      stream.Seek(at + static_cast<std::int64_t>(length) + 1);
      break;
    }
    bytes.append(piece, got);
  }
  return DecodeText(bytes, encoding);
}

std::string ReadZeroTerminatedUTF8(TStream& stream) {
  return ReadZeroTerminatedString(stream, TFieldEncoding::Utf8);
}

std::string ReadZeroTerminatedASCII(TStream& stream) {
  return ReadZeroTerminatedString(stream, TFieldEncoding::UsAscii);
}

void SelectAnsiConverter() {
  TLangInfo info;
  // A locale that cannot be opened leaves the codeset empty: ISO-8859-1.
  if (!SystemCalls().ReadLangInfo("", info)) info.Codeset.clear();
  SelectAnsiConverterByName(info.Codeset);
}

void SelectAnsiConverterByName(std::string_view codeset) {
  std::string name;
  for (const char c : codeset)
    if (c != '-') name += ToLowerASCII(c);

  TAnsiConverter& converter = AnsiConverter();
  converter.Close();
  converter.Selected = true;
  converter.Name = kLatin1Row;
  for (const TAnsiRow& row : kAnsiRows) {
    if (row.Name != name) continue;
    if (row.IconvName != nullptr) {
      converter.Handle = iconv_open("UTF-8", row.IconvName);
      // A code page this system cannot convert from is read as ISO-8859-1.
      if (converter.Handle == kNoIconv) break;
    }
    converter.Name = row.Name;
    break;
  }
}

std::string AnsiConverterName() { return std::string(SelectedAnsiConverter().Name); }

void ResetAnsiConverterForTesting() {
  TAnsiConverter& converter = AnsiConverter();
  converter.Close();
  converter.Selected = false;
  converter.Name = kLatin1Row;
}

}  // namespace brix
