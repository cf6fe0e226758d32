// Linux implementation of the operating-system layer.
#include "common/PlatformUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/Exceptions.h"

namespace brix {

namespace fs = std::filesystem;

std::string TPlatformUtils::ExecutablePath() {
  std::string buffer(4096, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "";
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string TPlatformUtils::CurrentDir() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

std::string TPlatformUtils::ExpandFileName(const std::string& path) {
  if (path.empty()) return path;
  fs::path p(path);
  if (p.is_relative()) {
    std::string cwd = CurrentDir();
    p = fs::path(cwd.empty() ? std::string("/") : cwd) / p;
  }
  return p.lexically_normal().string();
}

bool TPlatformUtils::FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  // A dangling link is still an entry, and it is not a folder.
  return lstat(path.c_str(), &st) == 0;
}

bool TPlatformUtils::DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TPlatformUtils::TPathState TPlatformUtils::StateOf(const std::string& path) {
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return TPathState::Missing;
  if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) return TPathState::File;
  return S_ISDIR(st.st_mode) ? TPathState::Folder : TPathState::File;
}

bool TPlatformUtils::ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  std::error_code ec;
  fs::create_directories(fs::path(path), ec);
  return DirectoryExists(path);
}

std::string TPlatformUtils::HomeDir() {
  // Only $HOME counts: a program run without one (a service, a cron job with
  // a cleared environment) must not pick a folder behind the user's back.
  const char* home = std::getenv("HOME");
  return (home != nullptr && home[0] != '\0') ? std::string(home) : std::string();
}

std::string TPlatformUtils::ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The base-directory convention ignores a relative value.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  std::string home = HomeDir();
  if (home.empty()) return "";
  return IncludeTrailingPathDelimiter(home) + ".config";
}

bool TPlatformUtils::ReadDirectory(const std::string& folder, std::vector<TDirEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  int dfd = dirfd(dir);
  while (struct dirent* de = readdir(dir)) {
    const char* name = de->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    TDirEntry entry;
    entry.Name = name;
    unsigned char type = de->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st;
      if (type == DT_LNK) entry.IsLink = true;
      if (fstatat(dfd, name, &st, 0) == 0) {
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_FIFO;
      } else if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        entry.IsLink = true;
        type = DT_REG;  // a dangling link counts as a file
      } else {
        continue;  // vanished while we looked
      }
    }
    entry.Kind = type == DT_REG ? TEntryKind::File : type == DT_DIR ? TEntryKind::Folder : TEntryKind::System;
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const TDirEntry& a, const TDirEntry& b) { return a.Name < b.Name; });
  return true;
}

