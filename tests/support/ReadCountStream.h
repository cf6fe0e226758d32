// A stream over bytes in memory that counts the bytes read from it, so a
// reader's test can show which parts of a file are passed over unread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "metadata/Stream.h"

namespace brix::testing {

class TReadCountStream final : public TStream {
 public:
  explicit TReadCountStream(std::string bytes) : data_(std::move(bytes)) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  std::int64_t BytesRead() const { return read_; }

 protected:
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, data_.size() - static_cast<std::size_t>(position));
    std::copy_n(data_.data() + position, n, static_cast<char*>(buffer));
    read_ += static_cast<std::int64_t>(n);
    return n;
  }

 private:
  std::string data_;
  std::int64_t read_ = 0;
};

}  // namespace brix::testing
