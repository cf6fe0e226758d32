// Appending through a mapping of reserved space; see FileAppender.h.
#include "common/FileAppender.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/DiskChanges.h"

namespace brix {

namespace {
// Mapped in steps of this size (a multiple of every page size in use).
constexpr std::int64_t kChunk = 1 << 20;
}  // namespace

TFileAppender::~TFileAppender() { Finish(); }

void TFileAppender::Start(TUniqueFd fd, std::int64_t length) {
  Finish();
  fd_ = std::move(fd);
  length_ = length;
  writeEach_ = false;
  // A file system that cannot reserve space (or map the file) gets one write
  // an append: a mapping of space that is not reserved could fail on a full
  // disk with a signal instead of an error.
  if (MapChunkAt(length_ - length_ % kChunk) != 0) writeEach_ = true;
}

int TFileAppender::MapChunkAt(std::int64_t offset) {
  if (const int err = SystemCalls().Allocate(fd_.Get(), offset, kChunk); err != 0) return err;
  void* address = nullptr;
  if (const int err = SystemCalls().MapShared(fd_.Get(), offset, static_cast<std::size_t>(kChunk), address);
      err != 0) {
    SystemCalls().Truncate(fd_.Get(), length_);
    return err;
  }
  map_ = static_cast<char*>(address);
  mapOffset_ = offset;
  mapSize_ = static_cast<std::size_t>(kChunk);
  return 0;
}

int TFileAppender::Unmap() {
  if (map_ == nullptr) return 0;
  const int err = SystemCalls().Unmap(map_, mapSize_);
  map_ = nullptr;
  mapSize_ = 0;
  return err;
}

int TFileAppender::Append(std::string_view bytes) {
  if (!fd_.IsOpen()) return EBADF;
  if (writeEach_) {
    if (const int err = WriteBytes(fd_.Get(), bytes); err != 0) return err;
    length_ += static_cast<std::int64_t>(bytes.size());
    return 0;
  }
  while (!bytes.empty()) {
    const std::int64_t room = mapOffset_ + static_cast<std::int64_t>(mapSize_) - length_;
    if (room == 0) {
      if (const int err = Unmap(); err != 0) return err;
      if (const int err = MapChunkAt(length_); err != 0) return err;
      continue;
    }
    const std::size_t part = std::min(bytes.size(), static_cast<std::size_t>(room));
    std::memcpy(map_ + (length_ - mapOffset_), bytes.data(), part);
    length_ += static_cast<std::int64_t>(part);
    bytes.remove_prefix(part);
  }
  return 0;
}

int TFileAppender::Finish() {
  if (!fd_.IsOpen()) return 0;
  int result = Unmap();
  if (!writeEach_) {
    const int err = SystemCalls().Truncate(fd_.Get(), length_);
    if (result == 0) result = err;
  }
  const int err = fd_.Close();
  return result != 0 ? result : err;
}

}  // namespace brix
