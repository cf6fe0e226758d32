// TIFF block builder for tests; see TiffBuilder.h.
#include "support/TiffBuilder.h"

#include <stdexcept>

#include "support/ByteWriter.h"

namespace brix::testing {

TiffBuilder::TiffBuilder(bool bigEndian, std::uint16_t magic) : bigEndian_(bigEndian), magic_(magic) {}

std::size_t TiffBuilder::AddIfd() {
  ifds_.emplace_back();
  // The index stays valid as more directories are added; the methods that add to or alter a
  // directory throw std::out_of_range for an unknown one.
  return ifds_.size() - 1;
}

// For example, Word(0x0102) is the bytes 01 02 in a big-endian block and 02 01 in a little-endian
// one.
std::string TiffBuilder::Word(std::uint16_t v) const { return ByteWriter().u16(v, bigEndian_).str(); }
std::string TiffBuilder::DWord(std::uint32_t v) const { return ByteWriter().u32(v, bigEndian_).str(); }

TiffBuilder& TiffBuilder::Entry(std::size_t ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                                std::string value) {
  TEntry e;
  e.Tag = tag;
  e.Type = type;
  // The count is stored as given and not compared with the value's length, so a test can declare
  // more or fewer values than it supplies.
  e.Count = count;
  e.Value = std::move(value);
  ifds_.at(ifd).Entries.push_back(std::move(e));
  return *this;
}

TiffBuilder& TiffBuilder::RawEntry(std::size_t ifd, std::uint16_t tag, std::uint16_t type,
                                   std::uint32_t count, std::uint32_t field) {
  TEntry e;
  e.Tag = tag;
  e.Type = type;
  e.Count = count;
  // A set Field takes precedence in Build, so a test can write an offset that leads nowhere.
  e.Field = field;
  ifds_.at(ifd).Entries.push_back(std::move(e));
  return *this;
}

TiffBuilder& TiffBuilder::Pointer(std::size_t ifd, std::uint16_t tag, std::size_t target,
                                  std::uint16_t type) {
  TEntry e;
  e.Tag = tag;
  e.Type = type;
  e.Count = 1;
  // Only the index is kept; Build turns it into an offset. The target may therefore be added, or
  // gain entries, after this call.
  e.TargetIfd = target;
  ifds_.at(ifd).Entries.push_back(std::move(e));
  return *this;
}

TiffBuilder& TiffBuilder::Byte(std::size_t ifd, std::uint16_t tag, std::uint8_t v) {
  return Entry(ifd, tag, 1, 1, std::string(1, static_cast<char>(v)));
}

TiffBuilder& TiffBuilder::Ascii(std::size_t ifd, std::uint16_t tag, std::string_view text) {
  std::string bytes(text);
  // The zero byte is part of the count: "ABC" has count 4 and stays inline, while "ABCD" has count
  // 5 and moves to the data area.
  bytes += '\0';
  const auto count = static_cast<std::uint32_t>(bytes.size());
  return Entry(ifd, tag, 2, count, std::move(bytes));
}

TiffBuilder& TiffBuilder::Undefined(std::size_t ifd, std::uint16_t tag, std::string_view bytes) {
  return Entry(ifd, tag, 7, static_cast<std::uint32_t>(bytes.size()), std::string(bytes));
}

TiffBuilder& TiffBuilder::Short(std::size_t ifd, std::uint16_t tag, std::uint16_t v) {
  return Entry(ifd, tag, 3, 1, Word(v));
}

TiffBuilder& TiffBuilder::Long(std::size_t ifd, std::uint16_t tag, std::uint32_t v) {
  return Entry(ifd, tag, 4, 1, DWord(v));
}

TiffBuilder& TiffBuilder::Rational(std::size_t ifd, std::uint16_t tag,
                                   std::vector<std::pair<std::uint32_t, std::uint32_t>> values) {
  std::string bytes;
  // Each pair takes 8 bytes, so even a single one goes to the data area. The count is the number
  // of pairs, not of bytes.
  for (const auto& [n, d] : values) bytes += DWord(n) + DWord(d);
  return Entry(ifd, tag, 5, static_cast<std::uint32_t>(values.size()), std::move(bytes));
}

TiffBuilder& TiffBuilder::SRational(std::size_t ifd, std::uint16_t tag, std::int32_t numerator,
                                    std::int32_t denominator) {
  // The casts keep the two's complement bits: -1 is written as 0xFFFFFFFF.
  return Entry(ifd, tag, 10, 1,
               DWord(static_cast<std::uint32_t>(numerator)) + DWord(static_cast<std::uint32_t>(denominator)));
}

TiffBuilder& TiffBuilder::Next(std::size_t ifd, std::size_t next) {
  // When both Next and NextRaw are set for a directory, Next wins, in whichever order they were
  // called.
  ifds_.at(ifd).NextIfd = next;
  return *this;
}

TiffBuilder& TiffBuilder::NextRaw(std::size_t ifd, std::uint32_t offset) {
  ifds_.at(ifd).NextRaw = offset;
  return *this;
}

TiffBuilder& TiffBuilder::CountOverride(std::size_t ifd, std::uint16_t count) {
  // Changes only the number written. The layout still follows the entries really held, so the
  // other offsets stay right.
  ifds_.at(ifd).Count = count;
  return *this;
}

TiffBuilder& TiffBuilder::Ifd0OffsetOverride(std::uint32_t offset) {
  ifd0Offset_ = offset;
  return *this;
}

std::uint32_t TiffBuilder::IfdOffset(std::size_t ifd) const {
  // The header takes 8 bytes and each directory 2 for its count, 12 per entry and 4 for the next
  // link. With 2 entries in the first and 1 in the second, the second starts at 8 + 30 = 38 and
  // the data at 38 + 18 = 56. Adding an entry moves all that follows, so ask only once the
  // directories are complete.
  std::uint32_t at = 8;
  for (std::size_t i = 0; i < ifd && i < ifds_.size(); ++i)
    at += static_cast<std::uint32_t>(2 + 12 * ifds_[i].Entries.size() + 4);
  return at;
}

std::uint32_t TiffBuilder::DataStart() const { return IfdOffset(ifds_.size()); }

std::string TiffBuilder::Build() const {
  ByteWriter w;
  w.bytes(bigEndian_ ? "MM" : "II").u16(magic_, bigEndian_);
  // A block without directories gets offset 0 unless it is overridden.
  w.u32(ifd0Offset_.value_or(ifds_.empty() ? 0 : IfdOffset(0)), bigEndian_);

  // Out-of-line values go after all directories, each at an even offset.
  std::uint32_t data = DataStart();
  std::string area;
  for (const TIfd& ifd : ifds_) {
    w.u16(ifd.Count.value_or(static_cast<std::uint16_t>(ifd.Entries.size())), bigEndian_);
    for (const TEntry& e : ifd.Entries) {
      w.u16(e.Tag, bigEndian_).u16(e.Type, bigEndian_).u32(e.Count, bigEndian_);
      if (e.Field) {
        w.u32(*e.Field, bigEndian_);
      } else if (e.TargetIfd) {
        w.u32(IfdOffset(*e.TargetIfd), bigEndian_);
      } else if (e.Value.size() <= 4) {
        // The value stands at the start of the field in either byte order, so a big-endian SHORT
        // of 1 begins 00 01 and the padding follows.
        w.bytes(e.Value).pad(4 - e.Value.size());
      } else {
        // The offset is taken before the value is appended. With data at 56 and 6 bytes already in
        // the area, it is 62.
        w.u32(data + static_cast<std::uint32_t>(area.size()), bigEndian_);
        area += e.Value;
        // DataStart is even, as the header and each directory have even sizes, so keeping the area
        // even aligns each value.
        if (area.size() % 2) area += '\0';
      }
    }
    std::uint32_t next = 0;
    if (ifd.NextRaw) next = *ifd.NextRaw;
    if (ifd.NextIfd) next = IfdOffset(*ifd.NextIfd);
    w.u32(next, bigEndian_);
  }
  // The offsets above were computed before the bytes were written; if the directories did not end
  // exactly at DataStart, each of them would point to the wrong place.
  if (w.size() != data) throw std::logic_error("TiffBuilder: directory layout mismatch");
  w.bytes(area);
  return w.str();
}

std::string MakeOnlyTiff(std::string_view make, bool bigEndian, std::string_view model) {
  TiffBuilder t(bigEndian);
  const std::size_t ifd0 = t.AddIfd();
  // Entries are written in the order added, not sorted, so the lower tag goes first, as TIFF asks
  // for ascending tags.
  t.Ascii(ifd0, 0x010F, make);
  // An empty model leaves the entry out altogether, whereas an empty make still gives an entry
  // holding just the zero byte.
  if (!model.empty()) t.Ascii(ifd0, 0x0110, model);
  return t.Build();
}

}  // namespace brix::testing
