// The operating-system layer: every call that touches the file system or the
// process environment goes through TPlatformUtils, so the rest of the program
// stays free of system headers. TPlatformUtils makes its calls through
// SystemCalls() (common/SystemCalls.h), which tests can replace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/SystemCalls.h"

namespace brix {

// A run stopped by SIGINT or SIGTERM.
BRIX_DECLARE_EXCEPTION(EInterrupted, Exception);

// The message of a run stopped before its first change.
inline constexpr const char* kInterruptedBeforeAnyChange = "Batch interrupted before any change";

// While the object lives, SIGINT and SIGTERM only raise the flag that the run
// polls (TPlatformUtils::InterruptRequested), so that it can stop at a point
// where the disk and the undo list agree; afterwards the handlers found
// before are back. Should they not be installed, a signal simply ends the
// program. Not nested.
class TInterruptCatcher {
 public:
  TInterruptCatcher();
  ~TInterruptCatcher();
  TInterruptCatcher(const TInterruptCatcher&) = delete;
  TInterruptCatcher& operator=(const TInterruptCatcher&) = delete;
};

enum class TEntryKind : std::uint8_t {
  File,    // regular file, or a link to one, or a dangling link
  Folder,  // folder, or a link to one
  System,  // FIFO, socket, device: never listed as an item
};

struct TDirEntry {
  std::string Name;
  TEntryKind Kind = TEntryKind::File;
  bool IsLink = false;  // the entry itself is a symbolic link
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

class TPlatformUtils {
 public:
  TPlatformUtils() = delete;

  static constexpr char PathDelim = '/';

  // The running executable's full path (from /proc/self/exe).
  static std::string ExecutablePath();
  static std::string CurrentDir();
  // Absolute against the current folder and normalised lexically; links are
  // not resolved and the path need not exist. "" stays "".
  static std::string ExpandFileName(const std::string& path);
  // The entry exists and is not a folder (a dangling link counts as a file).
  static bool FileExists(const std::string& path);
  static bool DirectoryExists(const std::string& path);
  // What stands at a path: nothing, a file (a dangling link counts as one) or
  // a folder; one lstat when nothing is there.
  enum class TPathState { Missing, File, Folder };
  static TPathState StateOf(const std::string& path);
  // Creates the folder and every missing folder above it; true when it exists
  // afterwards.
  static bool ForceDirectories(const std::string& path);
  // The same: 0 when the folder exists afterwards, else the errno value of
  // the step that failed (ENOTDIR where a step is no folder).
  static int CreateFolders(const std::string& path);
  // $HOME; "" when it is unset, empty or not an absolute path (a relative
  // one would put the data folder wherever the program happens to run).
  static std::string HomeDir();
  // $XDG_CONFIG_HOME when absolute, else HomeDir() + "/.config"; "" without a home.
  static std::string ConfigHome();
  // A millisecond tick that never goes back (not the time of day).
  static std::int64_t MonotonicMs();
  // Writing to a closed pipe then fails with EPIPE instead of ending the
  // process.
  static void IgnoreBrokenPipe();
  // Ends the process at once (see TSystemCalls::ExitProcess).
  [[noreturn]] static void ExitProcess(int code);
  // From CatchInterrupts to ReleaseInterrupts, SIGINT and SIGTERM only
  // raise the flag that InterruptRequested reads (a signal that was ignored
  // stays ignored); ReleaseInterrupts puts back the handlers found before.
  // Both lower the flag; CatchInterrupts returns 0 or the errno value.
  // Prefer TInterruptCatcher.
  static int CatchInterrupts();
  static void ReleaseInterrupts();
  static bool InterruptRequested();
  // Throws EInterrupted(kInterruptedBeforeAnyChange) once the flag is up:
  // the polling point of every long step before a run changes the disk.
  static void StopWhenInterrupted();

  // The entries of a folder except "." and "..", sorted by name (byte
  // order). False when the folder cannot be opened; unreadable entries are
  // left out.
  static bool ReadDirectory(const std::string& folder, std::vector<TDirEntry>& entries);

  // Facts of an entry; a link counts as what it points to, a dangling link
  // as itself. False when the entry does not exist.
  static bool GetFileInfo(const std::string& path, TFileInfo& info);
  // A handle of a folder for GetFileInfoAt (it reads nothing); not open when
  // the folder cannot be opened.
  static TUniqueFd OpenFolderHandle(const std::string& folder);
  // GetFileInfo of the entry named name inside the folder of the handle.
  static bool GetFileInfoAt(const TUniqueFd& folder, const std::string& name, TFileInfo& info);
  // Facts of the entry itself: a link is not followed.
  static bool GetEntryInfo(const std::string& path, TFileInfo& info);

