// The operating-system layer's logic (the no-replace rename and its fallback,
// the move across file systems, exclusive copies, folder listings), built on
// the primitive calls of SystemCalls().
#include "common/PlatformUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/Exceptions.h"
#include "common/SystemCalls.h"

namespace brix {

namespace fs = std::filesystem;

std::string TPlatformUtils::ExecutablePath() {
  std::string path;
  return SystemCalls().ExecutablePath(path) == 0 ? path : std::string();
}

std::string TPlatformUtils::CurrentDir() {
  std::string path;
  return SystemCalls().CurrentDir(path) == 0 ? path : std::string();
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
  TStatInfo st;
  if (SystemCalls().Stat(path, st) == 0) return st.Type != TFileType::Directory;
  // A dangling link is still an entry, and it is not a folder.
  return SystemCalls().Lstat(path, st) == 0;
}

bool TPlatformUtils::DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  TStatInfo st;
  return SystemCalls().Stat(path, st) == 0 && st.Type == TFileType::Directory;
}

TPlatformUtils::TPathState TPlatformUtils::StateOf(const std::string& path) {
  TStatInfo st;
  if (path.empty() || SystemCalls().Lstat(path, st) != 0) return TPathState::Missing;
  if (st.Type == TFileType::Link && SystemCalls().Stat(path, st) != 0) return TPathState::File;
  return st.Type == TFileType::Directory ? TPathState::Folder : TPathState::File;
}

bool TPlatformUtils::ForceDirectories(const std::string& path) { return CreateFolders(path) == 0; }

int TPlatformUtils::CreateFolders(const std::string& path) {
  if (path.empty()) return ENOENT;
  if (DirectoryExists(path)) return 0;
  // Every missing folder from the top down; the first one that cannot be
  // made ends the walk.
  std::size_t end = 0;
  while (end < path.size()) {
    end = std::min(path.find(PathDelim, end + 1), path.size());
    const std::string folder = path.substr(0, end);
    if (folder.back() == PathDelim || DirectoryExists(folder)) continue;
    const int err = SystemCalls().MakeDir(folder, 0777);
    if (err == EEXIST) {
      if (DirectoryExists(folder)) continue;  // made by someone else meanwhile
      return ENOTDIR;
    }
    if (err != 0) return err;
  }
  return DirectoryExists(path) ? 0 : ENOENT;
}

std::string TPlatformUtils::HomeDir() {
  // Only $HOME counts: a program run without one (a service, a cron job with
  // a cleared environment) must not pick a folder behind the user's back.
  const std::optional<std::string> home = SystemCalls().GetEnv("HOME");
  return home && home->starts_with(PathDelim) ? *home : std::string();
}

std::string TPlatformUtils::ConfigHome() {
  const std::optional<std::string> xdg = SystemCalls().GetEnv("XDG_CONFIG_HOME");
  // The base-directory convention ignores a relative value.
  if (xdg && xdg->starts_with(PathDelim)) return *xdg;
  std::string home = HomeDir();
  if (home.empty()) return "";
  return IncludeTrailingPathDelimiter(home) + ".config";
}

std::int64_t TPlatformUtils::MonotonicMs() { return SystemCalls().MonotonicMs(); }

void TPlatformUtils::IgnoreBrokenPipe() { SystemCalls().IgnoreBrokenPipe(); }

void TPlatformUtils::ExitProcess(int code) {
  SystemCalls().ExitProcess(code);
  std::abort();  // an implementation that returned would break its promise
}

int TPlatformUtils::CatchInterrupts() { return SystemCalls().CatchInterrupts(); }

void TPlatformUtils::ReleaseInterrupts() { SystemCalls().ReleaseInterrupts(); }

bool TPlatformUtils::InterruptRequested() { return SystemCalls().InterruptRequested(); }

void TPlatformUtils::StopWhenInterrupted() {
  if (InterruptRequested()) throw EInterrupted(kInterruptedBeforeAnyChange);
}

TInterruptCatcher::TInterruptCatcher() { TPlatformUtils::CatchInterrupts(); }

TInterruptCatcher::~TInterruptCatcher() { TPlatformUtils::ReleaseInterrupts(); }

