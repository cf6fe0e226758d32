// A stream over bytes in memory that counts the bytes read from it, so a
// reader's test can show which parts of a file are passed over unread. A
// run of zero bytes may follow the bytes without being held in memory: a
// file of gigabytes whose real content stops early (preallocated, or cut
// short by a download).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "metadata/Stream.h"

namespace brix::testing {

class TReadCountStream final : public TStream {
 public:
  explicit TReadCountStream(std::string bytes, std::int64_t zeros = 0)
      : data_(std::move(bytes)), zeros_(zeros) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()) + zeros_; }
  std::int64_t BytesRead() const { return read_; }

 protected:
  // The base class asks only for bytes inside [0, Size()).
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) override {
    auto* out = static_cast<char*>(buffer);
    const auto held = static_cast<std::int64_t>(data_.size());
    std::size_t n = 0;
    if (position < held) {
      n = std::min(count, static_cast<std::size_t>(held - position));
      std::copy_n(data_.data() + position, n, out);
    }
    std::fill(out + n, out + count, '\0');
    read_ += static_cast<std::int64_t>(count);
    return count;
  }

 private:
  std::string data_;
  std::int64_t zeros_;
  std::int64_t read_ = 0;
};

}  // namespace brix::testing
