// Readable, seekable byte streams for the metadata readers: bytes in memory,
// a buffered read-only file, and a window onto part of another stream. Every
// short read of a number raises the one EStreamReadError; text reads take
// what is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/Exceptions.h"
#include "common/SystemCalls.h"

namespace brix {

// Reading past the end of the data, or a seek before its start.
BRIX_DECLARE_EXCEPTION(EStreamReadError, Exception);

inline constexpr const char* kStreamReadErrorText = "Stream read error";

// A block read in place after the stream that holds its bytes was read
// again, which may have put other bytes there (see TBlockStream): a fault of
// the reader that did it, never of the data.
BRIX_DECLARE_EXCEPTION(EStreamBorrowError, Exception);

inline constexpr const char* kStreamBorrowErrorText =
    "Stream block read after the stream holding its bytes was read again";

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  virtual std::int64_t Size() const = 0;
  std::int64_t Position() const { return pos_; }
  // Moves to an absolute position; beyond the end is allowed (reads there
  // give nothing), below 0 throws EStreamReadError.
  void Seek(std::int64_t position);
  // Bytes from the position to the end; 0 at or beyond the end.
  std::int64_t Remaining() const;
  // Reads up to count bytes at the position and moves past them; returns
  // how many were read (fewer only at the end of the data).
  std::size_t Read(void* buffer, std::size_t count) {
    if (memory_ == nullptr) return ReadThrough(buffer, count);
    CheckBorrow();
    const std::int64_t remaining = pos_ >= memorySize_ ? 0 : memorySize_ - pos_;
    // Apart, so that a typed read, whose count is fixed, copies its bytes in
    // one move rather than a loop over them.
    if (static_cast<std::uint64_t>(remaining) >= count) return TakeMemory(buffer, count);
    return TakeMemory(buffer, static_cast<std::size_t>(remaining));
  }
  // Reads exactly count bytes or throws EStreamReadError (the position is
  // then at the end of the data).
  void ReadBuffer(void* buffer, std::size_t count) {
    if (Read(buffer, count) != count) throw EStreamReadError(kStreamReadErrorText);
  }

  std::uint8_t ReadU8();
  std::uint16_t ReadU16LE();
  std::uint16_t ReadU16BE();
  std::uint32_t ReadU32LE();
  std::uint32_t ReadU32BE();
  std::uint64_t ReadU64LE();
  std::uint64_t ReadU64BE();
  std::uint16_t ReadU16(bool bigEndian) { return bigEndian ? ReadU16BE() : ReadU16LE(); }
  std::uint32_t ReadU32(bool bigEndian) { return bigEndian ? ReadU32BE() : ReadU32LE(); }

  // Up to count bytes as they are, bounded by what remains: never allocates
  // more than the stream still holds.
  std::string ReadBytes(std::uint64_t count);

  // ReadBytes of more bytes than this first confirms the size before it
  // allocates room for them (ConfirmSize).
  static constexpr std::size_t kCheckedReadSize = std::size_t{64} << 10;
  // Makes sure Size() is no more than the stream holds: a stream whose size
  // was taken on trust (a listed file, which may have shrunk since) looks
  // again, once, and may become smaller.
  virtual void ConfirmSize() {}

  // The count bytes (at least one) at the position when the stream holds
  // them in memory already (bytes in memory, or a file's bytes in its read
  // buffer), else nullptr; the position does not move. The bytes stay valid until the
  // stream is next read or ends. For a caller that would copy them.
  const char* HeldBytes(std::size_t count);
  // The number of times the bytes HeldBytes gives may have been replaced:
  // a file stream counts its reads (any may refill its buffer); a window, or
  // a block that reads in place, gives the count of the stream whose bytes
  // they are; bytes a stream keeps in memory of its own never move (0).
  virtual const std::uint64_t& HeldBytesMoves() const { return *borrowedMoves_; }

 protected:
  // Reads up to count bytes at an absolute position inside [0, Size()).
  virtual std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) = 0;
  // The count bytes at an absolute position inside [0, Size()) where the
  // stream holds them, or nullptr. A stream that tells reads apart (the
  // file stream's look-ahead) counts this as a read of them.
  virtual const char* HeldAt(std::int64_t /*position*/, std::size_t /*count*/) { return nullptr; }
  // For a stream whose bytes are all in memory, never to change: Read
  // copies them from there without a call to ReadAt.
  void SetMemory(std::string_view bytes) {
    memory_ = bytes.data();
    memorySize_ = static_cast<std::int64_t>(bytes.size());
  }
  // The bytes of SetMemory are another stream's, valid while its count of
  // moves (HeldBytesMoves) stays what it is now: every read of them checks.
  void Borrow(const std::uint64_t& moves) {
    borrowedMoves_ = &moves;
    borrowedAt_ = moves;
  }
  // Throws EStreamBorrowError when borrowed bytes may have been replaced.
  void CheckBorrow() const {
    if (*borrowedMoves_ != borrowedAt_) BorrowBroken();
  }

 private:
  static constexpr std::uint64_t kNeverMoved = 0;

  std::size_t ReadThrough(void* buffer, std::size_t count);
  // Copies count bytes of memory_ from the position, which holds them, and
  // moves past them.
  std::size_t TakeMemory(void* buffer, std::size_t count) {
    if (count != 0) std::memcpy(buffer, memory_ + pos_, count);
    pos_ += static_cast<std::int64_t>(count);
    return count;
  }
  [[noreturn]] static void BorrowBroken();

  std::int64_t pos_ = 0;
  const char* memory_ = nullptr;
  std::int64_t memorySize_ = 0;
  // The count of moves of the bytes memory_ points into, and its value when
  // they were taken (Borrow); a stream's own bytes never move.
  const std::uint64_t* borrowedMoves_ = &kNeverMoved;
  std::uint64_t borrowedAt_ = 0;
};

