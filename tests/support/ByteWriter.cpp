// Byte builder for reader tests; see ByteWriter.h.
#include "support/ByteWriter.h"

#include <stdexcept>

namespace brix::testing {

namespace {

// Appends integers byte by byte through Put, and overwrites earlier ones through PutAt, on one
// string that the chained writer methods share. The byte order comes from the shift alone: 0x1234
// in two bytes is shifted by 0 then 8 for 34 12, or by 8 then 0 for 12 34 when bigEndian.
void Put(std::string& out, std::uint64_t v, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    out += static_cast<char>((v >> shift) & 0xFF);
  }
}

void PutAt(std::string& out, std::size_t offset, std::uint64_t v, int bytes, bool bigEndian) {
  // The field may end exactly at the end of the data: with 6 bytes written, a 2-byte patch at 4
  // passes and one at 5 throws.
  if (offset + static_cast<std::size_t>(bytes) > out.size()) throw std::out_of_range("patch past the end");
  std::string tmp;
  Put(tmp, v, bytes, bigEndian);
  // Replaces equally many bytes, so offsets noted earlier stay valid.
  out.replace(offset, tmp.size(), tmp);
}

}  // namespace

ByteWriter& ByteWriter::u8(std::uint8_t v) {
  data_ += static_cast<char>(v);
  return *this;
}
ByteWriter& ByteWriter::le16(std::uint16_t v) {
  Put(data_, v, 2, false);
  return *this;
}
ByteWriter& ByteWriter::be16(std::uint16_t v) {
  Put(data_, v, 2, true);
  return *this;
}
ByteWriter& ByteWriter::le32(std::uint32_t v) {
  Put(data_, v, 4, false);
  return *this;
}
ByteWriter& ByteWriter::be32(std::uint32_t v) {
  Put(data_, v, 4, true);
  return *this;
}
ByteWriter& ByteWriter::le64(std::uint64_t v) {
  Put(data_, v, 8, false);
  return *this;
}
ByteWriter& ByteWriter::be64(std::uint64_t v) {
  Put(data_, v, 8, true);
  return *this;
}
ByteWriter& ByteWriter::bytes(std::string_view data) {
  data_.append(data);
  return *this;
}
ByteWriter& ByteWriter::fourcc(std::string_view code) {
  if (code.size() != 4) throw std::invalid_argument("a four-character code has four characters");
  data_.append(code);
  return *this;
}
ByteWriter& ByteWriter::pad(std::size_t count, std::uint8_t value) {
  data_.append(count, static_cast<char>(value));
  return *this;
}
// An alignment of 0 adds nothing, and the test for it comes first to avoid a modulo by zero. From
// size 5, alignment 4 adds 3 bytes.
ByteWriter& ByteWriter::align(std::size_t alignment, std::uint8_t value) {
  while (alignment > 0 && data_.size() % alignment != 0) data_ += static_cast<char>(value);
  return *this;
}
ByteWriter& ByteWriter::patch16(std::size_t offset, std::uint16_t v, bool bigEndian) {
  PutAt(data_, offset, v, 2, bigEndian);
  return *this;
}
ByteWriter& ByteWriter::patch32(std::size_t offset, std::uint32_t v, bool bigEndian) {
  PutAt(data_, offset, v, 4, bigEndian);
  return *this;
}

}  // namespace brix::testing
