// Byte streams for the metadata readers; see Stream.h.
#include "metadata/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/FileQueries.h"
#include "common/FileReading.h"

namespace brix {

void TStream::Seek(std::int64_t position) {
  if (position < 0) throw EStreamReadError(kStreamReadErrorText);
  pos_ = position;
}

std::int64_t TStream::Remaining() const {
  const std::int64_t size = Size();
  return pos_ >= size ? 0 : size - pos_;
}

std::size_t TStream::Read(void* buffer, std::size_t count) {
  const std::int64_t remaining = Remaining();
  if (remaining <= 0 || count == 0) return 0;
  if (static_cast<std::uint64_t>(remaining) < count) count = static_cast<std::size_t>(remaining);
  const std::size_t done = ReadAt(pos_, buffer, count);
  pos_ += static_cast<std::int64_t>(done);
  return done;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count) throw EStreamReadError(kStreamReadErrorText);
}

std::uint8_t TStream::ReadU8() {
  std::uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

namespace {

template <std::size_t N>
std::uint64_t Assemble(const unsigned char (&b)[N], bool bigEndian) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < N; ++i)
    v |= static_cast<std::uint64_t>(b[bigEndian ? N - 1 - i : i]) << (8 * i);
  return v;
}

}  // namespace

#define BRIX_STREAM_READ(Name, Type, Bytes, Big) \
  Type TStream::Name() {                         \
    unsigned char b[Bytes];                      \
    ReadBuffer(b, Bytes);                        \
    return static_cast<Type>(Assemble(b, Big));  \
  }
BRIX_STREAM_READ(ReadU16LE, std::uint16_t, 2, false)
BRIX_STREAM_READ(ReadU16BE, std::uint16_t, 2, true)
BRIX_STREAM_READ(ReadU32LE, std::uint32_t, 4, false)
BRIX_STREAM_READ(ReadU32BE, std::uint32_t, 4, true)
BRIX_STREAM_READ(ReadU64LE, std::uint64_t, 8, false)
BRIX_STREAM_READ(ReadU64BE, std::uint64_t, 8, true)
#undef BRIX_STREAM_READ

std::string TStream::ReadBytes(std::uint64_t count) {
  const auto remaining = static_cast<std::uint64_t>(Remaining());
  std::string bytes(static_cast<std::size_t>(count < remaining ? count : remaining), '\0');
  bytes.resize(Read(bytes.data(), bytes.size()));
  return bytes;
}

std::size_t TMemoryStream::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  std::memcpy(buffer, data_.data() + position, count);
  return count;
}

TFileStream::TFileStream(const std::string& path) : fd_(OpenForReadingOrThrow(path)) {
  size_ = FileSizeOf(fd_.Get());
  if (size_ < 0) throw EFileError("Unable to read file \"" + path + "\"");
}

std::size_t TFileStream::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t at = position + static_cast<std::int64_t>(done);
    if (bufferLength_ > 0 && at >= bufferStart_ &&
        at < bufferStart_ + static_cast<std::int64_t>(bufferLength_)) {
      const auto offset = static_cast<std::size_t>(at - bufferStart_);
      const std::size_t n = std::min(count - done, bufferLength_ - offset);
      std::memcpy(out + done, buffer_.get() + offset, n);
      done += n;
      continue;
    }
    // A large read goes straight to the caller's buffer.
    if (count - done >= kBufferSize) {
      const long n = ReadBytesAt(fd_.Get(), out + done, count - done, at);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
    if (bufferLength_ > 0) {
      // Sequential: this read goes on where the caller's last one ended.
      const bool sequential = done > 0 || position == lastReadEnd_;
      refillSize_ = sequential ? std::min(refillSize_ * 2, kBufferSize) : kJumpRefillSize;
    }
    const std::size_t want = std::max(refillSize_, count - done);
    const long n = ReadBytesAt(fd_.Get(), buffer_.get(), want, at);
    if (n <= 0) {
      bufferLength_ = 0;
      break;
    }
    bufferStart_ = at;
    bufferLength_ = static_cast<std::size_t>(n);
  }
  lastReadEnd_ = position + static_cast<std::int64_t>(done);
  // A file that shrank or failed to read ends here: the caller sees a short
  // read, never bytes that are not the file's.
  return done;
}

TStreamWindow::TStreamWindow(TStream& base, std::int64_t offset, std::int64_t length)
    : base_(base), offset_(offset < 0 ? 0 : offset), length_(length < 0 ? 0 : length) {
  const std::int64_t baseSize = base_.Size();
  const std::int64_t room = offset_ >= baseSize ? 0 : baseSize - offset_;
  if (length_ > room) length_ = room;
}

std::size_t TStreamWindow::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  base_.Seek(offset_ + position);
  return base_.Read(buffer, count);
}

std::unique_ptr<TMemoryStream> CopyBlock(TStream& stream, std::int64_t n) {
  if (n < 0 || n > stream.Remaining()) throw EStreamReadError(kStreamReadErrorText);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  stream.ReadBuffer(bytes.data(), bytes.size());
  return std::make_unique<TMemoryStream>(std::move(bytes));
}

std::int64_t OffsetAdd(std::int64_t offset, std::int64_t delta) {
  std::int64_t sum;
  if (__builtin_add_overflow(offset, delta, &sum)) return std::numeric_limits<std::int64_t>::max();
  return sum;
}

bool DoubleToInt32(double value, std::int32_t& result) {
  std::int64_t wide;
  if (!DoubleToInt64(value, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  result = static_cast<std::int32_t>(wide);
  return true;
}

bool DoubleToInt64(double value, std::int64_t& result) {
  if (!std::isfinite(value)) return false;
  const double rounded = std::nearbyint(value);
  // 2^63 is exactly representable; every double below it converts.
  if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return false;
  result = static_cast<std::int64_t>(rounded);
  return true;
}

}  // namespace brix
