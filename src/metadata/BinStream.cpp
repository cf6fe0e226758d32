// Stream-reading routines; see BinStream.h.
#include "metadata/BinStream.h"

namespace brix {

void StreamSkip(TStream& stream, std::int64_t n) {
  if (n == 0) return;
  const std::int64_t target = OffsetAdd(stream.Position(), n);
  stream.Seek(target < 0 ? 0 : target);
}

bool StreamAtEnd(const TStream& stream) { return stream.Position() >= stream.Size(); }

std::string ReadUTF8String(TStream& stream, std::uint32_t n) { return stream.ReadBytes(n); }

std::string ReadUsAsciiString(TStream& stream, std::uint32_t n) {
  std::string text = stream.ReadBytes(n);
  for (char& c : text)
    if (static_cast<unsigned char>(c) > 127) c = '?';
  return text;
}

}  // namespace brix
