// File-system queries: whether and what an entry is, its facts (stat), the
// entries of a folder, what the user may do with it, the file system it lies
// on, and reading the bytes of a file that is open. Every call goes through
// SystemCalls() (common/SystemCalls.h), which tests replace. A query never
// changes the disk and never throws: what cannot be found or read is
// answered in the result (false, TPathState::Missing, a handle that is not
// open, -1 bytes, device 0); AccessError gives the errno value, which is its
// answer. Reading a file by name that must be reported when it fails is
// common/FileReading.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/SystemCalls.h"

namespace brix {

enum class TEntryKind : std::uint8_t {
  File,    // regular file, or a link to one, or a dangling link
  Folder,  // folder, or a link to one
  System,  // FIFO, socket, device: never listed as an item
};

struct TDirEntry {
  std::string Name;
  TEntryKind Kind = TEntryKind::File;
  bool IsLink = false;  // the entry itself is a symbolic link
  // The folder entry's own type said a regular file or a folder: no link,
  // and nothing had to be asked to know the kind.
  bool KindFromEntry = false;
};

// What the file system says about one entry. Times are Unix seconds and
// nanoseconds (UTC).
struct TFileInfo {
  bool IsDirectory = false;
  bool IsRegular = false;         // a regular file (a link counts as what it points to)
  bool IsDanglingLink = false;    // a symbolic link that leads nowhere
  std::uint32_t Permissions = 0;  // the mode's permission bits (07777: sticky included)
  std::uint32_t Owner = 0;        // the owner's user id
  std::uint64_t Device = 0;       // the file system that holds it
  std::int64_t Size = 0;
  std::int64_t ModifiedSec = 0, ModifiedNsec = 0;
  std::int64_t AccessedSec = 0, AccessedNsec = 0;
  // The birth time where the file system keeps one, else the modification time.
  std::int64_t CreatedSec = 0, CreatedNsec = 0;
};

// The entry exists and is not a folder (a dangling link counts as a file).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// What stands at a path: nothing, a file (a dangling link counts as one) or
// a folder; one lstat when nothing is there.
enum class TPathState { Missing, File, Folder };
TPathState StateOf(const std::string& path);

// The entries of a folder except "." and "..", sorted by name (byte
// order). False when the folder cannot be opened; unreadable entries are
// left out.
bool ReadDirectory(const std::string& folder, std::vector<TDirEntry>& entries);

// Facts of an entry; a link counts as what it points to, a dangling link
// as itself. False when the entry does not exist.
bool GetFileInfo(const std::string& path, TFileInfo& info);
// A handle of a folder for GetFileInfoAt (it reads nothing); not open when
// the folder cannot be opened.
TUniqueFd OpenFolderHandle(const std::string& folder);
// GetFileInfo of the entry named name inside the folder of the handle.
bool GetFileInfoAt(const TUniqueFd& folder, const std::string& name, TFileInfo& info);
// Facts of the entry itself: a link is not followed.
bool GetEntryInfo(const std::string& path, TFileInfo& info);

// What the effective user may do with an entry (kAccessRead, kAccessWrite,
// kAccessSearch; links followed): 0, or the errno value the system gives
// (EACCES, EROFS, ENOENT...).
int AccessError(const std::string& path, unsigned what);
std::uint32_t EffectiveUid();

// The file system (st_dev) that holds the entry itself (a link counts as
// itself); for a path that does not exist, the one where it would be
// created: that of its nearest existing folder, links followed. Relative
// paths count from the current folder.
std::uint64_t DeviceOf(const std::string& path);
bool SameFileSystem(const std::string& a, const std::string& b);

// Opens a regular file for reading without ever blocking on a FIFO or a
// device; not open when it cannot be opened or is no regular file.
TUniqueFd OpenForReading(const std::string& path);
// Reads up to size bytes, retrying after interruptions; -1 on error.
long ReadBytes(int fd, void* buffer, std::size_t size);
// Reads up to size bytes at offset without moving the file position,
// retrying after interruptions; -1 on error.
long ReadBytesAt(int fd, void* buffer, std::size_t size, std::int64_t offset);
// The size in bytes of an open file; -1 on error.
std::int64_t FileSizeOf(int fd);

}  // namespace brix
