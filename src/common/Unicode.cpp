// Unicode text; see Unicode.h. Case mapping stands on utf8proc's character
// tables. ISO-8859-1, US-ASCII, UTF-16 and Mac OS Roman are decoded here; the
// other code pages go through glibc's iconv, the ANSI one opened once for
// the code page chosen.
#include "common/Unicode.h"

#include <iconv.h>
#include <utf8proc.h>

#include <array>
#include <cerrno>
#include <memory>

#include "common/StrUtils.h"
#include "common/SystemCalls.h"

namespace brix {

namespace {

// Reads, changes and converts text on the basis of UTF-8. UTF8NextChar is the single decoder under
// the case mapping, counting, checking and slicing routines; it marks an invalid byte and steps
// over it alone, so damaged text still passes through. DecodeText sends other encodings to their
// converters, some built on AppendUtf8 and some on iconv. The ANSI converter is shared state,
// chosen from the locale on first use or by name, and kept until it is chosen again or reset.
// DecodeByByteOrderMark picks the encoding from the mark, and the two line splitters work on any
// text.
constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

// Continuation bytes have 10 as their top two bits, which is the range 0x80 to 0xBF.
bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// The byte offset count characters after the one at pos (the size when the
// text ends sooner).
std::size_t SkipChars(std::string_view text, std::size_t pos, std::size_t count) {
  // An invalid byte counts as one character, as it does in UTF8Length.
  for (std::size_t i = 0; i < count && pos < text.size(); ++i) UTF8NextChar(text, pos);
  return pos;
}

// Copies text with every valid character passed through map; ASCII and
// invalid bytes take short paths.
template <typename TMap>
std::string MapChars(std::string_view text, TMap map) {
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::uint32_t ch = UTF8NextChar(text, pos);
    if (ch < 0x80) {
      // The cast to one byte relies on map turning ASCII into ASCII, as the utf8proc upper and
      // lower case functions do.
      result.push_back(static_cast<char>(map(static_cast<utf8proc_int32_t>(ch))));
    } else if ((ch & kUTF8InvalidByte) != 0) {
      // The original byte is copied, not a replacement character, so a text with broken bytes
      // keeps them through a case change.
      result.push_back(text[start]);
    } else {
      // The mapped character may need a different number of bytes than the original; four is the
      // most that UTF-8 takes.
      utf8proc_uint8_t buffer[4];
      const utf8proc_ssize_t n = utf8proc_encode_char(map(static_cast<utf8proc_int32_t>(ch)), buffer);
      result.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
  }
  return result;
}

}  // namespace

// Gives the code point at pos, or the byte combined with kUTF8InvalidByte, and moves pos past what
// it read. pos must lie inside the text, as the first byte is read without a check. pos grows by
// at least one each time, which is what ends the loops of the callers.
std::uint32_t UTF8NextChar(std::string_view text, std::size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    pos += 1;
    return b0;
  }
  // 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes. C3 A9 gives (3
  // << 6) | 0x29 = 0xE9.
  if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && IsCont(p[1])) {
    pos += 2;
    return (std::uint32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && IsCont(p[1]) && IsCont(p[2])) {
    // After E0 a second byte below A0 would be an overlong form of a value under 0x800; after ED
    // one above 9F would give a surrogate (0xD800 to 0xDFFF).
    const bool ok = b0 == 0xE0 ? p[1] >= 0xA0 : b0 == 0xED ? p[1] <= 0x9F : true;
    if (ok) {
      pos += 3;
      return (std::uint32_t(b0 & 0x0F) << 12) | (std::uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && IsCont(p[1]) && IsCont(p[2]) && IsCont(p[3])) {
    // After F0 a second byte below 90 would be an overlong form of a value under 0x10000; after F4
    // one above 8F would exceed 0x10FFFF.
    const bool ok = b0 == 0xF0 ? p[1] >= 0x90 : b0 == 0xF4 ? p[1] <= 0x8F : true;
    if (ok) {
      pos += 4;
      return (std::uint32_t(b0 & 0x07) << 18) | (std::uint32_t(p[1] & 0x3F) << 12) |
             (std::uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
  }
  // Only one byte is given up, so a good character right behind a broken sequence is still found:
  // E2 82 41 yields two invalid bytes and then "A".
  pos += 1;
  return kUTF8InvalidByte | b0;
}

// Writes one to four bytes by the size of the value: 0x20AC becomes E2 82 AC. The value is not
// checked, so callers must sort out surrogates and marked invalid bytes first.
void AppendUtf8(std::string& out, std::uint32_t codePoint) {
  const std::uint32_t c = codePoint;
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

// Each character maps to exactly one character, so the character count stays the same although the
// byte length may change; "ß" never becomes "SS".
std::string UTF8UpperCase(std::string_view text) { return MapChars(text, utf8proc_toupper); }

std::string UTF8LowerCase(std::string_view text) { return MapChars(text, utf8proc_tolower); }

std::size_t UTF8Length(std::string_view text) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    UTF8NextChar(text, pos);
    ++count;
  }
  return count;
}

// An empty text is valid. The walk ends at the first invalid byte.
bool UTF8IsValid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if ((UTF8NextChar(text, pos) & kUTF8InvalidByte) != 0) return false;
  return true;
}

// start is 0-based and counts characters. For "héllo", 1 and 2 the bytes from 1 up to 4 are
// copied, which is "él". A start or count beyond the end is cut at the end, so the result may be
// short or empty.
std::string UTF8Copy(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t from = SkipChars(text, 0, start);
  return std::string(text.substr(from, SkipChars(text, from, count) - from));
}

std::string UTF8Delete(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t from = SkipChars(text, 0, start);
  std::string result(text.substr(0, from));
  // A count that reaches past the end removes the rest of the text.
  result.append(text.substr(SkipChars(text, from, count)));
  return result;
}

std::string UTF8Insert(std::string_view text, std::string_view insertion, std::size_t start) {
  // A start beyond the text stops at its end, so the insertion is then appended.
  const std::size_t at = SkipChars(text, 0, start);
  std::string result;
  result.reserve(text.size() + insertion.size());
  result.append(text.substr(0, at));
  result.append(insertion);
  result.append(text.substr(at));
  return result;
}

// ---- Other encodings to UTF-8 -------------------------------------------------

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  // The division drops an odd last byte, which keeps both reads in unit inside the text.
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D834 DD1E gives 0x10000 + 0xD000 + 0x11E = 0x1D11E.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // Reached by a high surrogate without a low one behind it and by a low one on its own; the
    // following unit is not used up.
    if (u >= 0xD800 && u <= 0xDFFF)
      out += kReplacementChar;
    else
      AppendUtf8(out, u);
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Latin-1 byte values equal their code points. The cast to unsigned char matters where char is
  // signed: 0xE9 would otherwise widen to 0xFFFFFFE9.
  for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

namespace {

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
    // The lower half is ASCII; the table starts at 0x80, so 0xDB reads entry 91, which is 0x20AC.
    AppendUtf8(out, b < 0x80 ? b : kMacRomanHigh[b - 0x80]);
  }
  return out;
}

// The value iconv_open returns on failure; it also stands for "no handle" in TAnsiConverter.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// A byte sequence the code page does not define becomes U+FFFD and the
// conversion goes on after its first byte. The final flush gives what a
// converter holds back (CP1255 and CP1258 keep a letter to see whether an
// accent follows).
std::string IconvToUtf8(iconv_t handle, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The ANSI handle is used for many texts, so any state left by the previous one is cleared
  // first.
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = iconv(handle, &in, &inLeft, &dst, &dstLeft);
    // errno is read at once, since the append below may allocate and change it.
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    // E2BIG only means the buffer is full. iconv has moved in and inLeft past what it converted,
    // so the next round goes on from there with an empty buffer.
    if (rc != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut by the end of the text.
    out += kReplacementChar;
    // iconv leaves in at the start of the bad sequence, so without this step the same error would
    // come back forever.
    ++in;
    --inLeft;
    // The next byte is read from the initial state, free of anything left by the failed sequence.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  std::size_t dstLeft = sizeof buffer;
  iconv(handle, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  return out;
}

// The ANSI table: the codeset names the locale may report, in the order they
// are compared, and the iconv name of each (nullptr: decoded here).
struct TAnsiRow {
  std::string_view Name;
  const char* IconvName;
};

// AnsiToUtf8 compares the chosen name with kMacRomanRow to pick a built-in decoder, so the table
// takes these two names from the constants.
constexpr std::string_view kLatin1Row = "iso88591";
constexpr std::string_view kMacRomanRow = "macintosh";

// Names must be written the way TableCodesetName gives them, lower case and without "-", or they
// are never matched: "ISO-8859-15" is looked up as "iso885915".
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

// A codeset name as the table spells it: lower case, without "-".
std::string TableCodesetName(std::string_view codeset) {
  std::string name;
  for (const char c : codeset)
    if (c != '-') name += ToLowerASCII(c);
  return name;
}

// The chosen ANSI converter. Readers run on one thread, so one iconv handle
// serves every read.
struct TAnsiConverter {
  // Set even when the choice falls back to ISO-8859-1, so the locale is asked only once.
  bool Selected = false;
  // Views a name in the constant table, never the caller's codeset, so it stays valid.
  std::string_view Name = kLatin1Row;
  iconv_t Handle = kNoIconv;

  // May be called repeatedly: the handle is set back to kNoIconv, so it is not closed twice.
  void Close() {
    if (Handle != kNoIconv) iconv_close(Handle);
    Handle = kNoIconv;
  }
};

TAnsiConverter& AnsiConverter() {
  static TAnsiConverter converter;
  return converter;
}

// Chooses the converter from the locale on first use, unless a choice by name came earlier.
TAnsiConverter& SelectedAnsiConverter() {
  TAnsiConverter& converter = AnsiConverter();
  if (!converter.Selected) SelectAnsiConverter();
  return converter;
}

std::string AnsiToUtf8(std::string_view bytes) {
  const TAnsiConverter& converter = SelectedAnsiConverter();
  // An open handle decides first. Without one the name tells Mac OS Roman from ISO-8859-1, which
  // also covers a codeset the table lacks.
  if (converter.Handle != kNoIconv) return IconvToUtf8(converter.Handle, bytes);
  if (converter.Name == kMacRomanRow) return MacRomanToUtf8(bytes);
  return Latin1ToUtf8(bytes);
}

}  // namespace

// Byte-order marks are not looked for here; DecodeByByteOrderMark removes the mark before it calls
// this.
std::string DecodeText(std::string_view bytes, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::Ansi: return AnsiToUtf8(bytes);
    case TTextEncoding::Utf8: return std::string(bytes);
    case TTextEncoding::Utf16LE: return Utf16ToUtf8(bytes, false);
    case TTextEncoding::Utf16BE: return Utf16ToUtf8(bytes, true);
    case TTextEncoding::UsAscii: return UsAsciiToUtf8(bytes);
    case TTextEncoding::MacRoman: return MacRomanToUtf8(bytes);
    case TTextEncoding::Latin1: return Latin1ToUtf8(bytes);
  }
  return std::string(bytes);
}

std::optional<std::string> CodePageToUtf8(std::string_view bytes, const std::string& codePage) {
  const iconv_t handle = iconv_open("UTF-8", codePage.c_str());
  // An encoding name iconv does not support gives no value, which the caller can tell from an
  // empty text.
  if (handle == kNoIconv) return std::nullopt;
  // Closes the handle on every way out, also when building the result throws.
  const std::unique_ptr<void, decltype(&iconv_close)> owned(handle, &iconv_close);
  return IconvToUtf8(handle, bytes);
}

void SelectAnsiConverter() {
  TLangInfo info;
  // A locale that cannot be opened leaves the codeset empty: ISO-8859-1.
  if (!SystemCalls().ReadLangInfo("", info)) info.Codeset.clear();
  SelectAnsiConverterByName(info.Codeset);
}

void SelectAnsiConverterByName(std::string_view codeset) {
  const std::string name = TableCodesetName(codeset);
  TAnsiConverter& converter = AnsiConverter();
  // The old handle is released before a new one can take its place. The name then starts as
  // ISO-8859-1 and changes only once a row is found and usable, so a failed iconv_open leaves a
  // consistent fallback.
  converter.Close();
  converter.Selected = true;
  converter.Name = kLatin1Row;
  // A codeset without a row, such as "UTF-8" (compared as "utf8"), ends the loop with ISO-8859-1
  // still chosen.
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

// Gives the table's spelling, such as "koi8r", and makes the choice first if none was made.
std::string AnsiConverterName() { return std::string(SelectedAnsiConverter().Name); }

void ResetAnsiConverterForTesting() {
  TAnsiConverter& converter = AnsiConverter();
  converter.Close();
  // The next read chooses from the locale again.
  converter.Selected = false;
  converter.Name = kLatin1Row;
}

bool LocaleIsUtf8() {
  TLangInfo info;
  // Removing "-" and the case makes "UTF-8" and "utf8" equal. A locale that cannot be read counts
  // as not UTF-8.
  return SystemCalls().ReadLangInfo("", info) && TableCodesetName(info.Codeset) == "utf8";
}

// ---- Byte-order marks ---------------------------------------------------------

std::optional<TTextEncoding> ByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return TTextEncoding::Utf8;
  if (bytes.starts_with("\xFF\xFE")) return TTextEncoding::Utf16LE;
  if (bytes.starts_with("\xFE\xFF")) return TTextEncoding::Utf16BE;
  return std::nullopt;
}

std::string DecodeByByteOrderMark(std::string_view bytes) {
  const std::optional<TTextEncoding> mark = ByteOrderMark(bytes);
  if (!mark) return std::string(bytes);
  // The UTF-8 mark is three bytes long and both UTF-16 marks are two; left in place, the mark
  // would become a U+FEFF character at the start of the text.
  return DecodeText(bytes.substr(*mark == TTextEncoding::Utf8 ? 3 : 2), *mark);
}

// ---- Lines --------------------------------------------------------------------

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF is stepped over as one line end, while LF CR counts as two and gives an empty line
    // between them.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> SplitLinesAtLF(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t stop = end;
    // One CR before the line end is dropped, also on a last line without LF; other CRs stay, so
    // "a\r\r\n" gives "a\r". The comparison with start keeps an empty line from reaching back into
    // the line before.
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    // On a last line without LF this goes one past the size, which ends the loop.
    start = end + 1;
  }
  return lines;
}

}  // namespace brix
