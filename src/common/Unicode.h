// Unicode text for the whole program: strict UTF-8 decoding one character at
// a time, Unicode case mapping, counting and editing by code points; the
// conversions of other encodings to UTF-8 (UTF-16, ISO-8859-1, Mac OS Roman,
// US-ASCII, the locale's ANSI code page, any code page iconv knows);
// byte-order marks; and splitting a text into lines. A byte that is not part
// of valid UTF-8 is one character of its own that maps to itself, so none of
// these routines throws on a name made of arbitrary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brix {

// ---- UTF-8 ------------------------------------------------------------------

// Marks a decoded byte that is not part of valid UTF-8: the value is this bit
// plus the byte, outside Unicode's range, so it can equal only the same byte.
inline constexpr std::uint32_t kUTF8InvalidByte = 0x80000000u;

// Decodes the character at pos (strict UTF-8: no overlong forms, surrogates or
// values above U+10FFFF) and moves pos past it; pos must be below the size.
std::uint32_t UTF8NextChar(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a code point (up to U+10FFFF).
void AppendUtf8(std::string& out, std::uint32_t codePoint);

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

// ---- Other encodings to UTF-8 -------------------------------------------------

// The encodings text comes in. Ansi is the code page the locale selects (see
// SelectAnsiConverter).
enum class TTextEncoding : std::uint8_t { Ansi, Utf8, Utf16LE, Utf16BE, UsAscii, MacRoman, Latin1 };

// Bytes in an encoding, made UTF-8. UTF-8 is taken as it stands.
std::string DecodeText(std::string_view bytes, TTextEncoding encoding);

// UTF-16 code units to UTF-8: an odd last byte is ignored, a surrogate
// without its partner gives U+FFFD, NUL units stay.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// ISO-8859-1: every byte is the code point of its value.
std::string Latin1ToUtf8(std::string_view bytes);

// Bytes in a code page named as iconv knows it ("CP1252", "KOI8-R"); none
// when iconv does not know the name. A byte sequence the code page does not
// define becomes U+FFFD and the conversion goes on after its first byte.
std::optional<std::string> CodePageToUtf8(std::string_view bytes, const std::string& codePage);

// Chooses the converter of ANSI text from the environment locale's codeset
// (lower-cased, "-" removed); ISO-8859-1 when no row matches. Runs by itself
// before the first ANSI text is decoded; tests call it again after changing
// the locale.
void SelectAnsiConverter();
// The same choice from a codeset name as a locale reports it ("KOI8-R").
void SelectAnsiConverterByName(std::string_view codeset);
// The row name of the converter in use ("iso88591" when no row matched or
// the system cannot convert from the row's code page).
std::string AnsiConverterName();
// Forgets the choice and closes the converter it opened (tests).
void ResetAnsiConverterForTesting();

// True when the environment locale's codeset is UTF-8; false too when the
// locale cannot be opened.
bool LocaleIsUtf8();

// ---- Byte-order marks ---------------------------------------------------------

// The encoding a byte-order mark at the start of the bytes announces (Utf8,
// Utf16LE or Utf16BE); none when they start with no mark.
std::optional<TTextEncoding> ByteOrderMark(std::string_view bytes);

// The bytes in UTF-8, decoded as their byte-order mark says and without it;
// bytes without a mark are taken as UTF-8 as they stand.
std::string DecodeByByteOrderMark(std::string_view bytes);

// ---- Lines --------------------------------------------------------------------

// Splits at CR LF, LF or CR; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// Splits at LF only, as programs on Linux end their lines: a CR just before
// an LF (or the end of the text) is dropped, any other CR stays in its line.
// A final line end adds no empty line.
std::vector<std::string> SplitLinesAtLF(std::string_view text);

}  // namespace brix
