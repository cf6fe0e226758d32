// An append-only text file that stays open for the whole run: the console's
// log. It is locked against other writers while it is open.
#pragma once

#include <string>

#include "common/SystemCalls.h"

namespace brix {

class TLogFile {
 public:
  // Opens the file for appending, creating it when missing; throws
  // EFileError with the system's reason when it cannot be opened or another
  // process holds it.
  explicit TLogFile(const std::string& path);
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Appends the bytes at the end of the file. Never throws: the log must
  // never stop a batch that is already changing the disk. The system's
  // error number when the bytes could not all be written (ENOSPC, EIO),
  // else 0.
  int Append(const std::string& data);

 private:
  TUniqueFd fd_;
};

}  // namespace brix
