// A stand-in for the operating system: every call goes to the real Linux
// calls unless the test has told it to fail (per call and per path) or fixed
// what the clock, the time zone or the locale answer. It counts calls and
// the files and folders still open, so a test can see that nothing leaks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/SystemCalls.h"

namespace brix::testing {

enum class SysCall : std::uint8_t {
  Stat,
  Lstat,
  Statx,
  StatxAt,
  Open,
  Read,
  Pread,
  Write,
  CopyFileRange,
  Fstat,
  Futimens,
  Seek,
  Fchown,
  Fchmod,
  ListXattrs,
  GetXattr,
  SetXattr,
  LockExclusive,
  Allocate,
  Truncate,
  MapShared,
  Unmap,
  Close,
  OpenDir,
  StatAt,
  CloseDir,
  RenameNoReplace,
  Link,
  Unlink,
  MakeDir,
  SetTimes,
  Access,
  OpenUnnamedFile,
  LinkOpenFile,
  MakeTempFolder,
  RemoveTree,
  MakePipe,
  Spawn,
  WaitForInput,
  ChildExited,
  KillProcessGroup,
  ReapChild,
  ExecutablePath,
  CurrentDir,
  CatchInterrupts,
  ReleaseInterrupts,
  UtcOffsetAt,
  ReadLangInfo,
};
constexpr std::size_t kSysCallCount = static_cast<std::size_t>(SysCall::ReadLangInfo) + 1;

// The path the ends of a pipe are known by.
inline constexpr const char* kPipePath = "<pipe>";

class FakeSystemCalls : public TSystemCalls {
 public:
  // From now on the call fails with error where it names the path (any path
  // when it is ""); a trailing "/" does not count. Calls on an open file or
  // folder name the path it was opened with, StatAt and StatxAt the folder's
  // path plus the name, a rename or link both of its paths, the ends of a
  // pipe kPipePath, Spawn the program's path. A failing call does nothing,
  // except Close, which still releases the descriptor. Calls that report no
  // errno value (UtcOffsetAt, ReadLangInfo) answer "nothing".
  void Fail(SysCall call, int error, const std::string& path = "");
  void ClearFailures() { failures_.clear(); }
  // Raises the signal in this process at the nth call of the kind from now
  // (counted from 1, failed calls included) that names the path ("" counts
  // every call), just before the call is made or just after it returned: a
  // user pressing Ctrl-C while that step runs, or SIGKILL landing inside it.
  enum class When : std::uint8_t { Before, After };
  void RaiseSignalOnCall(SysCall call, int nth, int signal, When when = When::Before,
                         const std::string& path = "");

  // Fixed answers in place of the system's.
  void SetRealTime(TTimeSpec now) { realTime_ = now; }
  void SetMonotonicMs(std::int64_t ms) { monotonicMs_ = ms; }
  // One offset for every date.
  void SetUtcOffset(std::int64_t seconds) { utcOffset_ = seconds; }
  void SetLangInfo(const TLangInfo& info) { langInfo_ = info; }
  // The user id EffectiveUid answers.
  void SetEffectiveUid(std::uint32_t uid) { effectiveUid_ = uid; }
  // What the file system makes of a time that SetTimes or Futimens gives a
  // file (accessed tells which of the two it is): a file system with a
  // narrower range than the time clamps it, a coarser one rounds it.
  using TimeStore = std::function<TTimeSpec(bool accessed, TTimeSpec time)>;
  void SetTimeStore(TimeStore store) { timeStore_ = std::move(store); }

  // How often the call was made, failed calls included.
  int Calls(SysCall call) const { return calls_[static_cast<std::size_t>(call)]; }
  // The paths Open was called with, in order, failed calls included.
  const std::vector<std::string>& OpenedPaths() const { return opened_; }
  // Bytes that Read and Pread delivered.
  std::uint64_t BytesRead() const { return bytesRead_; }
  // Files and folders opened through this object and not closed yet.
  std::size_t OpenHandles() const { return fdPaths_.size() + dirPaths_.size(); }

