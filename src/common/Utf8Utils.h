// UTF-8 helpers shared by the program: strict decoding one character at a
// time, Unicode case mapping, length, and copying, deleting and inserting by
// code points. A byte that is
// not part of valid UTF-8 is one character of its own that maps to itself, so
// none of these routines throws on a name made of arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brix {

// Marks a decoded byte that is not part of valid UTF-8: the value is this bit
// plus the byte, outside Unicode's range, so it can equal only the same byte.
inline constexpr std::uint32_t kUTF8InvalidByte = 0x80000000u;

// Decodes the character at pos (strict UTF-8: no overlong forms, surrogates or
// values above U+10FFFF) and moves pos past it; pos must be below the size.
std::uint32_t UTF8NextChar(std::string_view text, std::size_t& pos);

// Every character mapped through Unicode's (one-to-one) upper- or lower-case
// mapping; invalid bytes are kept as they are.
std::string UTF8UpperCase(std::string_view text);
std::string UTF8LowerCase(std::string_view text);

// The number of characters (code points, invalid bytes counting one each).
std::size_t UTF8Length(std::string_view text);

// True when every byte is part of a character of strict UTF-8.
bool UTF8IsValid(std::string_view text);

// Up to count characters from the character at start (0-based); a start past
// the end gives "".
std::string UTF8Copy(std::string_view text, std::size_t start, std::size_t count = std::string_view::npos);

// The text without up to count characters from the character at start
// (0-based); a start past the end removes nothing.
std::string UTF8Delete(std::string_view text, std::size_t start, std::size_t count);

// The text with insertion put before the character at start (0-based); a
// start past the end appends it.
std::string UTF8Insert(std::string_view text, std::string_view insertion, std::size_t start);

}  // namespace brix
