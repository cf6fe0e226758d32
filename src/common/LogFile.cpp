// The console's log file; see LogFile.h.
#include "common/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/Exceptions.h"
#include "common/PlatformUtils.h"

namespace brix {

TLogFile::TLogFile(const std::string& path) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  int error = errno;
  if (fd_ >= 0) {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
      error = errno;
    } else if (!S_ISREG(st.st_mode)) {
      error = EINVAL;  // a FIFO or device is no log file
    } else if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      error = errno;
    } else {
      return;
    }
    close(fd_);
    fd_ = -1;
  }
  throw EFileError("Unable to open file \"" + path + "\": " + TPlatformUtils::ErrorText(error));
}

TLogFile::~TLogFile() {
  if (fd_ >= 0) close(fd_);
}

void TLogFile::Append(const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd_, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace brix