bool TPlatformUtils::ReadDirectory(const std::string& folder, std::vector<TDirEntry>& entries) {
  entries.clear();
  TSystemCalls& sys = SystemCalls();
  TUniqueDir dir;
  if (sys.OpenDir(folder.empty() ? std::string(".") : folder, dir) != 0) return false;
  TRawDirEntry raw;
  while (sys.ReadDir(dir.Get(), raw)) {
    if (raw.Name == "." || raw.Name == "..") continue;
    TDirEntry entry;
    TFileType type = raw.Type;
    if (type == TFileType::Link || type == TFileType::Unknown) {
      TStatInfo st;
      if (type == TFileType::Link) entry.IsLink = true;
      if (sys.StatAt(dir.Get(), raw.Name, true, st) == 0) {
        type = st.Type == TFileType::Regular || st.Type == TFileType::Directory ? st.Type : TFileType::Other;
      } else if (sys.StatAt(dir.Get(), raw.Name, false, st) == 0 && st.Type == TFileType::Link) {
        entry.IsLink = true;
        type = TFileType::Regular;  // a dangling link counts as a file
      } else {
        continue;  // vanished while we looked
      }
    }
    entry.Kind = type == TFileType::Regular     ? TEntryKind::File
                 : type == TFileType::Directory ? TEntryKind::Folder
                                                : TEntryKind::System;
    entry.Name = std::move(raw.Name);
    entries.push_back(std::move(entry));
  }
  dir.Close();
  std::sort(entries.begin(), entries.end(),
            [](const TDirEntry& a, const TDirEntry& b) { return a.Name < b.Name; });
  return true;
}

namespace {

void ToFileInfo(const TStatInfo& sx, TFileInfo& info) {
  info.IsDirectory = sx.Type == TFileType::Directory;
  info.IsRegular = sx.Type == TFileType::Regular;
  // Links are followed where they lead anywhere; one still seen is dangling.
  info.IsDanglingLink = sx.Type == TFileType::Link;
  info.Permissions = sx.Permissions;
  info.Owner = sx.Owner;
  info.Device = sx.Device;
  info.Size = sx.Size;
  info.ModifiedSec = sx.Modified.Sec;
  info.ModifiedNsec = sx.Modified.Nsec;
  info.AccessedSec = sx.Accessed.Sec;
  info.AccessedNsec = sx.Accessed.Nsec;
  const TTimeSpec& created = sx.HasBirthTime ? sx.Birth : sx.Modified;
  info.CreatedSec = created.Sec;
  info.CreatedNsec = created.Nsec;
}

}  // namespace

bool TPlatformUtils::GetFileInfo(const std::string& path, TFileInfo& info) {
  if (path.empty()) return false;
  TStatInfo sx;
  if (SystemCalls().Statx(path, true, sx) != 0 && SystemCalls().Statx(path, false, sx) != 0) return false;
  ToFileInfo(sx, info);
  return true;
}

TUniqueFd TPlatformUtils::OpenFolderHandle(const std::string& folder) {
  TUniqueFd fd;
  if (folder.empty() || SystemCalls().Open(folder, kOpenFolderHandle, 0, fd) != 0) return TUniqueFd();
  return fd;
}

bool TPlatformUtils::GetFileInfoAt(const TUniqueFd& folder, const std::string& name, TFileInfo& info) {
  if (name.empty() || !folder.IsOpen()) return false;
  TStatInfo sx;
  TSystemCalls& sys = SystemCalls();
  if (sys.StatxAt(folder.Get(), name, true, sx) != 0 && sys.StatxAt(folder.Get(), name, false, sx) != 0)
    return false;
  ToFileInfo(sx, info);
  return true;
}

bool TPlatformUtils::GetEntryInfo(const std::string& path, TFileInfo& info) {
  TStatInfo sx;
  if (path.empty() || SystemCalls().Statx(path, false, sx) != 0) return false;
  ToFileInfo(sx, info);
  info.IsDanglingLink = false;  // not followed: a link may well lead somewhere
  return true;
}

int TPlatformUtils::AccessError(const std::string& path, unsigned what) {
  if (path.empty()) return ENOENT;
  return SystemCalls().Access(path, what);
}

