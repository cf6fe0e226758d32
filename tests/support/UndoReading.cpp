// Reading back undo files and journals; see UndoReading.h.
#include "support/UndoReading.h"

#include <cstdint>
#include <stdexcept>

#include "common/Utf8Utils.h"

namespace brix::testing {
namespace {

void AppendUTF8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::uint32_t Hex4(const std::string& text, std::size_t pos) {
  if (pos + 4 > text.size()) throw std::runtime_error("short \\u escape");
  std::uint32_t value = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    else
      throw std::runtime_error("bad \\u escape");
  }
  return value;
}

// Reads the string whose opening quote is at pos; pos ends after the
// closing one.
std::string ReadString(const std::string& text, std::size_t& pos) {
  std::string out;
  ++pos;
  for (;;) {
    if (pos >= text.size()) throw std::runtime_error("unterminated string");
    const char c = text[pos++];
    if (c == '"') return out;
    if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("raw control character");
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= text.size()) throw std::runtime_error("unterminated escape");
    const char e = text[pos++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t code = Hex4(text, pos);
        pos += 4;
        if (code >= 0xD800 && code <= 0xDBFF && text.compare(pos, 2, "\\u") == 0) {
          const std::uint32_t low = Hex4(text, pos + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            pos += 6;
            AppendUTF8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
            break;
          }
        }
        if (code >= 0xDC80 && code <= 0xDCFF)
          out += static_cast<char>(code - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
          throw std::runtime_error("lone surrogate that stands for no byte");
        else
          AppendUTF8(out, code);
        break;
      }
      default: throw std::runtime_error("bad escape");
    }
  }
}

}  // namespace

std::vector<std::string> JSONStrings(const std::string& text) {
  std::vector<std::string> strings;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '"')
      strings.push_back(ReadString(text, pos));
    else
      ++pos;
  }
  return strings;
}

std::string JournalRecords(const std::string& journal) { return journal.substr(0, journal.find('\0')); }

UndoPairs UndoEntries(const std::string& text) {
  const std::vector<std::string> strings = JSONStrings(JournalRecords(text));
  UndoPairs pairs;
  for (std::size_t i = 0; i + 3 < strings.size(); ++i) {
    if (strings[i] == "oldfilename" && strings[i + 2] == "newfilename") {
      pairs.emplace_back(strings[i + 1], strings[i + 3]);
      i += 3;
    }
  }
  return pairs;
}

bool IsValidUTF8(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size())
    if ((UTF8NextChar(text, pos) & kUTF8InvalidByte) != 0) return false;
  return true;
}

}  // namespace brix::testing
