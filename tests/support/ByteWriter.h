// Builds byte strings for reader tests: numbers in either byte order, four-
// character codes, padding, and patches at an offset (a length or an offset
// known only once the rest is written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brix::testing {

class ByteWriter {
 public:
  ByteWriter& u8(std::uint8_t v);
  ByteWriter& le16(std::uint16_t v);
  ByteWriter& be16(std::uint16_t v);
  ByteWriter& le32(std::uint32_t v);
  ByteWriter& be32(std::uint32_t v);
  ByteWriter& le64(std::uint64_t v);
  ByteWriter& be64(std::uint64_t v);
  // 16 or 32 bits in the byte order chosen per call.
  ByteWriter& u16(std::uint16_t v, bool bigEndian) { return bigEndian ? be16(v) : le16(v); }
  ByteWriter& u32(std::uint32_t v, bool bigEndian) { return bigEndian ? be32(v) : le32(v); }
  ByteWriter& bytes(std::string_view data);
  // Exactly four characters.
  ByteWriter& fourcc(std::string_view code);
  ByteWriter& pad(std::size_t count, std::uint8_t value = 0);
  // Pads with value until the size is a multiple of alignment.
  ByteWriter& align(std::size_t alignment, std::uint8_t value = 0);

  // Overwrite bytes already written.
  ByteWriter& patch16(std::size_t offset, std::uint16_t v, bool bigEndian);
  ByteWriter& patch32(std::size_t offset, std::uint32_t v, bool bigEndian);

  std::size_t size() const { return data_.size(); }
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

}  // namespace brix::testing
