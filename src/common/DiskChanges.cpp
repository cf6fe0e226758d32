// Changes on disk; see DiskChanges.h. The no-replace rename and its
// fallback, the move across file systems and the exclusive copies are built
// here on the primitive calls of SystemCalls().
#include "common/DiskChanges.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "common/FileNames.h"
#include "common/FileQueries.h"

namespace brix {

int CreateFolders(const std::string& path) {
  if (path.empty()) return ENOENT;
  if (DirectoryExists(path)) return 0;
  // Every missing folder from the top down; the first one that cannot be
  // made ends the walk.
  std::size_t end = 0;
  while (end < path.size()) {
    end = std::min(path.find(kPathDelim, end + 1), path.size());
    const std::string folder = path.substr(0, end);
    if (folder.back() == kPathDelim || DirectoryExists(folder)) continue;
    const int err = SystemCalls().MakeDir(folder, 0777);
    if (err == EEXIST) {
      if (DirectoryExists(folder)) continue;  // made by someone else meanwhile
      return ENOTDIR;
    }
    if (err != 0) return err;
  }
  return DirectoryExists(path) ? 0 : ENOENT;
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

// Copies up to length bytes from the current offsets (to the end of the
// input when length is negative); done gets the count. copy_file_range
// where the kernel takes it, else read and write.
int CopyBytes(int in, int out, std::int64_t length, std::int64_t& done) {
  done = 0;
  bool useRange = true;
  for (;;) {
    const std::int64_t left = length < 0 ? std::numeric_limits<std::int64_t>::max() : length - done;
    if (left <= 0) return 0;
    if (useRange) {
      std::size_t n = 0;
      const auto size = static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t{1} << 30));
      const int err = SystemCalls().CopyFileRange(in, out, size, n);
      if (err == 0 && n > 0) {
        done += static_cast<std::int64_t>(n);
        continue;
      }
      if (err == EINTR) continue;
      if (err != 0 && !CopyRangeUnsupported(err)) return err;
      // Some pseudo file systems report an empty file here although reading
      // it gives bytes: an immediate end is confirmed by reading.
      if (err == 0 && done > 0) return 0;
      useRange = false;
      continue;
    }
    char buffer[65536];
    std::size_t n = 0;
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t{sizeof buffer}));
    const int err = SystemCalls().Read(in, buffer, size, n);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (n == 0) return 0;
    if (const int writeError = WriteAll(out, buffer, n); writeError != 0) return writeError;
    done += static_cast<std::int64_t>(n);
  }
}

// What lseek answers where the kernel cannot find data and holes.
bool SeekDataUnsupported(int error) { return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

// The bytes of a source of the size given into the copy, its holes left
// out: only the ranges that hold data are copied, each at its own offset,
// and the copy is made as long as the source, so a sparse file stays
// sparse. A source that reports no size (some pseudo files give bytes all
// the same), or whose file system cannot tell data from holes, is copied
// byte for byte.
int CopyData(int in, std::int64_t size, int out) {
  TSystemCalls& sys = SystemCalls();
  std::int64_t done = 0;
  if (size <= 0) return CopyBytes(in, out, -1, done);
  std::int64_t end = 0;  // where the copied bytes end
  for (bool first = true;; first = false) {
    std::int64_t data = 0, hole = 0, at = 0;
    int err = sys.Seek(in, end, TSeekFrom::Data, data);
    if (err == ENXIO) break;  // nothing but a hole to the end
    if (err != 0) return first && SeekDataUnsupported(err) ? CopyBytes(in, out, -1, done) : err;
    if ((err = sys.Seek(in, data, TSeekFrom::Hole, hole)) != 0) return err;
    if ((err = sys.Seek(in, data, TSeekFrom::Start, at)) != 0) return err;
    if ((err = sys.Seek(out, data, TSeekFrom::Start, at)) != 0) return err;
    if ((err = CopyBytes(in, out, hole - data, done)) != 0) return err;
    // No byte where data was found: the source got shorter meanwhile.
    if (done <= 0) break;
    end = data + done;
  }
  std::int64_t length = 0;
  if (const int err = sys.Seek(in, 0, TSeekFrom::End, length); err != 0) return err;
  return length > end ? sys.Truncate(out, length) : 0;
}

TTimeSpec LocalToTimeSpec(TDateTime local) {
  // Both conversions round the value to the same millisecond.
  return {LocalDateTimeToUnix(local), static_cast<std::int64_t>(DecodeDateTime(local).Millisecond) * 1000000};
}

}  // namespace

