// Changes on disk: renames and moves, exclusive copies, new files and
// folders, removing a file, setting times. Every call goes through
// SystemCalls() (common/SystemCalls.h), which tests replace. Each returns 0
// on success, else the errno value of the failure, and never throws; none of
// them ever replaces or overwrites an existing entry.
#pragma once

#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "common/SystemCalls.h"

namespace brix {

// Renames or moves an entry within its file system. An entry renamed to its
// own path (byte for byte) succeeds untouched when it exists. Where the file
// system lacks no-replace renames, a file is linked under the new name and
// then unlinked (the new link is removed again when the unlink fails); a
// folder then fails. EXDEV when the target lies on another file system.
int RenameNoReplace(const std::string& source, const std::string& target);

// RenameNoReplace for a batch of renames that mostly stay in their folder:
// a rename whose source and target lie in one folder (as written) goes
// through a handle of that folder, kept open while the renames stay in it,
// so the kernel looks up the two names rather than every folder of both
// paths. Answers exactly as RenameNoReplace for the same paths: a folder
// that cannot be opened, or a path too long for the kernel, is renamed by
// its paths. The caller calls Forget before anything else changes on disk
// (any operation not made through Rename): what the handle holds must be
// the folder that the paths name.
class TFolderRenamer {
 public:
  int Rename(const std::string& source, const std::string& target);
  void Forget();

 private:
  std::string folder_;  // as written, with its trailing "/"
  TUniqueFd handle_;    // closed when folder_ could not be opened
};
// Moves a regular file (not a link, not a folder: EXDEV) to another file
// system: an exclusive copy that keeps what a rename keeps, then the source
// is removed, only once the copy has its name. The copy gets the source's
// bytes (its holes left out), its owner and group where the process may set
// them, its extended attributes where the target's file system takes them,
// its whole mode (set-id bits only with the owner or group they belong to)
// and its access and modification times. What cannot be kept is let go,
// except an owner that root cannot set, which fails the move. On any
// failure the source stays and no target is left behind.
int MoveFileAcrossFileSystems(const std::string& source, const std::string& target);
// Copies the bytes of a regular file into a new file (its holes left out,
// so a sparse file stays sparse), which the caller owns and which gets the
// source's permission bits (less the umask) and its access and modification
// times. The copy appears under the target's name only when complete, times
// set: it is made as an unnamed file in the target's folder and then linked
// to the name, or, where the file system cannot make unnamed files, under a
// hidden name there (".brixc-....part") that is renamed without replacing
// when complete and removed on failure. So even a killed process never
// leaves part of a file under the target's name (at most, on such a file
// system, the hidden file). The source is opened without blocking, so a FIFO
// fails at once.
int CopyFileExclusive(const std::string& source, const std::string& target);
// Creates a new file holding the bytes (EEXIST when the name is taken); a
// partly written file is removed.
int CreateFileExclusive(const std::string& path, std::string_view content);
// The same, and the file stays open in fd for later writes.
int CreateFileExclusive(const std::string& path, std::string_view content, TUniqueFd& fd);
// Writes all the bytes at the file's current offset, retrying after
// interruptions and short writes.
int WriteBytes(int fd, std::string_view data);
// Writes the bytes into a file that was created empty earlier and kept for
// them: ENOENT when it is gone, EEXIST when it is no longer an empty regular
// file (it is then left as it is).
int FillEmptyFile(const std::string& path, std::string_view content);
// Opens such a file for writing, with the same answers.
int OpenEmptyFile(const std::string& path, TUniqueFd& fd);
// Removes a file (not a folder).
int RemoveFile(const std::string& path);
// Creates the folder and every missing folder above it: 0 when the folder
// exists afterwards, else the errno value of the step that failed (ENOTDIR
// where a step is no folder).
int CreateFolders(const std::string& path);

// Sets the access and modification times of a file or folder (a link counts
// as what it points to) from local times, each converted with the offset in
// force at its date, to the millisecond. Linux has no settable creation
// time, so created is ignored.
int SetFileTimes(const std::string& fileName, TDateTime created, TDateTime accessed, TDateTime modified);
// The same for the times given; a null time stays exactly as it is, to the
// nanosecond.
int SetFileTimes(const std::string& fileName, const TDateTime* accessed, const TDateTime* modified);
// The same, then the times are read back (one stat): a file system changes
// a time beyond its range to the nearest it can hold without a word (ext4
// keeps the years 1901 to 2446). EOVERFLOW when it holds another time than
// the one given; rejected then points at that time (the modified one when
// both are). A time kept rounded down by less than a file system's
// precision is held: less than two seconds for a modified time, a day for
// an accessed one (FAT's, the coarsest).
int SetFileTimesChecked(const std::string& fileName, const TDateTime* accessed, const TDateTime* modified,
                        const TDateTime*& rejected);

}  // namespace brix
