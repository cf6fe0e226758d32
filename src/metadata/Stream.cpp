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

std::size_t TStream::ReadThrough(void* buffer, std::size_t count) {
  const std::int64_t remaining = Remaining();
  if (remaining <= 0 || count == 0) return 0;
  if (static_cast<std::uint64_t>(remaining) < count) count = static_cast<std::size_t>(remaining);
  const std::size_t done = ReadAt(pos_, buffer, count);
  pos_ += static_cast<std::int64_t>(done);
  return done;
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
  if (count > kCheckedReadSize) ConfirmSize();
  const auto remaining = static_cast<std::uint64_t>(Remaining());
  std::string bytes(static_cast<std::size_t>(count < remaining ? count : remaining), '\0');
  bytes.resize(Read(bytes.data(), bytes.size()));
  return bytes;
}

void TStream::BorrowBroken() { throw EStreamBorrowError(kStreamBorrowErrorText); }

const char* TStream::HeldBytes(std::size_t count) {
  CheckBorrow();
  const std::int64_t remaining = Remaining();
  if (count == 0 || static_cast<std::uint64_t>(remaining) < count) return nullptr;
  return HeldAt(pos_, count);
}

std::size_t TMemoryStream::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  std::memcpy(buffer, data_.data() + position, count);
  return count;
}

const char* TMemoryStream::HeldAt(std::int64_t position, std::size_t /*count*/) {
  return data_.data() + position;
}

TBlockStream::TBlockStream(TStream& stream, std::int64_t n) {
  if (n < 0 || n > stream.Remaining()) throw EStreamReadError(kStreamReadErrorText);
  const auto count = static_cast<std::size_t>(n);
  if (const char* held = stream.HeldBytes(count)) {
    bytes_ = std::string_view(held, count);
    Borrow(stream.HeldBytesMoves());
    stream.Seek(stream.Position() + n);
  } else {
    copy_ = stream.ReadBytes(static_cast<std::uint64_t>(n));
    if (copy_.size() != count) throw EStreamReadError(kStreamReadErrorText);
    bytes_ = copy_;
  }
  SetMemory(bytes_);
}

std::size_t TBlockStream::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  std::memcpy(buffer, bytes_.data() + position, count);
  return count;
}

const char* TBlockStream::HeldAt(std::int64_t position, std::size_t /*count*/) {
  return bytes_.data() + position;
}

namespace {

// The buffer of kBufferSize bytes that the file streams of a thread use one
// after the other: a run reads thousands of small files in turn, and a new
// buffer for each cost more than reading the file. It holds nothing from one
// stream to the next (each starts with nothing buffered); a stream opened
// while another holds it gets a buffer of its own.
struct TSharedBuffer {
  std::unique_ptr<char[]> Bytes;
  bool Lent = false;
};

TSharedBuffer& SharedBuffer() {
  thread_local TSharedBuffer shared;
  return shared;
}

}  // namespace

TFileStream::TFileStream(const std::string& path) : TFileStream(path, -1) {}

TFileStream::TFileStream(const std::string& path, std::int64_t knownSize) {
  if (knownSize >= 0) {
    fd_ = OpenListedFileOrThrow(path);
    size_ = knownSize;
    sizeConfirmed_ = false;
  } else {
    fd_ = OpenForReadingOrThrow(path, size_);
    if (size_ < 0) throw EFileError("Unable to read file \"" + path + "\"");
  }
}

void TFileStream::ConfirmSize() {
  if (sizeConfirmed_) return;
  sizeConfirmed_ = true;
  // Only a file that shrank changes the size: one that grew is still read
  // up to the size it had.
  if (const std::int64_t now = FileSizeOf(fd_.Get()); now >= 0 && now < size_) size_ = now;
}

TFileStream::~TFileStream() {
  if (borrowed_) SharedBuffer().Lent = false;
}