namespace {

// What follows a no-replace rename that failed with renameError: where the
// file system lacks such renames, a file is linked and unlinked instead.
int AfterNoReplaceRename(int renameError, const std::string& source, const std::string& target) {
  if (renameError == 0) return 0;
  if (renameError != EINVAL && renameError != ENOSYS) return renameError;
  TSystemCalls& sys = SystemCalls();
  TStatInfo st;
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

}  // namespace

int RenameNoReplace(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  TSystemCalls& sys = SystemCalls();
  if (source == target) {
    TStatInfo st;
    return sys.Lstat(source, st);
  }
  return AfterNoReplaceRename(sys.RenameNoReplace(source, target), source, target);
}

int TFolderRenamer::Rename(const std::string& source, const std::string& target) {
  // Both paths must name an entry of the same folder, written the same way,
  // and fit the kernel's limit (else the rename by paths fails, and so must
  // this one). "." and ".." are left to the rename by paths.
  const std::size_t cut = source.rfind('/');
  const std::size_t nameStart = cut + 1;
  const auto plainName = [](std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
  };
  if (cut == std::string::npos || source == target || source.size() >= PATH_MAX ||
      target.size() >= PATH_MAX || target.size() <= nameStart ||
      target.compare(0, nameStart, source, 0, nameStart) != 0 ||
      !plainName(std::string_view(source).substr(nameStart)) ||
      !plainName(std::string_view(target).substr(nameStart))) {
    Forget();
    return RenameNoReplace(source, target);
  }
  const std::string_view folder = std::string_view(source).substr(0, nameStart);
  if (folder != folder_ || folder_.empty()) {
    handle_.Close();
    folder_.assign(folder);
    // A folder that cannot be opened is renamed in by paths, which fail as
    // they always did.
    SystemCalls().Open(folder_, kOpenFolderHandle, 0, handle_);
  }
  if (!handle_.IsOpen()) return RenameNoReplace(source, target);
  const int renameError = SystemCalls().RenameNoReplaceAt(handle_.Get(), source.c_str() + nameStart,
                                                          handle_.Get(), target.c_str() + nameStart);
  return AfterNoReplaceRename(renameError, source, target);
}

void TFolderRenamer::Forget() {
  handle_.Close();
  folder_.clear();
}

namespace {

// What O_TMPFILE answers where the file system or the kernel cannot make an
// unnamed file: the copy then goes through a hidden name.
bool UnnamedFileUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// What a copy brings across besides the bytes and the times.
enum class TCopyKind : std::uint8_t {
  Copy,  // owned by the copier, with the source's permission bits less the umask
  Move,  // what a rename keeps: owner and group, the whole mode, extended attributes
};

// The extended attributes of the source that the copy's file system takes.
void CopyXattrs(int in, int out) {
  TSystemCalls& sys = SystemCalls();
  std::vector<std::string> names;
  if (sys.ListXattrs(in, names) != 0) return;
  std::string value;
  for (const std::string& name : names)
    if (sys.GetXattr(in, name, value) == 0) sys.SetXattr(out, name, value);
}

// What a rename keeps, given to the copy of a moved file: its owner and
// group where the process may set them, its extended attributes, then its
// whole mode (after the owner: a change of owner clears the set-id bits).
// What cannot be kept is let go, except the owner for root, who may give a
// file to anyone: there a failure means the file would arrive as root's.
int KeepWhatARenameKeeps(int in, const TStatInfo& st, int out) {
  TSystemCalls& sys = SystemCalls();
  TStatInfo made;
  if (const int err = sys.Fstat(out, made); err != 0) return err;
  bool ownerKept = made.Owner == st.Owner;
  bool groupKept = made.Group == st.Group;
  if (!ownerKept || !groupKept) {
    if (const int err = sys.Fchown(out, st.Owner, st.Group); err == 0) {
      ownerKept = groupKept = true;
    } else if (sys.EffectiveUid() == 0) {
      return err;
    } else if (!groupKept && sys.Fchown(out, kUnchangedId, st.Group) == 0) {
      groupKept = true;  // a group the user belongs to
    }
  }
  // Extended attributes after the owner: a change of owner removes file
  // capabilities.
  CopyXattrs(in, out);
  // A set-id bit lends its owner's or group's rights: not to another's.
  std::uint32_t mode = st.Permissions;
  if (!ownerKept) mode &= ~04000U;
  if (!groupKept) mode &= ~02000U;
  sys.Fchmod(out, mode);
  return 0;
}

// The bytes, what the kind keeps and the times of the source into the
// open copy.
int FillCopy(int in, const TStatInfo& st, TCopyKind kind, TUniqueFd& out) {
  int err = CopyData(in, st.Size, out.Get());
  if (err == 0 && kind == TCopyKind::Move) err = KeepWhatARenameKeeps(in, st, out.Get());
  if (err != 0) return err;
  const int timesError = SystemCalls().Futimens(out.Get(), TFileTimes{st.Accessed, st.Modified});
  // A move lets go of times it cannot keep, as of all else but root's owner;
  // a copy is made with its times or not at all.
  return kind == TCopyKind::Move ? 0 : timesError;
}

// The copy is made in a file without a name and linked to the target once
// complete, so a killed process leaves either nothing or the whole copy.
int CopyThroughUnnamedFile(int in, const TStatInfo& st, TCopyKind kind, TUniqueFd out,
                           const std::string& target) {
  TSystemCalls& sys = SystemCalls();
  int err = FillCopy(in, st, kind, out);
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
int CopyThroughHiddenName(int in, const TStatInfo& st, TCopyKind kind, const std::string& folder,
                          const std::string& target) {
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
  err = FillCopy(in, st, kind, out);
  if (const int closeError = out.Close(); closeError != 0 && err == 0) err = closeError;
  if (err == 0) err = RenameNoReplace(hidden, target);
  if (err != 0) sys.Unlink(hidden);
  return err;
}

int CopyFile(const std::string& source, const std::string& target, TCopyKind kind) {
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
  if (err == 0) return CopyThroughUnnamedFile(in.Get(), st, kind, std::move(out), target);
  if (!UnnamedFileUnsupported(err)) return err;
  return CopyThroughHiddenName(in.Get(), st, kind, folder, target);
}

}  // namespace

int CopyFileExclusive(const std::string& source, const std::string& target) {
  return CopyFile(source, target, TCopyKind::Copy);
}

int MoveFileAcrossFileSystems(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return ENOENT;
  TSystemCalls& sys = SystemCalls();
  TStatInfo st;
  if (const int err = sys.Lstat(source, st); err != 0) return err;
  // A copy would not bring a folder or a link across as what it is.
  if (st.Type != TFileType::Regular) return EXDEV;
  if (const int err = CopyFile(source, target, TCopyKind::Move); err != 0) return err;
  if (const int err = sys.Unlink(source); err != 0) {
    sys.Unlink(target);
    return err;
  }
  return 0;
}

int CreateFileExclusive(const std::string& path, std::string_view content) {
  TUniqueFd fd;
  int err = CreateFileExclusive(path, content, fd);
  if (err != 0) return err;
  err = fd.Close();
  if (err != 0) SystemCalls().Unlink(path);
  return err;
}

int CreateFileExclusive(const std::string& path, std::string_view content, TUniqueFd& fd) {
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

int WriteBytes(int fd, std::string_view data) { return WriteAll(fd, data.data(), data.size()); }

int OpenEmptyFile(const std::string& path, TUniqueFd& fd) {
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

int FillEmptyFile(const std::string& path, std::string_view content) {
  TUniqueFd fd;
  if (const int err = OpenEmptyFile(path, fd); err != 0) return err;
  const int err = WriteAll(fd.Get(), content.data(), content.size());
  const int closeError = fd.Close();
  return err != 0 ? err : closeError;
}

int RemoveFile(const std::string& path) {
  if (path.empty()) return ENOENT;
  return SystemCalls().Unlink(path);
}

int SetFileTimes(const std::string& fileName, TDateTime /*created*/, TDateTime accessed, TDateTime modified) {
  return SetFileTimes(fileName, &accessed, &modified);
}

int SetFileTimes(const std::string& fileName, const TDateTime* accessed, const TDateTime* modified) {
  if (fileName.empty()) return ENOENT;
  TFileTimes times;
  if (accessed != nullptr) times.Accessed = LocalToTimeSpec(*accessed);
  if (modified != nullptr) times.Modified = LocalToTimeSpec(*modified);
  return SystemCalls().SetTimes(fileName, times);
}

namespace {

// Whether a file system holds the time asked when it gives back stored: a
// time rounded down by less than its precision is held; a time moved
// forward never is (rounding never does that, clamping to the first time
// the file system can hold does).
bool TimeHeld(TTimeSpec asked, TTimeSpec stored, std::int64_t precisionSec) {
  if (stored.Sec > asked.Sec || (stored.Sec == asked.Sec && stored.Nsec > asked.Nsec)) return false;
  // Asked times lie within the years 1 to 9999: no subtraction overflows.
  if (stored.Sec < asked.Sec - precisionSec - 1) return false;
  return (asked.Sec - stored.Sec) * 1000000000 + (asked.Nsec - stored.Nsec) < precisionSec * 1000000000;
}

}  // namespace

int SetFileTimesChecked(const std::string& fileName, const TDateTime* accessed, const TDateTime* modified,
                        const TDateTime*& rejected) {
  rejected = nullptr;
  if (const int err = SetFileTimes(fileName, accessed, modified); err != 0) return err;
  TStatInfo st;
  if (const int err = SystemCalls().Stat(fileName, st); err != 0) return err;
  // The coarsest precisions of Linux file systems, FAT's: two seconds for a
  // modification time, the date alone for an access time.
  constexpr std::int64_t kModifiedPrecisionSec = 2;
  constexpr std::int64_t kAccessedPrecisionSec = 86400;
  if (modified != nullptr && !TimeHeld(LocalToTimeSpec(*modified), st.Modified, kModifiedPrecisionSec))
    rejected = modified;
  else if (accessed != nullptr && !TimeHeld(LocalToTimeSpec(*accessed), st.Accessed, kAccessedPrecisionSec))
    rejected = accessed;
  return rejected != nullptr ? EOVERFLOW : 0;
}

}  // namespace brix
