// Appends records to a file that must keep them even when the process is
// killed: through a shared mapping of disk space reserved in advance, so an
// append is a copy into memory the kernel owns and costs no system call;
// where the file system cannot reserve space, through one write an append.
// Until Finish, the file may end in unused space filled with NUL bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/SystemCalls.h"

namespace brix {

class TFileAppender {
 public:
  TFileAppender() = default;
  ~TFileAppender();
  TFileAppender(const TFileAppender&) = delete;
  TFileAppender& operator=(const TFileAppender&) = delete;

  // Takes the open file, whose bytes up to length stay; appends after them.
  void Start(TUniqueFd fd, std::int64_t length);
  bool IsOpen() const { return fd_.IsOpen(); }
  // 0, or the errno value of the failure (ENOSPC on a full disk).
  int Append(std::string_view bytes);
  // Releases the mapping, cuts the file to what was appended and closes it;
  // 0 or the errno value of the first failure.
  int Finish();

 private:
  int MapChunkAt(std::int64_t offset);
  int Unmap();

  TUniqueFd fd_;
  std::int64_t length_ = 0;  // the file's bytes that count
  bool writeEach_ = false;   // no reserved space: a write an append
  char* map_ = nullptr;
  std::int64_t mapOffset_ = 0;
  std::size_t mapSize_ = 0;
};

}  // namespace brix
