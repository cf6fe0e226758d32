// Builds TIFF-structured blocks for reader tests: the 8-byte header, the
// directories in the order added (either byte order), then the data of the
// entries whose values do not fit in the 4-byte field. Counts, links and
// offsets can be overridden to build malformed blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brix::testing {

class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian = false, std::uint16_t magic = 42);

  // A new directory; the first added is IFD0. Returns its index.
  std::size_t AddIfd();

  // An entry with its value bytes (in the block's byte order): inline when
  // they fit in 4 bytes, else at an offset in the data area.
  TiffBuilder& Entry(std::size_t ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                     std::string value);
  // An entry whose 4-byte value field is written as given.
  TiffBuilder& RawEntry(std::size_t ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                        std::uint32_t field);
  // An entry (LONG unless told) whose value field holds the offset of
  // another directory.
  TiffBuilder& Pointer(std::size_t ifd, std::uint16_t tag, std::size_t target, std::uint16_t type = 4);

  TiffBuilder& Byte(std::size_t ifd, std::uint16_t tag, std::uint8_t v);
  // Type 2 with a terminating zero byte.
  TiffBuilder& Ascii(std::size_t ifd, std::uint16_t tag, std::string_view text);
  TiffBuilder& Undefined(std::size_t ifd, std::uint16_t tag, std::string_view bytes);
  TiffBuilder& Short(std::size_t ifd, std::uint16_t tag, std::uint16_t v);
  TiffBuilder& Long(std::size_t ifd, std::uint16_t tag, std::uint32_t v);
  // Type 5 with one or more numerator/denominator pairs.
  TiffBuilder& Rational(std::size_t ifd, std::uint16_t tag,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>> values);
  TiffBuilder& SRational(std::size_t ifd, std::uint16_t tag, std::int32_t numerator,
                         std::int32_t denominator);

  // The directory that follows ifd in the chain (none by default).
  TiffBuilder& Next(std::size_t ifd, std::size_t next);
  TiffBuilder& NextRaw(std::size_t ifd, std::uint32_t offset);
  // The entry count written for a directory, whatever entries it holds.
  TiffBuilder& CountOverride(std::size_t ifd, std::uint16_t count);
  TiffBuilder& Ifd0OffsetOverride(std::uint32_t offset);

  std::string Build() const;
  // Where directory ifd starts in the built block.
  std::uint32_t IfdOffset(std::size_t ifd) const;
  // Where the data area starts (after every directory).
  std::uint32_t DataStart() const;

  // Numbers in the block's byte order.
  std::string Word(std::uint16_t v) const;
  std::string DWord(std::uint32_t v) const;

 private:
  struct TEntry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::string Value;                     // inline or out-of-line bytes
    std::optional<std::uint32_t> Field;    // written as is
    std::optional<std::size_t> TargetIfd;  // offset of a directory
  };
  struct TIfd {
    std::vector<TEntry> Entries;
    std::optional<std::uint16_t> Count;
    std::optional<std::size_t> NextIfd;
    std::optional<std::uint32_t> NextRaw;
  };

  bool bigEndian_;
  std::uint16_t magic_;
  std::optional<std::uint32_t> ifd0Offset_;
  std::vector<TIfd> ifds_;
};

// A block of one directory holding the camera make (and the model when
// given), as readers hand to the EXIF parser.
std::string MakeOnlyTiff(std::string_view make, bool bigEndian, std::string_view model = "");

}  // namespace brix::testing
