// The operating system at the level of its primitive calls, and the owners
// that close open files and folders. The platform layer (path texts,
// file-system queries, file reading, changes on disk, the process, the
// launcher, the private temporary folder, the log file, the clock, time-zone
// and locale readers) makes every call through the current implementation:
// Linux, unless a test has installed its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brix {

struct TTimeSpec {
  std::int64_t Sec = 0;
  std::int64_t Nsec = 0;
};

enum class TFileType : std::uint8_t {
  Unknown,  // a folder entry whose type the file system does not report
  Regular,
  Directory,
  Link,
  Other,  // FIFO, socket, device
};

// What stat, lstat, fstat, fstatat and statx report.
struct TStatInfo {
  TFileType Type = TFileType::Unknown;
  std::uint32_t Permissions = 0;  // the mode's permission bits (07777)
  std::uint64_t Device = 0;       // the file system that holds the entry
  std::uint32_t Owner = 0;        // the owner's user id
  std::uint32_t Group = 0;        // the group's id
  std::int64_t Size = 0;
  TTimeSpec Accessed, Modified;
  // Set by Statx only, where the file system keeps a birth time.
  bool HasBirthTime = false;
  TTimeSpec Birth;
};

// Times for utimensat and futimens; a missing time is left as it is.
struct TFileTimes {
  std::optional<TTimeSpec> Accessed, Modified;
};

// Where Seek counts from. Data and Hole find the first byte of data, or of
// a hole, at or after the offset (the end of a file counts as a hole).
enum class TSeekFrom : std::uint8_t { Start, End, Data, Hole };

// An id that Fchown leaves as it is.
constexpr std::uint32_t kUnchangedId = 0xFFFFFFFFU;

// Flags of Open; every descriptor is opened close-on-exec.
constexpr unsigned kOpenReadOnly = 0;
constexpr unsigned kOpenWriteOnly = 1U << 0;
constexpr unsigned kOpenCreate = 1U << 1;
constexpr unsigned kOpenExclusive = 1U << 2;
constexpr unsigned kOpenAppend = 1U << 3;
constexpr unsigned kOpenNonBlock = 1U << 4;
// A handle of a folder for the calls relative to it (O_PATH | O_DIRECTORY);
// every other flag is ignored.
constexpr unsigned kOpenFolderHandle = 1U << 5;
// Reading and writing (a file to be mapped for writing needs both).
constexpr unsigned kOpenReadWrite = 1U << 6;

// What Access asks of an entry; several may be asked at once.
constexpr unsigned kAccessRead = 1U << 0;
constexpr unsigned kAccessWrite = 1U << 1;
constexpr unsigned kAccessSearch = 1U << 2;  // of a folder: its entries may be reached

struct TRawDirEntry {
  std::string Name;
  TFileType Type = TFileType::Unknown;
};

// The texts of a locale that the program shows; "" where the locale has none.
struct TLangInfo {
  std::string Radix;       // the decimal separator
  std::string DateFormat;  // strftime pattern of the short date
  std::string TimeFormat;  // strftime pattern of the long time
  std::string AmText, PmText;
  std::array<std::string, 12> MonthNames, AbbrMonthNames;  // January first
  std::array<std::string, 7> DayNames, AbbrDayNames;       // Sunday first
  std::string Codeset;                                     // the text encoding ("UTF-8")
};

class TDirStream;  // an open folder; what it is belongs to the implementation
class TUniqueFd;
class TUniqueDir;

// Calls that can fail return 0 or the errno value of the failure; nothing is
// retried here (EINTR included): the callers decide.
class TSystemCalls {
 public:
  virtual ~TSystemCalls() = default;

  // Entries. Stat follows links, Lstat does not; Statx also reads the birth
  // time. StatxAt is Statx of a name inside the folder of a handle opened
  // with kOpenFolderHandle.
  virtual int Stat(const std::string& path, TStatInfo& info) = 0;
  virtual int Lstat(const std::string& path, TStatInfo& info) = 0;
  virtual int Statx(const std::string& path, bool followLinks, TStatInfo& info) = 0;
  virtual int StatxAt(int folderFd, const std::string& name, bool followLinks, TStatInfo& info) = 0;