std::uint32_t TPlatformUtils::EffectiveUid() { return SystemCalls().EffectiveUid(); }

TUniqueFd TPlatformUtils::OpenForReading(const std::string& path) {
  TUniqueFd fd;
  if (path.empty() || SystemCalls().Open(path, kOpenReadOnly | kOpenNonBlock, 0, fd) != 0) return TUniqueFd();
  TStatInfo st;
  if (SystemCalls().Fstat(fd.Get(), st) != 0 || st.Type != TFileType::Regular) return TUniqueFd();
  return fd;
}

long TPlatformUtils::ReadBytes(int fd, void* buffer, std::size_t size) {
  for (;;) {
    std::size_t done = 0;
    const int err = SystemCalls().Read(fd, buffer, size, done);
    if (err == 0) return static_cast<long>(done);
    if (err != EINTR) return -1;
  }
}

TUniqueFd TPlatformUtils::OpenForReadingOrThrow(const std::string& path) {
  TUniqueFd fd;
  if (const int err = SystemCalls().Open(path, kOpenReadOnly | kOpenNonBlock, 0, fd); err != 0)
    throw EFileError("Unable to open file \"" + path + "\": " + ErrorText(err));
  TStatInfo st;
  if (const int err = SystemCalls().Fstat(fd.Get(), st); err != 0)
    throw EFileError("Unable to open file \"" + path + "\": " + ErrorText(err));
  if (st.Type != TFileType::Regular) {
    throw EFileError(
        "Unable to open file \"" + path +
        "\": " + (st.Type == TFileType::Directory ? ErrorText(EISDIR) : std::string("Not a regular file")));
  }
  return fd;
}

std::int64_t TPlatformUtils::FileSizeOf(int fd) {
  TStatInfo st;
  if (SystemCalls().Fstat(fd, st) != 0) return -1;
  return st.Size;
}

long TPlatformUtils::ReadBytesAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  for (;;) {
    std::size_t done = 0;
    const int err = SystemCalls().Pread(fd, buffer, size, offset, done);
    if (err == 0) return static_cast<long>(done);
    if (err != EINTR) return -1;
  }
}

std::string TPlatformUtils::ReadFile(const std::string& path) {
  const TUniqueFd fd(OpenForReadingOrThrow(path));
  std::string data;
  char buffer[65536];
  for (;;) {
    std::size_t n = 0;
    const int err = SystemCalls().Read(fd.Get(), buffer, sizeof buffer, n);
    if (err == EINTR) continue;
    if (err != 0) throw EFileError("Unable to read file \"" + path + "\": " + ErrorText(err));
    if (n == 0) break;
    data.append(buffer, n);
  }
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
    std::size_t n = 0;
    const int err = SystemCalls().Write(fd, data, size, n);
    if (err == EINTR) continue;
    if (err != 0) return err;
    data += n;
    size -= n;
  }
  return 0;
}

// Copies from the current offsets to the end of the input.
int CopyBytes(int in, int out) {
  bool useRange = true;
  bool copiedAny = false;
  for (;;) {
    if (useRange) {
      std::size_t n = 0;
      const int err = SystemCalls().CopyFileRange(in, out, std::size_t{1} << 30, n);
      if (err == 0 && n > 0) {
        copiedAny = true;
        continue;
      }
      if (err == EINTR) continue;
      if (err != 0 && !CopyRangeUnsupported(err)) return err;
      // Some pseudo file systems report an empty file here although reading
      // it gives bytes: an immediate end is confirmed by reading.
      if (err == 0 && copiedAny) return 0;
      useRange = false;
      continue;
    }
    char buffer[65536];
    std::size_t n = 0;
    const int err = SystemCalls().Read(in, buffer, sizeof buffer, n);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (n == 0) return 0;
    if (const int writeError = WriteAll(out, buffer, n); writeError != 0) return writeError;
  }
}

TTimeSpec LocalToTimeSpec(TDateTime local) {
  // Both conversions round the value to the same millisecond.
  return {LocalDateTimeToUnix(local), static_cast<std::int64_t>(DecodeDateTime(local).Millisecond) * 1000000};
}

}  // namespace

