// Decoding of whole text files: a byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE; without one the bytes are taken as UTF-8 as they stand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brix {

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

// The encoding its byte-order mark announces (Utf8 without a mark).
TTextEncoding DetectBOM(std::string_view bytes);

// UTF-16 code units to UTF-8; an odd final byte is dropped and an unpaired
// surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// The text of the bytes in UTF-8, with any byte-order mark removed.
std::string DecodeText(std::string_view bytes);

// Splits at CR LF, LF or CR; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace brix
