// Stream-reading routines; see FieldText.h. The texts are decoded by the
// Unicode module.
#include "metadata/FieldText.h"

#include <algorithm>
#include <cstring>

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

// The first kMaxTextBytes of a field of n bytes, fewer when the data ends
// first; the position moves past the whole field (or to the end of the
// data), as if it had all been read.
std::string ReadField(TStream& stream, std::uint32_t n) {
  const std::size_t kept = n < kMaxTextBytes ? n : kMaxTextBytes;
  std::string bytes = stream.ReadBytes(kept);
  if (kept < n)
    StreamSkip(stream, std::min<std::int64_t>(static_cast<std::int64_t>(n - kept), stream.Remaining()));
  return bytes;
}

}  // namespace

std::string ReadAnsiString(TStream& stream, std::uint32_t n) {
  return DecodeText(ReadField(stream, n), TTextEncoding::Ansi);
}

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
  return DecodeText(ReadField(stream, n), TTextEncoding::MacRoman);
}

std::string ReadUsAsciiString(TStream& stream, std::uint32_t n) {
  return DecodeText(ReadField(stream, n), TTextEncoding::UsAscii);
}

std::string ReadZeroTerminatedString(TStream& stream, TTextEncoding encoding) {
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
  return ReadZeroTerminatedString(stream, TTextEncoding::Utf8);
}

std::string ReadZeroTerminatedASCII(TStream& stream) {
  return ReadZeroTerminatedString(stream, TTextEncoding::UsAscii);
}

}  // namespace brix