  // Open files. On success fd owns the new descriptor.
  virtual int Open(const std::string& path, unsigned flags, std::uint32_t mode, TUniqueFd& fd) = 0;
  virtual int Read(int fd, void* buffer, std::size_t size, std::size_t& done) = 0;
  virtual int Pread(int fd, void* buffer, std::size_t size, std::int64_t offset, std::size_t& done) = 0;
  virtual int Write(int fd, const void* data, std::size_t size, std::size_t& done) = 0;
  // Copies from the current offset of in to that of out.
  virtual int CopyFileRange(int in, int out, std::size_t size, std::size_t& done) = 0;
  virtual int Fstat(int fd, TStatInfo& info) = 0;
  virtual int Futimens(int fd, const TFileTimes& times) = 0;
  // Moves the file offset (lseek); position gets the new one. Data and Hole
  // answer ENXIO when no data follows the offset.
  virtual int Seek(int fd, std::int64_t offset, TSeekFrom from, std::int64_t& position) = 0;
  // The owner and group (fchown), then the permission bits 07777 (fchmod).
  virtual int Fchown(int fd, std::uint32_t owner, std::uint32_t group) = 0;
  virtual int Fchmod(int fd, std::uint32_t permissions) = 0;
  // Extended attributes of an open file: their names (flistxattr), the
  // value of one (fgetxattr), and setting one, replacing any value it had
  // (fsetxattr).
  virtual int ListXattrs(int fd, std::vector<std::string>& names) = 0;
  virtual int GetXattr(int fd, const std::string& name, std::string& value) = 0;
  virtual int SetXattr(int fd, const std::string& name, const std::string& value) = 0;
  // An exclusive flock that never waits (EWOULDBLOCK when another open file
  // holds a lock).
  virtual int LockExclusive(int fd) = 0;
  // Reserves disk blocks for a range of a file, growing it (fallocate):
  // ENOSPC when the disk is full, EOPNOTSUPP where the file system cannot.
  virtual int Allocate(int fd, std::int64_t offset, std::int64_t length) = 0;
  virtual int Truncate(int fd, std::int64_t length) = 0;  // ftruncate
  // Maps a range of a file for writing, shared: what is written there is
  // the file's, also when the process ends without another call.
  virtual int MapShared(int fd, std::int64_t offset, std::size_t length, void*& address) = 0;
  virtual int Unmap(void* address, std::size_t length) = 0;
  // The descriptor is released even when an error is reported.
  virtual int Close(int fd) = 0;

  // Folders. ReadDir gives the next entry ("." and ".." included); false at
  // the end or on an error. StatAt is fstatat relative to the open folder.
  virtual int OpenDir(const std::string& path, TUniqueDir& dir) = 0;
  virtual bool ReadDir(TDirStream* dir, TRawDirEntry& entry) = 0;
  virtual int StatAt(TDirStream* dir, const std::string& name, bool followLinks, TStatInfo& info) = 0;
  virtual int CloseDir(TDirStream* dir) = 0;

  // Changing the disk.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;  // renameat2
  // The same for names relative to open folders (kOpenFolderHandle).
  virtual int RenameNoReplaceAt(int fromFolderFd, const char* fromName, int toFolderFd,
                                const char* toName) = 0;
  virtual int Link(const std::string& existing, const std::string& newPath) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int MakeDir(const std::string& path, std::uint32_t mode) = 0;
  virtual int SetTimes(const std::string& path, const TFileTimes& times) = 0;  // utimensat, links followed
  // A new regular file without a name in the folder (O_TMPFILE), open for
  // writing, with the mode less the umask. It vanishes when closed unless
  // LinkOpenFile gave it a name first. EOPNOTSUPP where the file system
  // cannot make one (older kernels answer EISDIR or EINVAL), or where the
  // name could not be given.
  virtual int OpenUnnamedFile(const std::string& folder, std::uint32_t mode, TUniqueFd& fd) = 0;
  // Gives such a file a name (linkat): EEXIST when the name is taken, which
  // is never replaced.
  virtual int LinkOpenFile(int fd, const std::string& newPath) = 0;
  // A new folder with mode 0700 under a name nobody had (mkdtemp): the path
  // ends in "XXXXXX", which is replaced by the name's last six characters.
  virtual int MakeTempFolder(std::string& path) = 0;
  // Removes a folder and everything in it; links are removed, never
  // followed. The first step that fails ends it, and what is left stays.
  virtual int RemoveTree(const std::string& path) = 0;

  // What the effective user may do with an entry (faccessat with
  // AT_EACCESS, links followed): 0, or the errno value (EACCES, EROFS...).
  virtual int Access(const std::string& path, unsigned what) = 0;
  virtual std::uint32_t EffectiveUid() = 0;