int TPlatformUtils::RenameNoReplace(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  TSystemCalls& sys = SystemCalls();
  TStatInfo st;
  if (source == target) return sys.Lstat(source, st);
  const int renameError = sys.RenameNoReplace(source, target);
  if (renameError == 0) return 0;
  if (renameError != EINVAL && renameError != ENOSYS) return renameError;
  if (const int err = sys.Lstat(source, st); err != 0) return err;
  // A folder cannot be hard-linked, and a plain rename could replace a target.
  if (st.Type == TFileType::Directory) return renameError;
  if (const int err = sys.Link(source, target); err != 0) return err;
  if (const int err = sys.Unlink(source); err != 0) {
    sys.Unlink(target);
    return err;
  }
  return 0;
}

int TPlatformUtils::MoveFileAcrossFileSystems(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  TSystemCalls& sys = SystemCalls();
  TStatInfo st;
  if (const int err = sys.Lstat(source, st); err != 0) return err;
  // A copy would not bring a folder or a link across as what it is.
  if (st.Type != TFileType::Regular) return EXDEV;
  if (const int err = CopyFileExclusive(source, target); err != 0) return err;
  if (const int err = sys.Unlink(source); err != 0) {
    sys.Unlink(target);
    return err;
  }
  return 0;
}

namespace {

// What O_TMPFILE answers where the file system or the kernel cannot make an
// unnamed file: the copy then goes through a hidden name.
bool UnnamedFileUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The bytes and the times of the source into the open copy.
int FillCopy(int in, const TStatInfo& st, TUniqueFd& out) {
  int err = CopyBytes(in, out.Get());
  if (err == 0) err = SystemCalls().Futimens(out.Get(), TFileTimes{st.Accessed, st.Modified});
  return err;
}

// The copy is made in a file without a name and linked to the target once
// complete, so a killed process leaves either nothing or the whole copy.
int CopyThroughUnnamedFile(int in, const TStatInfo& st, TUniqueFd out, const std::string& target) {
  TSystemCalls& sys = SystemCalls();
  int err = FillCopy(in, st, out);
  if (err == 0) err = sys.LinkOpenFile(out.Get(), target);
  const bool linked = err == 0;
  if (const int closeError = out.Close(); closeError != 0 && err == 0) err = closeError;
  // A close that reports a failed write makes the linked copy worthless.
  if (err != 0 && linked) sys.Unlink(target);
  return err;
}

// Where no unnamed file can be made: a hidden name in the target's folder,
// renamed to the target once complete and removed on every failure. A
// killed process may leave the hidden file, never a part under the target.
int CopyThroughHiddenName(int in, const TStatInfo& st, const std::string& folder, const std::string& target) {
  TSystemCalls& sys = SystemCalls();
  const unsigned flags = kOpenWriteOnly | kOpenCreate | kOpenExclusive;
  const TTimeSpec now = sys.RealTime();
  TUniqueFd out;
  std::string hidden;
  // Names left by killed runs are passed over; a name keeps being taken only
  // when something else is wrong, so the tries are few.
  constexpr int kTries = 16;
  int err = EEXIST;
  for (int attempt = 0; attempt < kTries && err == EEXIST; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".brixc-%llx-%d.part",
                  static_cast<unsigned long long>(now.Sec * 1000000000 + now.Nsec), attempt);
    hidden = folder + name;
    err = sys.Open(hidden, flags, st.Permissions & 0777, out);
  }
  if (err != 0) return err;
  err = FillCopy(in, st, out);
  if (const int closeError = out.Close(); closeError != 0 && err == 0) err = closeError;
  if (err == 0) err = TPlatformUtils::RenameNoReplace(hidden, target);
  if (err != 0) sys.Unlink(hidden);
  return err;
}

}  // namespace