char* TFileStream::Buffer() {
  if (buffer_ != nullptr) return buffer_;
  TSharedBuffer& shared = SharedBuffer();
  if (!shared.Lent) {
    if (!shared.Bytes) shared.Bytes = std::make_unique_for_overwrite<char[]>(kBufferSize);
    shared.Lent = borrowed_ = true;
    bufferCapacity_ = kBufferSize;
    buffer_ = shared.Bytes.get();
  } else {
    // Never more than the file holds.
    bufferCapacity_ = static_cast<std::size_t>(std::min<std::int64_t>(size_, kBufferSize));
    ownBuffer_ = std::make_unique_for_overwrite<char[]>(bufferCapacity_);
    buffer_ = ownBuffer_.get();
  }
  return buffer_;
}

std::size_t TFileStream::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  ++reads_;
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t at = position + static_cast<std::int64_t>(done);
    if (bufferLength_ > 0 && at >= bufferStart_ &&
        at < bufferStart_ + static_cast<std::int64_t>(bufferLength_)) {
      const auto offset = static_cast<std::size_t>(at - bufferStart_);
      const std::size_t n = std::min(count - done, bufferLength_ - offset);
      std::memcpy(out + done, buffer_ + offset, n);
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
    char* const into = Buffer();
    if (bufferLength_ > 0) {
      // Sequential: this read goes on where the caller's last one ended.
      const bool sequential = done > 0 || position == lastReadEnd_;
      refillSize_ = sequential ? std::min(refillSize_ * 2, kBufferSize) : kJumpRefillSize;
    }
    // Nothing past the size: the stream never serves those bytes. A read
    // inside the stream (TStream::Read bounds it) leaves at least count -
    // done of them, and the buffer holds that many.
    const auto left = static_cast<std::uint64_t>(size_ - at);
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::min(std::max(refillSize_, count - done), bufferCapacity_), left));
    const long n = ReadBytesAt(fd_.Get(), into, want, at);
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

const char* TFileStream::HeldAt(std::int64_t position, std::size_t count) {
  if (bufferLength_ == 0 || position < bufferStart_) return nullptr;
  const auto offset = static_cast<std::uint64_t>(position - bufferStart_);
  if (offset > bufferLength_ || bufferLength_ - offset < count) return nullptr;
  // As a read of these bytes would: the next read goes on from their end.
  lastReadEnd_ = position + static_cast<std::int64_t>(count);
  return buffer_ + offset;
}

TStreamWindow::TStreamWindow(TStream& base, std::int64_t offset, std::int64_t length)
    : base_(base), offset_(offset < 0 ? 0 : offset), length_(length < 0 ? 0 : length) {
  const std::int64_t baseSize = base_.Size();
  const std::int64_t room = offset_ >= baseSize ? 0 : baseSize - offset_;
  if (length_ > room) length_ = room;
}

void TStreamWindow::ConfirmSize() {
  base_.ConfirmSize();
  const std::int64_t baseSize = base_.Size();
  const std::int64_t room = offset_ >= baseSize ? 0 : baseSize - offset_;
  if (length_ > room) length_ = room;
}

std::size_t TStreamWindow::ReadAt(std::int64_t position, void* buffer, std::size_t count) {
  base_.Seek(offset_ + position);
  return base_.Read(buffer, count);
}

const char* TStreamWindow::HeldAt(std::int64_t position, std::size_t count) {
  // The base stream moves past the bytes, as a read of them would move it.
  base_.Seek(offset_ + position);
  const char* held = base_.HeldBytes(count);
  if (held != nullptr) base_.Seek(offset_ + position + static_cast<std::int64_t>(count));
  return held;
}

std::unique_ptr<TMemoryStream> CopyBlock(TStream& stream, std::int64_t n) {
  if (n < 0 || n > stream.Remaining()) throw EStreamReadError(kStreamReadErrorText);
  std::string bytes = stream.ReadBytes(static_cast<std::uint64_t>(n));
  if (bytes.size() != static_cast<std::size_t>(n)) throw EStreamReadError(kStreamReadErrorText);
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
