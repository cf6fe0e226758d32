// Routines every reader uses to move through a stream and to read text
// fields of fixed or open length in the encodings file formats use. Fixed-
// length reads take what is there (never more than remains, never an error);
// results are UTF-8. A text keeps at most kMaxTextBytes of its field, so a
// length read from a file never makes a text of the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Unicode.h"
#include "metadata/Stream.h"

namespace brix {

// The bytes of one text field that are kept: a fixed-length field longer
// than this keeps its first kMaxTextBytes and the rest of it is passed over;
// a zero-terminated text ends after this many bytes when no zero byte came.
inline constexpr std::size_t kMaxTextBytes = std::size_t{1} << 20;

// Moves the position by n bytes (back when negative; past the end is
// allowed, before the start stops at 0).
void StreamSkip(TStream& stream, std::int64_t n);
bool StreamAtEnd(const TStream& stream);

// Four printable ASCII characters (0x20 to 0x7E): what a chunk id of the
// RIFF and IFF families is. The zero bytes of a file that was preallocated,
// or filled up after a download broke off, are none.
bool IsPrintableFourCC(std::string_view id);

std::string ReadAnsiString(TStream& stream, std::uint32_t n);
std::string ReadUTF8String(TStream& stream, std::uint32_t n);
// UTF-16 of n bytes: an odd last byte is ignored, a surrogate without its
// partner gives U+FFFD, NUL units stay.
std::string ReadUTF16LEString(TStream& stream, std::uint32_t n);
std::string ReadUTF16BEString(TStream& stream, std::uint32_t n);
// UTF-16 with an optional byte-order mark (little-endian without one); a
// field shorter than a mark is read without looking for one.
std::string ReadUTF16BOMString(TStream& stream, std::uint32_t n);
std::string ReadMacRomanString(TStream& stream, std::uint32_t n);
// n bytes as US-ASCII: every byte above 127 becomes "?"; NUL bytes stay.
std::string ReadUsAsciiString(TStream& stream, std::uint32_t n);

// Text up to a zero byte (consumed), the end of the data or kMaxTextBytes
// (then the position stays after them); throws EStreamReadError when no
// byte is left at the start.
std::string ReadZeroTerminatedString(TStream& stream, TTextEncoding encoding);
std::string ReadZeroTerminatedUTF8(TStream& stream);
std::string ReadZeroTerminatedASCII(TStream& stream);

}  // namespace brix