int TPlatformUtils::CopyFileExclusive(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  TSystemCalls& sys = SystemCalls();
  TUniqueFd in;
  if (const int err = sys.Open(source, kOpenReadOnly | kOpenNonBlock, 0, in); err != 0) return err;
  TStatInfo st;
  if (const int err = sys.Fstat(in.Get(), st); err != 0) return err;
  if (st.Type != TFileType::Regular) return st.Type == TFileType::Directory ? EISDIR : EINVAL;
  // A target that is there already fails before any byte is copied; the
  // link or rename at the end never replaces one that appears meanwhile.
  TStatInfo existing;
  if (sys.Lstat(target, existing) == 0) return EEXIST;
  std::string folder = ExtractFilePath(target);
  if (folder.empty()) folder = "./";
  TUniqueFd out;
  const int err = sys.OpenUnnamedFile(folder, st.Permissions & 0777, out);
  if (err == 0) return CopyThroughUnnamedFile(in.Get(), st, std::move(out), target);
  if (!UnnamedFileUnsupported(err)) return err;
  return CopyThroughHiddenName(in.Get(), st, folder, target);
}

int TPlatformUtils::CreateFileExclusive(const std::string& path, std::string_view content) {
  TUniqueFd fd;
  int err = CreateFileExclusive(path, content, fd);
  if (err != 0) return err;
  err = fd.Close();
  if (err != 0) SystemCalls().Unlink(path);
  return err;
}

int TPlatformUtils::CreateFileExclusive(const std::string& path, std::string_view content, TUniqueFd& fd) {
  if (path.empty()) return ENOENT;
  TUniqueFd created;
  // Kept open for more: readable too, so it can be mapped for writing.
  const unsigned flags = kOpenReadWrite | kOpenCreate | kOpenExclusive;
  if (const int err = SystemCalls().Open(path, flags, 0666, created); err != 0) return err;
  if (const int err = WriteAll(created.Get(), content.data(), content.size()); err != 0) {
    created.Close();
    SystemCalls().Unlink(path);
    return err;
  }
  fd = std::move(created);
  return 0;
}

int TPlatformUtils::WriteBytes(int fd, std::string_view data) {
  return WriteAll(fd, data.data(), data.size());
}

int TPlatformUtils::OpenEmptyFile(const std::string& path, TUniqueFd& fd) {
  if (path.empty()) return ENOENT;
  // Not blocking: a FIFO put in the file's place must not hang the program.
  if (const int err = SystemCalls().Open(path, kOpenWriteOnly | kOpenNonBlock, 0, fd); err != 0)
    return err == EISDIR || err == ENXIO ? EEXIST : err;
  TStatInfo st;
  if (const int err = SystemCalls().Fstat(fd.Get(), st); err != 0) return err;
  if (st.Type != TFileType::Regular || st.Size != 0) {
    fd.Close();
    return EEXIST;
  }
  return 0;
}

int TPlatformUtils::FillEmptyFile(const std::string& path, std::string_view content) {
  TUniqueFd fd;
  if (const int err = OpenEmptyFile(path, fd); err != 0) return err;
  const int err = WriteAll(fd.Get(), content.data(), content.size());
  const int closeError = fd.Close();
  return err != 0 ? err : closeError;
}

int TPlatformUtils::RemoveFile(const std::string& path) {
  if (path.empty()) return ENOENT;
  return SystemCalls().Unlink(path);
}

void TPlatformUtils::SetFileTimes(const std::string& fileName, TDateTime /*created*/, TDateTime accessed,
                                  TDateTime modified) {
  SetFileTimes(fileName, &accessed, &modified);
}

void TPlatformUtils::SetFileTimes(const std::string& fileName, const TDateTime* accessed,
                                  const TDateTime* modified) {
  TFileTimes times;
  if (accessed != nullptr) times.Accessed = LocalToTimeSpec(*accessed);
  if (modified != nullptr) times.Modified = LocalToTimeSpec(*modified);
  if (fileName.empty() || SystemCalls().SetTimes(fileName, times) != 0)
    throw Exception("Could not change timestamp");
}

std::uint64_t TPlatformUtils::DeviceOf(const std::string& path) {
  std::string current = ExpandFileName(path.empty() ? std::string(".") : path);
  TStatInfo st;
  if (SystemCalls().Lstat(current, st) == 0) return st.Device;
  while (current.size() > 1) {
    while (current.size() > 1 && current.back() == PathDelim) current.pop_back();
    const std::size_t pos = current.rfind(PathDelim);
    if (pos == std::string::npos) break;
    current.resize(pos == 0 ? 1 : pos);
    if (SystemCalls().Stat(current, st) == 0) return st.Device;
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