bool TPlatformUtils::GetFileInfo(const std::string& path, TFileInfo& info) {
  if (path.empty()) return false;
  struct statx sx;
  unsigned int mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME;
  if (statx(AT_FDCWD, path.c_str(), 0, mask, &sx) != 0 &&
      statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
    return false;
  info.IsDirectory = S_ISDIR(sx.stx_mode);
  info.IsRegular = S_ISREG(sx.stx_mode);
  info.Size = static_cast<std::int64_t>(sx.stx_size);
  info.ModifiedSec = sx.stx_mtime.tv_sec;
  info.ModifiedNsec = sx.stx_mtime.tv_nsec;
  info.AccessedSec = sx.stx_atime.tv_sec;
  info.AccessedNsec = sx.stx_atime.tv_nsec;
  bool hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
  info.CreatedSec = hasBirth ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  info.CreatedNsec = hasBirth ? sx.stx_btime.tv_nsec : sx.stx_mtime.tv_nsec;
  return true;
}

int TPlatformUtils::OpenForReading(const std::string& path) {
  if (path.empty()) return -1;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

long TPlatformUtils::ReadBytes(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

void TPlatformUtils::CloseFile(int fd) {
  if (fd >= 0) close(fd);
}

int TPlatformUtils::OpenForReadingOrThrow(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EFileError("Unable to open file \"" + path + "\": " + ErrorText(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    throw EFileError("Unable to open file \"" + path + "\": " + ErrorText(err));
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    throw EFileError("Unable to open file \"" + path +
                     "\": " + (S_ISDIR(st.st_mode) ? ErrorText(EISDIR) : std::string("Not a regular file")));
  }
  return fd;
}

std::int64_t TPlatformUtils::FileSizeOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

long TPlatformUtils::ReadBytesAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  for (;;) {
    ssize_t n = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

std::string TPlatformUtils::ReadFile(const std::string& path) {
  int fd = OpenForReadingOrThrow(path);
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      throw EFileError("Unable to read file \"" + path + "\": " + ErrorText(err));
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

namespace {

// copy_file_range is refused between some file systems and by some kernels;
// these errors mean "copy the bytes yourself", not a failure of the copy.
bool CopyRangeUnsupported(int error) {
  return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EPERM;
}

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Copies from the current offsets to the end of the input.
int CopyBytes(int in, int out) {
  bool useRange = true;
  bool copiedAny = false;
  for (;;) {
    if (useRange) {
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
      if (n > 0) {
        copiedAny = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && !CopyRangeUnsupported(errno)) return errno;
      // Some pseudo file systems report an empty file here although reading
      // it gives bytes: an immediate end is confirmed by reading.
      if (n == 0 && copiedAny) return 0;
      useRange = false;
      continue;
    }
    char buffer[65536];
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (int err = WriteAll(out, buffer, static_cast<std::size_t>(n)); err != 0) return err;
  }
}

struct timespec LocalToTimespec(TDateTime local) {
  struct timespec ts {};
  ts.tv_sec = static_cast<std::time_t>(LocalDateTimeToUnix(local));
  // Both conversions round the value to the same millisecond.
  ts.tv_nsec = static_cast<long>(DecodeDateTime(local).Millisecond) * 1000000L;
  return ts;
}

}  // namespace

int TPlatformUtils::RenameNoReplace(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  struct stat st;
  if (source == target) return lstat(source.c_str(), &st) == 0 ? 0 : errno;
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int renameError = errno;
  if (renameError != EINVAL && renameError != ENOSYS) return renameError;
  if (lstat(source.c_str(), &st) != 0) return errno;
  // A folder cannot be hard-linked, and a plain rename could replace a target.
  if (S_ISDIR(st.st_mode)) return renameError;
  if (link(source.c_str(), target.c_str()) != 0) return errno;
  if (unlink(source.c_str()) != 0) {
    const int err = errno;
    unlink(target.c_str());
    return err;
  }
  return 0;
}

int TPlatformUtils::MoveFileAcrossFileSystems(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return errno;
  // A copy would not bring a folder or a link across as what it is.
  if (!S_ISREG(st.st_mode)) return EXDEV;
  if (int err = CopyFileExclusive(source, target); err != 0) return err;
  if (unlink(source.c_str()) != 0) {
    const int err = errno;
    unlink(target.c_str());
    return err;
  }
  return 0;
}

int TPlatformUtils::CopyFileExclusive(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  const int in = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (fstat(in, &st) != 0) {
    const int err = errno;
    close(in);
    return err;
  }
  if (!S_ISREG(st.st_mode)) {
    close(in);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    const int err = errno;
    close(in);
    return err;
  }
  int err = CopyBytes(in, out);
  if (err == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) err = errno;
  }
  close(in);
  if (close(out) != 0 && err == 0) err = errno;
  // The target was created by this call (O_EXCL), so removing it loses nothing.
  if (err != 0) unlink(target.c_str());
  return err;
}

int TPlatformUtils::CreateFileExclusive(const std::string& path, std::string_view content) {
  if (path.empty()) return ENOENT;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int err = WriteAll(fd, content.data(), content.size());
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) unlink(path.c_str());
  return err;
}

void TPlatformUtils::SetFileTimes(const std::string& fileName, TDateTime /*created*/, TDateTime accessed,
                                  TDateTime modified) {
  SetFileTimes(fileName, &accessed, &modified);
}

void TPlatformUtils::SetFileTimes(const std::string& fileName, const TDateTime* accessed,
                                  const TDateTime* modified) {
  struct timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (accessed != nullptr) times[0] = LocalToTimespec(*accessed);
  if (modified != nullptr) times[1] = LocalToTimespec(*modified);
  if (fileName.empty() || utimensat(AT_FDCWD, fileName.c_str(), times, 0) != 0)
    throw Exception("Could not change timestamp");
}

std::uint64_t TPlatformUtils::DeviceOf(const std::string& path) {
  std::string current = ExpandFileName(path.empty() ? std::string(".") : path);
  struct stat st;
  if (lstat(current.c_str(), &st) == 0) return static_cast<std::uint64_t>(st.st_dev);
  while (current.size() > 1) {
    while (current.size() > 1 && current.back() == PathDelim) current.pop_back();
    const std::size_t pos = current.rfind(PathDelim);
    if (pos == std::string::npos) break;
    current.resize(pos == 0 ? 1 : pos);
    if (stat(current.c_str(), &st) == 0) return static_cast<std::uint64_t>(st.st_dev);
  }
  return 0;
}

bool TPlatformUtils::SameFileSystem(const std::string& a, const std::string& b) {
  return DeviceOf(a) == DeviceOf(b);
}

std::string TPlatformUtils::ErrorText(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (path.empty() || path.back() == TPlatformUtils::PathDelim) return path;
  return path + TPlatformUtils::PathDelim;
}

std::string ExtractFilePath(const std::string& path) {
  size_t pos = path.rfind(TPlatformUtils::PathDelim);
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path) {
  size_t pos = path.rfind(TPlatformUtils::PathDelim);
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

}  // namespace brix
