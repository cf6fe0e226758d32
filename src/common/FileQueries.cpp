// File-system queries; see FileQueries.h.
#include "common/FileQueries.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/FileNames.h"

namespace brix {

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  TStatInfo st;
  // Stat follows links, so a link to a folder gives false here; the entry itself is asked about
  // only when Stat fails.
  if (SystemCalls().Stat(path, st) == 0) return st.Type != TFileType::Directory;
  // A dangling link is still an entry, and it is not a folder.
  return SystemCalls().Lstat(path, st) == 0;
}

bool DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  TStatInfo st;
  return SystemCalls().Stat(path, st) == 0 && st.Type == TFileType::Directory;
}

TPathState StateOf(const std::string& path) {
  TStatInfo st;
  if (path.empty() || SystemCalls().Lstat(path, st) != 0) return TPathState::Missing;
  // A Stat that succeeds overwrites st with the target's facts, so the last line judges what the
  // link leads to: a link to a folder gives Folder.
  if (st.Type == TFileType::Link && SystemCalls().Stat(path, st) != 0) return TPathState::File;
  return st.Type == TFileType::Directory ? TPathState::Folder : TPathState::File;
}

bool ReadDirectory(const std::string& folder, std::vector<TDirEntry>& entries) {
  // Cleared before the folder is opened, so a failed call leaves no entries from an earlier folder
  // in a reused vector.
  entries.clear();
  TSystemCalls& sys = SystemCalls();
  TUniqueDir dir;
  // Unlike the path queries above, an empty name is not refused here but means the current folder.
  if (sys.OpenDir(folder.empty() ? std::string(".") : folder, dir) != 0) return false;
  TRawDirEntry raw;
  while (sys.ReadDir(dir.Get(), raw)) {
    if (raw.Name == "." || raw.Name == "..") continue;
    TDirEntry entry;
    TFileType type = raw.Type;
    // Taken from the raw type before links are resolved below: a link to a regular file ends as
    // Kind File with this flag false.
    entry.KindFromEntry = type == TFileType::Regular || type == TFileType::Directory;
    // Unknown means the folder entry carried no type, so it needs a stat just as a link does.
    if (type == TFileType::Link || type == TFileType::Unknown) {
      TStatInfo st;
      if (type == TFileType::Link) entry.IsLink = true;
      if (sys.StatAt(dir.Get(), raw.Name, true, st) == 0) {
        // Only files and folders keep their type; a link to a FIFO becomes Other and so ends as
        // System.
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
    // Moved last, because the StatAt calls above still need raw.Name.
    entry.Name = std::move(raw.Name);
    entries.push_back(std::move(entry));
  }
  dir.Close();
  // Callers rely on this byte order: RememberNames does a binary search in it, and ListFolders
  // walks it backwards to fill its stack.
  std::sort(entries.begin(), entries.end(),
            [](const TDirEntry& a, const TDirEntry& b) { return a.Name < b.Name; });
  return true;
}

namespace {

// Sets every field of info, so a caller may reuse one object without facts of an earlier entry
// showing through.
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

bool GetFileInfo(const std::string& path, TFileInfo& info) {
  if (path.empty()) return false;
  TStatInfo sx;
  // The followed query must come first: a link is then seen only when following it failed, which
  // is what lets ToFileInfo call it dangling. When both fail, info is left untouched.
  if (SystemCalls().Statx(path, true, sx) != 0 && SystemCalls().Statx(path, false, sx) != 0) return false;
  ToFileInfo(sx, info);
  return true;
}

TUniqueFd OpenFolderHandle(const std::string& folder) {
  TUniqueFd fd;
  if (folder.empty() || SystemCalls().Open(folder, kOpenFolderHandle, 0, fd) != 0) return TUniqueFd();
  return fd;
}

// The name is looked up relative to the open handle, so the folder's own path is not resolved
// again for each entry.
bool GetFileInfoAt(const TUniqueFd& folder, const std::string& name, TFileInfo& info) {
  if (name.empty() || !folder.IsOpen()) return false;
  TStatInfo sx;
  TSystemCalls& sys = SystemCalls();
  if (sys.StatxAt(folder.Get(), name, true, sx) != 0 && sys.StatxAt(folder.Get(), name, false, sx) != 0)
    return false;
  ToFileInfo(sx, info);
  return true;
}

bool GetEntryInfo(const std::string& path, TFileInfo& info) {
  TStatInfo sx;
  if (path.empty() || SystemCalls().Statx(path, false, sx) != 0) return false;
  ToFileInfo(sx, info);
  // Must come after ToFileInfo, which marks any link it sees as dangling.
  info.IsDanglingLink = false;  // not followed: a link may well lead somewhere
  return true;
}

int AccessError(const std::string& path, unsigned what) {
  if (path.empty()) return ENOENT;
  return SystemCalls().Access(path, what);
}

std::uint32_t EffectiveUid() { return SystemCalls().EffectiveUid(); }

// Tries the path itself, then cuts one component at a time until something exists. With only "/a"
// present, "/a/b/c" fails, "/a/b" fails, and "/a" gives the device.
std::uint64_t DeviceOf(const std::string& path) {
  std::string current = ExpandFileName(path.empty() ? std::string(".") : path);
  TStatInfo st;
  if (SystemCalls().Lstat(current, st) == 0) return st.Device;
  while (current.size() > 1) {
    while (current.size() > 1 && current.back() == kPathDelim) current.pop_back();
    const std::size_t pos = current.rfind(kPathDelim);
    if (pos == std::string::npos) break;
    // A delimiter at position 0 is the root and is kept: "/x" becomes "/", not an empty string. At
    // one character the outer loop ends.
    current.resize(pos == 0 ? 1 : pos);
    // Stat rather than Lstat, since an entry created below a linked folder lands on the file
    // system the link leads to.
    if (SystemCalls().Stat(current, st) == 0) return st.Device;
  }
  return 0;
}

bool SameFileSystem(const std::string& a, const std::string& b) { return DeviceOf(a) == DeviceOf(b); }

TUniqueFd OpenForReading(const std::string& path) {
  TUniqueFd fd;
  if (path.empty() || SystemCalls().Open(path, kOpenReadOnly | kOpenNonBlock, 0, fd) != 0) return TUniqueFd();
  TStatInfo st;
  // Asks the open descriptor, not the path, so the type checked belongs to the very file that will
  // be read, even if the path is replaced meanwhile.
  if (SystemCalls().Fstat(fd.Get(), st) != 0 || st.Type != TFileType::Regular) return TUniqueFd();
  return fd;
}

long ReadBytes(int fd, void* buffer, std::size_t size) {
  for (;;) {
    std::size_t done = 0;
    const int err = SystemCalls().Read(fd, buffer, size, done);
    // May be less than size, and 0 means the end of the file; ReadLineN takes its last line as
    // ended on 0.
    if (err == 0) return static_cast<long>(done);
    if (err != EINTR) return -1;
  }
}

// As the file position stays put, a caller continues after a short read by advancing offset
// itself, as ReadFileChunk does.
long ReadBytesAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  for (;;) {
    std::size_t done = 0;
    const int err = SystemCalls().Pread(fd, buffer, size, offset, done);
    if (err == 0) return static_cast<long>(done);
    if (err != EINTR) return -1;
  }
}

std::int64_t FileSizeOf(int fd) {
  TStatInfo st;
  if (SystemCalls().Fstat(fd, st) != 0) return -1;
  return st.Size;
}

}  // namespace brix
