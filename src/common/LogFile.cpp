// The console's log file; see LogFile.h.
#include "common/LogFile.h"

#include <cerrno>
#include <utility>

#include "common/Exceptions.h"
#include "common/SystemCalls.h"

namespace brix {

TLogFile::TLogFile(const std::string& path) {
  TSystemCalls& sys = SystemCalls();
  TUniqueFd fd;
  const unsigned flags = kOpenWriteOnly | kOpenCreate | kOpenAppend | kOpenNonBlock;
  int error = sys.Open(path, flags, 0644, fd);
  if (error == 0) {
    TStatInfo st;
    error = sys.Fstat(fd.Get(), st);
    if (error == 0 && st.Type != TFileType::Regular) error = EINVAL;  // a FIFO or device is no log file
    if (error == 0) error = sys.LockExclusive(fd.Get());
  }
  if (error != 0) throw EFileError("Unable to open file \"" + path + "\": " + SystemErrorText(error));
  fd_ = std::move(fd);
}

TLogFile::~TLogFile() = default;

int TLogFile::Append(const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t n = 0;
    const int err = SystemCalls().Write(fd_.Get(), data.data() + done, data.size() - done, n);
    if (err == EINTR) continue;
    if (err != 0) return err;
    // A regular file that takes nothing without an error is full.
    if (n == 0) return ENOSPC;
    done += n;
  }
  return 0;
}

}  // namespace brix
