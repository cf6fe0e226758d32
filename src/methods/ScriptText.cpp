// Texts between the program and the script engine; see ScriptText.h.
#include "methods/ScriptText.h"

#include <cstdint>

#include "common/Unicode.h"

namespace brix {

namespace {

constexpr unsigned char kSurrogateLead = 0xED;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string BytesToScriptText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    const std::uint32_t c = UTF8NextChar(bytes, pos);
    if ((c & kUTF8InvalidByte) == 0) {
      text.append(bytes, start, pos - start);
      continue;
    }
    // The decoder steps over one invalid byte at a time.
    const unsigned b = c & 0xFF;
    const unsigned cp = 0xDC00 + b;
    text += static_cast<char>(kSurrogateLead);
    text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return text;
}

std::string ScriptTextToBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t left = text.size() - i;
    // ED A0..BF xx is a surrogate (U+D800 to U+DFFF), which the engine writes
    // for an unpaired one.
    if (c == kSurrogateLead && left >= 3) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      const auto c2 = static_cast<unsigned char>(text[i + 2]);
      if (c1 >= 0xA0 && c1 <= 0xBF && IsContinuation(c2)) {
        const unsigned cp = 0xD000 | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
        if (cp >= 0xDC80 && cp <= 0xDCFF)
          bytes += static_cast<char>(cp - 0xDC00);
        else
          bytes += "\xEF\xBF\xBD";
        i += 2;
        continue;
      }
    }
    bytes += static_cast<char>(c);
  }
  return bytes;
}

}  // namespace brix
