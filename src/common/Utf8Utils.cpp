// UTF-8 decoding, case mapping and code-point counting on top of utf8proc's
// character tables. Decoding is strict and never fails: an invalid byte is a
// character of its own.
#include "common/Utf8Utils.h"

#include <utf8proc.h>

namespace brix {

namespace {

// Walks UTF-8 text one character at a time, and every routine here steps through UTF8NextChar, so
// they all agree on where characters begin and end. SkipChars turns character counts into byte
// offsets, at which the copy, delete and insert functions cut the text. MapChars decodes, maps and
// encodes again for both case functions. No state is kept between calls.
bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// The byte offset count characters after the one at pos (the size when the
// text ends sooner).
std::size_t SkipChars(std::string_view text, std::size_t pos, std::size_t count) {
  // The size test keeps pos valid for UTF8NextChar and lets count be npos, meaning up to the end.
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
      result.push_back(static_cast<char>(map(static_cast<utf8proc_int32_t>(ch))));
    } else if ((ch & kUTF8InvalidByte) != 0) {
      // pos has already moved on, so the byte is fetched from start.
      result.push_back(text[start]);
    } else {
      utf8proc_uint8_t buffer[4];
      // The mapped character may need more or fewer bytes than the original, so the result's
      // length can differ from the text's.
      const utf8proc_ssize_t n = utf8proc_encode_char(map(static_cast<utf8proc_int32_t>(ch)), buffer);
      result.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
  }
  return result;
}

}  // namespace

std::uint32_t UTF8NextChar(std::string_view text, std::size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    pos += 1;
    return b0;
  }
  // Lead bytes C0 and C1 could only begin overlong forms. C3 A9 gives (3 << 6) | 29 hex = U+00E9.
  if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && IsCont(p[1])) {
    pos += 2;
    return (std::uint32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && IsCont(p[1]) && IsCont(p[2])) {
    // After E0 a second byte below A0 would be overlong (under U+0800); after ED one above 9F
    // would be a surrogate.
    const bool ok = b0 == 0xE0 ? p[1] >= 0xA0 : b0 == 0xED ? p[1] <= 0x9F : true;
    if (ok) {
      pos += 3;
      return (std::uint32_t(b0 & 0x0F) << 12) | (std::uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && IsCont(p[1]) && IsCont(p[2]) && IsCont(p[3])) {
    // F0 needs 90 or more to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
    const bool ok = b0 == 0xF0 ? p[1] >= 0x90 : b0 == 0xF4 ? p[1] <= 0x8F : true;
    if (ok) {
      pos += 4;
      return (std::uint32_t(b0 & 0x07) << 18) | (std::uint32_t(p[1] & 0x3F) << 12) |
             (std::uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
  }
  // Only one byte is consumed, so decoding resumes at the very next one: E2 82 41 gives two
  // invalid bytes, then "A".
  pos += 1;
  return kUTF8InvalidByte | b0;
}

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

bool UTF8IsValid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if ((UTF8NextChar(text, pos) & kUTF8InvalidByte) != 0) return false;
  return true;
}

std::string UTF8Copy(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t from = SkipChars(text, 0, start);
  // from is at most the size, so substr cannot throw.
  return std::string(text.substr(from, SkipChars(text, from, count) - from));
}

std::string UTF8Delete(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t from = SkipChars(text, 0, start);
  std::string result(text.substr(0, from));
  result.append(text.substr(SkipChars(text, from, count)));
  return result;
}

std::string UTF8Insert(std::string_view text, std::string_view insertion, std::size_t start) {
  const std::size_t at = SkipChars(text, 0, start);
  std::string result;
  result.reserve(text.size() + insertion.size());
  result.append(text.substr(0, at));
  result.append(insertion);
  result.append(text.substr(at));
  return result;
}

}  // namespace brix