  int Stat(const std::string& path, TStatInfo& info) override;
  int Lstat(const std::string& path, TStatInfo& info) override;
  int Statx(const std::string& path, bool followLinks, TStatInfo& info) override;
  int StatxAt(int folderFd, const std::string& name, bool followLinks, TStatInfo& info) override;
  int Open(const std::string& path, unsigned flags, std::uint32_t mode, TUniqueFd& fd) override;
  int Read(int fd, void* buffer, std::size_t size, std::size_t& done) override;
  int Pread(int fd, void* buffer, std::size_t size, std::int64_t offset, std::size_t& done) override;
  int Write(int fd, const void* data, std::size_t size, std::size_t& done) override;
  int CopyFileRange(int in, int out, std::size_t size, std::size_t& done) override;
  int Fstat(int fd, TStatInfo& info) override;
  int Futimens(int fd, const TFileTimes& times) override;
  int Seek(int fd, std::int64_t offset, TSeekFrom from, std::int64_t& position) override;
  int Fchown(int fd, std::uint32_t owner, std::uint32_t group) override;
  int Fchmod(int fd, std::uint32_t permissions) override;
  int ListXattrs(int fd, std::vector<std::string>& names) override;
  int GetXattr(int fd, const std::string& name, std::string& value) override;
  int SetXattr(int fd, const std::string& name, const std::string& value) override;
  int LockExclusive(int fd) override;
  int Close(int fd) override;
  int Allocate(int fd, std::int64_t offset, std::int64_t length) override;
  int Truncate(int fd, std::int64_t length) override;
  int MapShared(int fd, std::int64_t offset, std::size_t length, void*& address) override;
  int Unmap(void* address, std::size_t length) override;
  int OpenDir(const std::string& path, TUniqueDir& dir) override;
  bool ReadDir(TDirStream* dir, TRawDirEntry& entry) override;
  int StatAt(TDirStream* dir, const std::string& name, bool followLinks, TStatInfo& info) override;
  int CloseDir(TDirStream* dir) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  // Counted, failed and named as RenameNoReplace of the two full paths.
  int RenameNoReplaceAt(int fromFolderFd, const char* fromName, int toFolderFd, const char* toName) override;
  int Link(const std::string& existing, const std::string& newPath) override;
  int Unlink(const std::string& path) override;
  int MakeDir(const std::string& path, std::uint32_t mode) override;
  int SetTimes(const std::string& path, const TFileTimes& times) override;
  int Access(const std::string& path, unsigned what) override;
  std::uint32_t EffectiveUid() override;
  int OpenUnnamedFile(const std::string& folder, std::uint32_t mode, TUniqueFd& fd) override;
  int LinkOpenFile(int fd, const std::string& newPath) override;
  int MakeTempFolder(std::string& path) override;
  int RemoveTree(const std::string& path) override;
  int MakePipe(TUniqueFd& readEnd, TUniqueFd& writeEnd) override;
  int Spawn(const std::string& path, const std::vector<std::string>& args, int outFd, int errFd,
            int& pid) override;
  int WaitForInput(const int* fds, std::size_t count, int ms) override;
  int ChildExited(int pid, bool& exited) override;
  int KillProcessGroup(int pid) override;
  int ReapChild(int pid, int& exitStatus) override;
  int ExecutablePath(std::string& path) override;
  int CurrentDir(std::string& path) override;
  std::optional<std::string> GetEnv(const char* name) override;
  void IgnoreBrokenPipe() override;
  [[noreturn]] void ExitProcess(int code) override;
  int CatchInterrupts() override;
  void ReleaseInterrupts() override;
  bool InterruptRequested() override;
  TTimeSpec RealTime() override;
  std::int64_t MonotonicMs() override;
  std::optional<std::int64_t> UtcOffsetAt(std::int64_t unixSeconds) override;
  bool ReadLangInfo(const char* localeName, TLangInfo& info) override;

 private:
  struct Failure {
    SysCall Call;
    int Error;
    std::string Path;
  };
  // Counts the call and raises the signals due before it; the error of the
  // first failure that names one of the paths, else 0. A failing call has
  // returned: the signals due after it are raised too.
  int Check(SysCall call, std::initializer_list<std::string> paths);
  // The real call's result, after the signals due after the call.
  int Pass(int result);
  std::string PathOf(int fd) const;
  // The times as the time store keeps them.
  TFileTimes Stored(const TFileTimes& times) const;

  TSystemCalls& real_ = LinuxSystemCalls();
  struct Signal {
    SysCall Call;
    int Nth;
    int Number;
    When At;
    std::string Path;
    int Seen = 0;
  };
  int pendingSignal_ = 0;  // due once the call under way returns
  std::vector<Failure> failures_;
  std::vector<Signal> signals_;
  std::array<int, kSysCallCount> calls_{};
  std::vector<std::string> opened_;
  std::uint64_t bytesRead_ = 0;
  std::map<int, std::string> fdPaths_;
  std::map<TDirStream*, std::string> dirPaths_;
  std::optional<TTimeSpec> realTime_;
  std::optional<std::int64_t> monotonicMs_;
  std::optional<std::int64_t> utcOffset_;
  std::optional<TLangInfo> langInfo_;
  std::optional<std::uint32_t> effectiveUid_;
  TimeStore timeStore_;
};

// Makes the calls the current implementation for the life of the object,
// then puts back the one that was current before (Linux, normally).
class SystemCallsGuard {
 public:
  explicit SystemCallsGuard(TSystemCalls& calls);
  ~SystemCallsGuard();
  SystemCallsGuard(const SystemCallsGuard&) = delete;
  SystemCallsGuard& operator=(const SystemCallsGuard&) = delete;

 private:
  TSystemCalls* previous_;
};

}  // namespace brix::testing
