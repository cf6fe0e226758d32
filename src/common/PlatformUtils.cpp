// Linux implementation of the operating-system layer.
#include "common/PlatformUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

std::string TPlatformUtils::ReadFile(const std::string& path) {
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