  // What the effective user may do with an entry (kAccessRead, kAccessWrite,
  // kAccessSearch; links followed): 0, or the errno value the system gives
  // (EACCES, EROFS, ENOENT...).
  static int AccessError(const std::string& path, unsigned what);
  static std::uint32_t EffectiveUid();

  // Opens a regular file for reading without ever blocking on a FIFO or a
  // device; not open when it cannot be opened or is no regular file.
  static TUniqueFd OpenForReading(const std::string& path);
  // Reads up to size bytes, retrying after interruptions; -1 on error.
  static long ReadBytes(int fd, void* buffer, std::size_t size);
  // As OpenForReading, but a file that cannot be opened throws EFileError
  // ("Unable to open file \"<path>\": " and the system's reason; a FIFO,
  // socket or device gives "Not a regular file").
  static TUniqueFd OpenForReadingOrThrow(const std::string& path);
  // The size in bytes of an open file; -1 on error.
  static std::int64_t FileSizeOf(int fd);
  // Reads up to size bytes at offset without moving the file position,
  // retrying after interruptions; -1 on error.
  static long ReadBytesAt(int fd, void* buffer, std::size_t size, std::int64_t offset);

  // Reads a whole regular file; throws EFileError with the system's reason.
  static std::string ReadFile(const std::string& path);

  // Changing the disk. These return 0 on success, else the errno value of the
  // failure; none of them ever replaces or overwrites an existing entry.

  // Renames or moves an entry within its file system. An entry renamed to its
  // own path (byte for byte) succeeds untouched when it exists. Where the file
  // system lacks no-replace renames, a file is linked under the new name and
  // then unlinked (the new link is removed again when the unlink fails); a
  // folder then fails. EXDEV when the target lies on another file system.
  static int RenameNoReplace(const std::string& source, const std::string& target);
  // Moves a regular file (not a link, not a folder: EXDEV) to another file
  // system: an exclusive copy with the source's times, then the source is
  // removed, only once the copy has its name. On any failure the source
  // stays and no target is left behind.
  static int MoveFileAcrossFileSystems(const std::string& source, const std::string& target);
  // Copies the bytes of a regular file into a new file, which gets the
  // source's permission bits (less the umask) and its access and
  // modification times. The copy appears under the target's name only when
  // complete, times set: it is made as an unnamed file in the target's
  // folder and then linked to the name, or, where the file system cannot
  // make unnamed files, under a hidden name there (".brixc-....part") that
  // is renamed without replacing when complete and removed on failure. So
  // even a killed process never leaves part of a file under the target's
  // name (at most, on such a file system, the hidden file). The source is
  // opened without blocking, so a FIFO fails at once.
  static int CopyFileExclusive(const std::string& source, const std::string& target);
  // Creates a new file holding the bytes (EEXIST when the name is taken); a
  // partly written file is removed.
  static int CreateFileExclusive(const std::string& path, std::string_view content);
  // The same, and the file stays open in fd for later writes.
  static int CreateFileExclusive(const std::string& path, std::string_view content, TUniqueFd& fd);
  // Writes all the bytes at the file's current offset, retrying after
  // interruptions and short writes.
  static int WriteBytes(int fd, std::string_view data);
  // Writes the bytes into a file that was created empty earlier and kept
  // for them: ENOENT when it is gone, EEXIST when it is no longer an empty
  // regular file (it is then left as it is).
  static int FillEmptyFile(const std::string& path, std::string_view content);
  // Opens such a file for writing, with the same answers.
  static int OpenEmptyFile(const std::string& path, TUniqueFd& fd);
  // Removes a file (not a folder).
  static int RemoveFile(const std::string& path);

  // Sets the access and modification times of a file or folder (a link counts
  // as what it points to) from local times, each converted with the offset in
  // force at its date, to the millisecond. Linux has no settable creation
  // time, so created is ignored. Throws Exception("Could not change timestamp").
  static void SetFileTimes(const std::string& fileName, TDateTime created, TDateTime accessed,
                           TDateTime modified);
  // The same for the times given; a null time stays exactly as it is, to
  // the nanosecond.
  static void SetFileTimes(const std::string& fileName, const TDateTime* accessed, const TDateTime* modified);

  // The file system (st_dev) that holds the entry itself (a link counts as
  // itself); for a path that does not exist, the one where it would be
  // created: that of its nearest existing folder, links followed. Relative
  // paths count from the current folder.
  static std::uint64_t DeviceOf(const std::string& path);
  static bool SameFileSystem(const std::string& a, const std::string& b);

  // The system's text for an errno value.
  static std::string ErrorText(int error);
};

// A path with a trailing "/" added when it has none ("" stays "").
std::string IncludeTrailingPathDelimiter(const std::string& path);
// The folder part of a path, with its trailing "/" ("" when there is none).
std::string ExtractFilePath(const std::string& path);
// The part after the last "/".
std::string ExtractFileName(const std::string& path);

}  // namespace brix