// Bytes held in memory (a copy, or bytes moved in).
class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) { SetMemory(data_); }
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  const std::string& Bytes() const { return data_; }

 protected:
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) override;
  const char* HeldAt(std::int64_t position, std::size_t count) override;

 private:
  std::string data_;
};

// The block of n bytes at another stream's position, as a stream of its own
// at position 0; the other stream moves past it. Bytes that stream holds in
// memory already are read where they are, others are copied. Read in place,
// they are borrowed: the other stream must not be read while the block is,
// as a file stream's read may put other bytes in its buffer. Every read of
// the block checks (HeldBytesMoves) and throws EStreamBorrowError once that
// stream has been read; bytes in memory never move, so a block of them, or
// a copy, reads on. The constructor throws EStreamReadError unless 0 <= n <=
// Remaining() (checked before anything is allocated), or when the bytes
// cannot all be read.
class TBlockStream final : public TStream {
 public:
  TBlockStream(TStream& stream, std::int64_t n);
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  // The block's bytes.
  std::string_view Bytes() const {
    CheckBorrow();
    return bytes_;
  }

 protected:
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) override;
  const char* HeldAt(std::int64_t position, std::size_t count) override;

 private:
  std::string copy_;
  std::string_view bytes_;
};

// A regular file opened read-only (other processes may read and write it
// meanwhile). The size is taken once, at opening; reads go through one
// buffer, so a seek within the buffer reads nothing from the file, and the
// file is never read whole.
class TFileStream final : public TStream {
 public:
  // Throws EFileError when the file cannot be opened or is no regular file.
  explicit TFileStream(const std::string& path);
  // A file the caller found to be a regular file of knownSize bytes when it
  // listed its folder: opened without a further look at its type or size
  // (a negative knownSize is unknown and is looked up as above). The size
  // only bounds what is read: a file that shrank since gives short reads,
  // one that grew is read up to that size, and something else now standing
  // at the path gives failed reads.
  TFileStream(const std::string& path, std::int64_t knownSize);
  ~TFileStream() override;
  std::int64_t Size() const override { return size_; }
  void ConfirmSize() override;
  const std::uint64_t& HeldBytesMoves() const override { return reads_; }

 protected:
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) override;
  const char* HeldAt(std::int64_t position, std::size_t count) override;

 private:
  static constexpr std::size_t kBufferSize = 16384;
  // A refill after a jump forward (a reader passing over a block it does not
  // want) reads this much and grows again while reads stay sequential, so a
  // walk over many chunk headers reads little more than the headers.
  static constexpr std::size_t kJumpRefillSize = 64;
  // The buffer, got on the first buffered read (see Stream.cpp).
  char* Buffer();

  TUniqueFd fd_;
  std::int64_t size_ = 0;
  char* buffer_ = nullptr;
  std::unique_ptr<char[]> ownBuffer_;
  std::size_t bufferCapacity_ = 0;
  bool borrowed_ = false;
  bool sizeConfirmed_ = true;
  std::int64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
  std::size_t refillSize_ = kBufferSize;
  std::int64_t lastReadEnd_ = 0;
  // The reads of the file so far: the moves of the buffer's bytes.
  std::uint64_t reads_ = 0;
};

// A read-only view of length bytes of another stream from offset on (cut at
// the end of that stream). Its positions count from the window's start.
// Reading moves the underlying stream's position.
class TStreamWindow final : public TStream {
 public:
  TStreamWindow(TStream& base, std::int64_t offset, std::int64_t length);
  std::int64_t Size() const override { return length_; }
  void ConfirmSize() override;
  const std::uint64_t& HeldBytesMoves() const override { return base_.HeldBytesMoves(); }

 protected:
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) override;
  const char* HeldAt(std::int64_t position, std::size_t count) override;

 private:
  TStream& base_;
  std::int64_t offset_;
  std::int64_t length_;
};

// The block of n bytes at the stream's position, as a memory stream at
// position 0; the stream moves past it. Throws EStreamReadError unless
// 0 <= n <= Remaining() (checked before anything is allocated).
std::unique_ptr<TMemoryStream> CopyBlock(TStream& stream, std::int64_t n);

// offset + delta in 64 bits; a sum that overflows gives INT64_MAX (a
// position past every end).
std::int64_t OffsetAdd(std::int64_t offset, std::int64_t delta);

// A double as a 32-bit integer, rounded half to even; false for NaN,
// infinity or a value outside the range.
bool DoubleToInt32(double value, std::int32_t& result);
bool DoubleToInt64(double value, std::int64_t& result);

}  // namespace brix