  // Child processes. MakePipe makes a pipe whose ends close on exec, the
  // read end not blocking. Spawn starts the program at path as it stands (no
  // shell, no PATH search) with the arguments, in a process group of its
  // own, its standard input on /dev/null, its output and errors on outFd and
  // errFd, SIGPIPE at its default and no signal blocked; pid gets its id.
  // WaitForInput waits up to ms for one of the descriptors to have bytes or
  // its end (poll; with none it only waits). ChildExited tells whether the
  // child has ended and leaves it to ReapChild (waitid with WNOWAIT), so its
  // id stays its own meanwhile. KillProcessGroup sends SIGKILL to the
  // child's group. ReapChild waits for the child and gives its exit status,
  // 128 + the signal that ended it, or -1 when it cannot be known.
  virtual int MakePipe(TUniqueFd& readEnd, TUniqueFd& writeEnd) = 0;
  virtual int Spawn(const std::string& path, const std::vector<std::string>& args, int outFd, int errFd,
                    int& pid) = 0;
  virtual int WaitForInput(const int* fds, std::size_t count, int ms) = 0;
  virtual int ChildExited(int pid, bool& exited) = 0;
  virtual int KillProcessGroup(int pid) = 0;
  virtual int ReapChild(int pid, int& exitStatus) = 0;

  // The process.
  virtual int ExecutablePath(std::string& path) = 0;  // /proc/self/exe
  virtual int CurrentDir(std::string& path) = 0;
  virtual std::optional<std::string> GetEnv(const char* name) = 0;
  virtual void IgnoreBrokenPipe() = 0;
  // Ends the process at once with the code: no destructors, no exit
  // handlers (what the process still holds, the system takes back).
  [[noreturn]] virtual void ExitProcess(int code) = 0;
  // From CatchInterrupts to ReleaseInterrupts, SIGINT, SIGTERM and SIGHUP
  // only raise the flag that InterruptRequested reads; a signal that was
  // ignored stays ignored. CatchInterrupts lowers the flag; ReleaseInterrupts
  // puts back the handlers found before and lowers it too, so the flag is
  // only ever up while signals are caught.
  virtual int CatchInterrupts() = 0;
  virtual void ReleaseInterrupts() = 0;
  virtual bool InterruptRequested() = 0;

  // Clocks, the time zone and the locale.
  virtual TTimeSpec RealTime() = 0;
  virtual std::int64_t MonotonicMs() = 0;
  // The offset of local time from UTC in seconds at a moment (localtime_r).
  virtual std::optional<std::int64_t> UtcOffsetAt(std::int64_t unixSeconds) = 0;
  // The texts of a named locale ("" = the one the environment selects);
  // false when it cannot be opened.
  virtual bool ReadLangInfo(const char* localeName, TLangInfo& info) = 0;
};

// The system's text for an errno value.
std::string SystemErrorText(int error);

// The implementation every call goes through.
TSystemCalls& SystemCalls();
TSystemCalls& LinuxSystemCalls();
// Makes calls the current implementation; nullptr puts Linux back.
void SetSystemCallsForTesting(TSystemCalls* calls);

// Owns an open file descriptor; closes it through SystemCalls().
class TUniqueFd {
 public:
  TUniqueFd() = default;
  explicit TUniqueFd(int fd) : fd_(fd) {}
  ~TUniqueFd() { Close(); }
  TUniqueFd(TUniqueFd&& other) noexcept : fd_(other.Release()) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept;
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Hands the descriptor over to the caller.
  int Release();
  // Closes it now: 0 or the errno value of close, which some file systems
  // use to report a failed write.
  int Close();

 private:
  int fd_ = -1;
};

// Owns an open folder stream; closes it through SystemCalls().
class TUniqueDir {
 public:
  TUniqueDir() = default;
  explicit TUniqueDir(TDirStream* dir) : dir_(dir) {}
  ~TUniqueDir() { Close(); }
  TUniqueDir(TUniqueDir&& other) noexcept : dir_(other.Release()) {}
  TUniqueDir& operator=(TUniqueDir&& other) noexcept;
  TUniqueDir(const TUniqueDir&) = delete;
  TUniqueDir& operator=(const TUniqueDir&) = delete;

  TDirStream* Get() const { return dir_; }
  bool IsOpen() const { return dir_ != nullptr; }
  TDirStream* Release();
  void Close();

 private:
  TDirStream* dir_ = nullptr;
};

}  // namespace brix
