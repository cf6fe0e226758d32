// Text decoding; see TextEncoding.h.
#include "common/TextEncoding.h"

#include <cstdint>

namespace brix {

// Turns the raw bytes of a text file into UTF-8 and cuts text into lines. DecodeText takes the
// encoding from DetectBOM, drops the mark's own bytes (three for UTF-8, two for UTF-16) and sends
// UTF-16 through Utf16ToUtf8, which builds its output with AppendUtf8. Text taken as UTF-8 is
// copied without a check of its bytes. No state is kept between calls.
TTextEncoding DetectBOM(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return TTextEncoding::Utf8Bom;
  if (bytes.starts_with("\xFF\xFE")) return TTextEncoding::Utf16LE;
  if (bytes.starts_with("\xFE\xFF")) return TTextEncoding::Utf16BE;
  return TTextEncoding::Utf8;
}

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  // Callers keep i below units, since byte 2 * i + 1 is read without a check.
  auto unit = [&](size_t i) -> std::uint32_t {
    auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  for (size_t i = 0; i < units; ++i) {
    std::uint32_t u = unit(i);
    // A pair needs a second unit. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600, and
    // the extra ++i steps over the low half.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      std::uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // Only the lone surrogate is used up here; the unit after it is decoded on its own in the next
    // round.
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

std::string DecodeText(std::string_view bytes) {
  switch (DetectBOM(bytes)) {
    case TTextEncoding::Utf8Bom: return std::string(bytes.substr(3));
    case TTextEncoding::Utf16LE: return Utf16ToUtf8(bytes.substr(2), false);
    case TTextEncoding::Utf16BE: return Utf16ToUtf8(bytes.substr(2), true);
    case TTextEncoding::Utf8: break;
  }
  return std::string(bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF counts as one line end: in "a\r\nb" end is 1 and the next line starts at 3.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

}  // namespace brix
