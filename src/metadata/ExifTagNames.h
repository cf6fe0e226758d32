// Names of the entries of TIFF/EXIF, GPS and Nikon maker-note directories,
// and the descriptive texts some main-directory tags store instead of their
// number. All tables are constant data: nothing to build or free.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brix {

// Which table names the entries of a directory.
inline constexpr std::uint8_t kTagTableMain = 0;
inline constexpr std::uint8_t kTagTableGps = 1;
inline constexpr std::uint8_t kTagTableNikon = 2;

struct TTagNameRow {
  std::uint16_t Tag;
  std::string_view Name;
};

struct TValueTextRow {
  std::uint32_t Value;
  std::string_view Text;
};

struct TValueTextTable {
  std::uint16_t Tag;
  std::span<const TValueTextRow> Texts;
};

// The tables as listed (tests check them row by row).
std::span<const TTagNameRow> MainTagTable();
std::span<const TTagNameRow> GpsTagTable();
std::span<const TTagNameRow> NikonTagTable();
std::span<const TValueTextTable> ValueTextTables();

// A tag's name in one table; "" when the table lacks it.
std::string_view MainTagName(std::uint16_t tag);
std::string_view GpsTagName(std::uint16_t tag);
std::string_view NikonTagName(std::uint16_t tag);
// The GPS table for kind 1, the Nikon table for kind 2, the main table for
// any other kind.
std::string_view TagName(std::uint16_t tag, std::uint8_t tableKind);

// True when a main-directory tag stores a text in place of its number.
bool HasValueTexts(std::uint16_t tag);
// The text for a tag's number; "" when the tag has no texts or the number
// is not listed.
std::string_view ValueText(std::uint16_t tag, std::uint32_t value);

}  // namespace brix
