// The test stand-in for the operating system; see FakeSystemCalls.h.
#include "support/FakeSystemCalls.h"

#include <csignal>
#include <cstdlib>

namespace brix::testing {
namespace {

// Stands between the program and a real system-call object, so that a test can inject errors,
// signals and fixed answers. A wrapper typically asks Check first, which counts the call, raises
// or arms signals and looks for an injected error; on an error the wrapper usually returns without
// the real call. Otherwise the real call runs, and Pass then raises any signal armed for after it.
// Open descriptors and folder streams are mapped to their paths, so a rule given by path also
// matches calls made by descriptor. Paths are compared as text without trailing slashes, except
// that "/" stays whole. SystemCallsGuard puts such an object in use for a scope.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// The rule stays in force: each later matching call fails, not just the next. When several rules
// match, the one added first decides the error.
void FakeSystemCalls::Fail(SysCall call, int error, const std::string& path) {
  failures_.push_back({call, error, WithoutTrailingSlash(path)});
}

// nth counts only calls that match both the kind and the path, and the signal is raised when the
// count equals it, so later matches do not raise it again.
void FakeSystemCalls::RaiseSignalOnCall(SysCall call, int nth, int signal, When when,
                                        const std::string& path) {
  signals_.push_back({call, nth, signal, when, WithoutTrailingSlash(path)});
}

namespace {

// A rule without a path matches each call of its kind. A rule with one needs an equal path among
// those given, so it never matches calls that pass none, such as Unmap.
bool Names(const std::string& wanted, std::initializer_list<std::string> paths) {
  if (wanted.empty()) return true;
  for (const std::string& path : paths)
    if (WithoutTrailingSlash(path) == wanted) return true;
  return false;
}

}  // namespace

int FakeSystemCalls::Check(SysCall call, std::initializer_list<std::string> paths) {
  // Counted before anything else, so calls that then fail are included.
  ++calls_[static_cast<std::size_t>(call)];
  for (Signal& signal : signals_) {
    // The order of the tests matters: Seen grows only after kind and path have matched. With nth 2
    // for Write on "/a/x", a Write on "/a/y" leaves the count alone and the second Write on "/a/x"
    // triggers the signal.
    if (signal.Call != call || !Names(signal.Path, paths) || ++signal.Seen != signal.Nth) continue;
    // std::raise runs the handler in this thread before it returns, so the real call has not
    // started yet. With SIGKILL the process ends here and the call leaves no trace on disk.
    if (signal.At == When::Before)
      std::raise(signal.Number);
    else
      pendingSignal_ = signal.Number;
  }
  // The error goes through Pass because the wrapper returns at once on it and would not reach its
  // own Pass; a signal armed just above is still delivered.
  for (const Failure& failure : failures_)
    if (failure.Call == call && Names(failure.Path, paths)) return Pass(failure.Error);
  return 0;
}

// Wrappers write Pass(real_.X(...)), and the argument is evaluated first, so the signal arrives
// after the real call has taken effect but before the program sees its result.
int FakeSystemCalls::Pass(int result) {
  if (pendingSignal_ != 0) {
    const int signal = pendingSignal_;
    // Cleared before raising, so a handler that makes a system call through this object does not
    // raise the same signal again.
    pendingSignal_ = 0;
    std::raise(signal);
  }
  return result;
}

// A descriptor not opened through this object has an empty path, which only rules without a path
// match.
std::string FakeSystemCalls::PathOf(int fd) const {
  auto it = fdPaths_.find(fd);
  return it == fdPaths_.end() ? std::string() : it->second;
}

// Passes the times through the test's function, when one is set, to imitate a file system that
// stores something other than what it was given. The flag is true for the access time and false
// for the modification time; a time that is absent stays absent.
TFileTimes FakeSystemCalls::Stored(const TFileTimes& times) const {
  if (!timeStore_) return times;
  TFileTimes stored = times;
  if (stored.Accessed) stored.Accessed = timeStore_(true, *stored.Accessed);
  if (stored.Modified) stored.Modified = timeStore_(false, *stored.Modified);
  return stored;
}

int FakeSystemCalls::Stat(const std::string& path, TStatInfo& info) {
  // The pattern of the wrappers below: an injected error returns before the real call, so the
  // output argument is left as it was.
  if (int err = Check(SysCall::Stat, {path})) return err;
  return Pass(real_.Stat(path, info));
}

int FakeSystemCalls::Lstat(const std::string& path, TStatInfo& info) {
  if (int err = Check(SysCall::Lstat, {path})) return err;
  return Pass(real_.Lstat(path, info));
}

int FakeSystemCalls::Statx(const std::string& path, bool followLinks, TStatInfo& info) {
  if (int err = Check(SysCall::Statx, {path})) return err;
  return Pass(real_.Statx(path, followLinks, info));
}

int FakeSystemCalls::StatxAt(int folderFd, const std::string& name, bool followLinks, TStatInfo& info) {
  // The name is joined to the folder's path, so the same rule path works here as for calls by full
  // path: a folder opened as "/a/" and the name "b" are matched as "/a/b".
  if (int err = Check(SysCall::StatxAt, {WithoutTrailingSlash(PathOf(folderFd)) + "/" + name})) return err;
  return Pass(real_.StatxAt(folderFd, name, followLinks, info));
}

int FakeSystemCalls::Open(const std::string& path, unsigned flags, std::uint32_t mode, TUniqueFd& fd) {
  // Noted before the check, so refused attempts are recorded too.
  opened_.push_back(path);
  if (int err = Check(SysCall::Open, {path})) return err;
  const int err = real_.Open(path, flags, mode, fd);
  // Only a successful open is mapped. A descriptor number may be reused, and the assignment then
  // replaces the old path.
  if (err == 0) fdPaths_[fd.Get()] = path;
  return Pass(err);
}

int FakeSystemCalls::Read(int fd, void* buffer, std::size_t size, std::size_t& done) {
  if (int err = Check(SysCall::Read, {PathOf(fd)})) return err;
  const int err = real_.Read(fd, buffer, size, done);
  // Adds the bytes delivered, not the size asked for, so short reads count as what they gave.
  if (err == 0) bytesRead_ += done;
  return Pass(err);
}

int FakeSystemCalls::Pread(int fd, void* buffer, std::size_t size, std::int64_t offset, std::size_t& done) {
  if (int err = Check(SysCall::Pread, {PathOf(fd)})) return err;
  const int err = real_.Pread(fd, buffer, size, offset, done);
  if (err == 0) bytesRead_ += done;
  return Pass(err);
}

int FakeSystemCalls::Write(int fd, const void* data, std::size_t size, std::size_t& done) {
  if (int err = Check(SysCall::Write, {PathOf(fd)})) return err;
  return Pass(real_.Write(fd, data, size, done));
}

int FakeSystemCalls::CopyFileRange(int in, int out, std::size_t size, std::size_t& done) {
  // A rule on either the source or the target matches, and the call counts once even if both are
  // the same file.
  if (int err = Check(SysCall::CopyFileRange, {PathOf(in), PathOf(out)})) return err;
  return Pass(real_.CopyFileRange(in, out, size, done));
}

int FakeSystemCalls::Fstat(int fd, TStatInfo& info) {
  if (int err = Check(SysCall::Fstat, {PathOf(fd)})) return err;
  return Pass(real_.Fstat(fd, info));
}

int FakeSystemCalls::Futimens(int fd, const TFileTimes& times) {
  if (int err = Check(SysCall::Futimens, {PathOf(fd)})) return err;
  // Only the times handed to the real call are altered; the caller's own values stay as they were.
  return Pass(real_.Futimens(fd, Stored(times)));
}

int FakeSystemCalls::Seek(int fd, std::int64_t offset, TSeekFrom from, std::int64_t& position) {
  if (int err = Check(SysCall::Seek, {PathOf(fd)})) return err;
  return Pass(real_.Seek(fd, offset, from, position));
}

int FakeSystemCalls::Fchown(int fd, std::uint32_t owner, std::uint32_t group) {
  if (int err = Check(SysCall::Fchown, {PathOf(fd)})) return err;
  return Pass(real_.Fchown(fd, owner, group));
}

int FakeSystemCalls::Fchmod(int fd, std::uint32_t permissions) {
  if (int err = Check(SysCall::Fchmod, {PathOf(fd)})) return err;
  return Pass(real_.Fchmod(fd, permissions));
}

int FakeSystemCalls::ListXattrs(int fd, std::vector<std::string>& names) {
  if (int err = Check(SysCall::ListXattrs, {PathOf(fd)})) return err;
  return Pass(real_.ListXattrs(fd, names));
}

int FakeSystemCalls::GetXattr(int fd, const std::string& name, std::string& value) {
  if (int err = Check(SysCall::GetXattr, {PathOf(fd)})) return err;
  return Pass(real_.GetXattr(fd, name, value));
}

int FakeSystemCalls::SetXattr(int fd, const std::string& name, const std::string& value) {
  if (int err = Check(SysCall::SetXattr, {PathOf(fd)})) return err;
  return Pass(real_.SetXattr(fd, name, value));
}

int FakeSystemCalls::LockExclusive(int fd) {
  if (int err = Check(SysCall::LockExclusive, {PathOf(fd)})) return err;
  return Pass(real_.LockExclusive(fd));
}

int FakeSystemCalls::Allocate(int fd, std::int64_t offset, std::int64_t length) {
  if (int err = Check(SysCall::Allocate, {PathOf(fd)})) return err;
  return Pass(real_.Allocate(fd, offset, length));
}

int FakeSystemCalls::Truncate(int fd, std::int64_t length) {
  if (int err = Check(SysCall::Truncate, {PathOf(fd)})) return err;
  return Pass(real_.Truncate(fd, length));
}

int FakeSystemCalls::MapShared(int fd, std::int64_t offset, std::size_t length, void*& address) {
  if (int err = Check(SysCall::MapShared, {PathOf(fd)})) return err;
  return Pass(real_.MapShared(fd, offset, length, address));
}

int FakeSystemCalls::Unmap(void* address, std::size_t length) {
  if (int err = Check(SysCall::Unmap, {})) return err;
  return Pass(real_.Unmap(address, length));
}

int FakeSystemCalls::Close(int fd) {
  // Unlike the other wrappers, an injected error does not skip the real close, so no descriptor
  // leaks. The path is looked up here because the next line forgets it.
  const int injected = Check(SysCall::Close, {PathOf(fd)});
  fdPaths_.erase(fd);
  const int err = real_.Close(fd);
  // The injected error takes precedence over the real result.
  return Pass(injected != 0 ? injected : err);
}

int FakeSystemCalls::OpenDir(const std::string& path, TUniqueDir& dir) {
  if (int err = Check(SysCall::OpenDir, {path})) return err;
  const int err = real_.OpenDir(path, dir);
  // Streams are keyed by their pointer, which StatAt and CloseDir use to find the folder again.
  if (err == 0) dirPaths_[dir.Get()] = path;
  return Pass(err);
}

// Passed straight through: not counted, and no rule can fail it.
bool FakeSystemCalls::ReadDir(TDirStream* dir, TRawDirEntry& entry) { return real_.ReadDir(dir, entry); }

int FakeSystemCalls::StatAt(TDirStream* dir, const std::string& name, bool followLinks, TStatInfo& info) {
  auto it = dirPaths_.find(dir);
  const std::string folder = it == dirPaths_.end() ? std::string() : WithoutTrailingSlash(it->second);
  if (int err = Check(SysCall::StatAt, {folder + "/" + name})) return err;
  return Pass(real_.StatAt(dir, name, followLinks, info));
}

int FakeSystemCalls::CloseDir(TDirStream* dir) {
  auto it = dirPaths_.find(dir);
  // Handled like Close: the path is read before its entry is erased, and the stream is closed even
  // when an error is injected.
  const int injected = Check(SysCall::CloseDir, {it == dirPaths_.end() ? std::string() : it->second});
  if (it != dirPaths_.end()) dirPaths_.erase(it);
  const int err = real_.CloseDir(dir);
  return Pass(injected != 0 ? injected : err);
}

int FakeSystemCalls::RenameNoReplace(const std::string& from, const std::string& to) {
  if (int err = Check(SysCall::RenameNoReplace, {from, to})) return err;
  return Pass(real_.RenameNoReplace(from, to));
}

int FakeSystemCalls::RenameNoReplaceAt(int fromFolderFd, const char* fromName, int toFolderFd,
                                       const char* toName) {
  // Uses the same call kind as RenameNoReplace with full paths, so one rule and one count cover
  // both forms. Either the old or the new path can match.
  if (int err = Check(SysCall::RenameNoReplace, {WithoutTrailingSlash(PathOf(fromFolderFd)) + "/" + fromName,
                                                 WithoutTrailingSlash(PathOf(toFolderFd)) + "/" + toName}))
    return err;
  return Pass(real_.RenameNoReplaceAt(fromFolderFd, fromName, toFolderFd, toName));
}

int FakeSystemCalls::Link(const std::string& existing, const std::string& newPath) {
  if (int err = Check(SysCall::Link, {existing, newPath})) return err;
  return Pass(real_.Link(existing, newPath));
}

int FakeSystemCalls::Unlink(const std::string& path) {
  if (int err = Check(SysCall::Unlink, {path})) return err;
  return Pass(real_.Unlink(path));
}

int FakeSystemCalls::MakeDir(const std::string& path, std::uint32_t mode) {
  if (int err = Check(SysCall::MakeDir, {path})) return err;
  return Pass(real_.MakeDir(path, mode));
}

int FakeSystemCalls::SetTimes(const std::string& path, const TFileTimes& times) {
  if (int err = Check(SysCall::SetTimes, {path})) return err;
  return Pass(real_.SetTimes(path, Stored(times)));
}

int FakeSystemCalls::OpenUnnamedFile(const std::string& folder, std::uint32_t mode, TUniqueFd& fd) {
  if (int err = Check(SysCall::OpenUnnamedFile, {folder})) return err;
  const int err = real_.OpenUnnamedFile(folder, mode, fd);
  // The file has no name yet, so rules on the folder's path apply to its writes and other
  // descriptor calls until LinkOpenFile names it.
  if (err == 0) fdPaths_[fd.Get()] = folder;
  return Pass(err);
}

int FakeSystemCalls::LinkOpenFile(int fd, const std::string& newPath) {
  // During the link itself both the former path and the new one match.
  if (int err = Check(SysCall::LinkOpenFile, {PathOf(fd), newPath})) return err;
  const int err = real_.LinkOpenFile(fd, newPath);
  // From now on the file is known by its name.
  if (err == 0) fdPaths_[fd] = newPath;
  return Pass(err);
}

int FakeSystemCalls::MakeTempFolder(std::string& path) {
  // Matched against path as the caller passed it, before the real call can change it.
  if (int err = Check(SysCall::MakeTempFolder, {path})) return err;
  return Pass(real_.MakeTempFolder(path));
}

int FakeSystemCalls::RemoveTree(const std::string& path) {
  if (int err = Check(SysCall::RemoveTree, {path})) return err;
  return Pass(real_.RemoveTree(path));
}

int FakeSystemCalls::MakePipe(TUniqueFd& readEnd, TUniqueFd& writeEnd) {
  if (int err = Check(SysCall::MakePipe, {kPipePath})) return err;
  const int err = real_.MakePipe(readEnd, writeEnd);
  // Both ends get the same made-up path, so a rule on kPipePath reaches later reads, writes and
  // closes on either end.
  for (const TUniqueFd* end : {&readEnd, &writeEnd})
    if (end->IsOpen()) fdPaths_[end->Get()] = kPipePath;
  return Pass(err);
}

int FakeSystemCalls::Spawn(const std::string& path, const std::vector<std::string>& args, int outFd,
                           int errFd, int& pid) {
  if (int err = Check(SysCall::Spawn, {path})) return err;
  return Pass(real_.Spawn(path, args, outFd, errFd, pid));
}

int FakeSystemCalls::WaitForInput(const int* fds, std::size_t count, int ms) {
  // No path is given for this call or the child-process calls below, so only rules without a path
  // apply to them.
  if (int err = Check(SysCall::WaitForInput, {})) return err;
  return Pass(real_.WaitForInput(fds, count, ms));
}

int FakeSystemCalls::ChildExited(int pid, bool& exited) {
  if (int err = Check(SysCall::ChildExited, {})) return err;
  return Pass(real_.ChildExited(pid, exited));
}

int FakeSystemCalls::KillProcessGroup(int pid) {
  if (int err = Check(SysCall::KillProcessGroup, {})) return err;
  return Pass(real_.KillProcessGroup(pid));
}

int FakeSystemCalls::ReapChild(int pid, int& exitStatus) {
  if (int err = Check(SysCall::ReapChild, {})) return err;
  return Pass(real_.ReapChild(pid, exitStatus));
}

int FakeSystemCalls::Access(const std::string& path, unsigned what) {
  if (int err = Check(SysCall::Access, {path})) return err;
  return real_.Access(path, what);
}

// Answers with the value set by the test, if there is one; the call is neither counted nor open to
// injected errors.
std::uint32_t FakeSystemCalls::EffectiveUid() {
  return effectiveUid_ ? *effectiveUid_ : real_.EffectiveUid();
}

int FakeSystemCalls::ExecutablePath(std::string& path) {
  if (int err = Check(SysCall::ExecutablePath, {})) return err;
  return Pass(real_.ExecutablePath(path));
}

int FakeSystemCalls::CurrentDir(std::string& path) {
  if (int err = Check(SysCall::CurrentDir, {})) return err;
  return Pass(real_.CurrentDir(path));
}

std::optional<std::string> FakeSystemCalls::GetEnv(const char* name) { return real_.GetEnv(name); }

void FakeSystemCalls::IgnoreBrokenPipe() { real_.IgnoreBrokenPipe(); }

void FakeSystemCalls::ExitProcess(int code) {
  real_.ExitProcess(code);
  // Reached only if the real call returns, and keeps control from going back to the caller.
  std::abort();
}

int FakeSystemCalls::CatchInterrupts() {
  if (int err = Check(SysCall::CatchInterrupts, {})) return err;
  return Pass(real_.CatchInterrupts());
}

void FakeSystemCalls::ReleaseInterrupts() {
  // There is no result to carry an error, so the value is dropped and the real release goes ahead
  // regardless.
  Check(SysCall::ReleaseInterrupts, {});
  real_.ReleaseInterrupts();
  // Only delivers a signal armed for after the release.
  Pass(0);
}

bool FakeSystemCalls::InterruptRequested() { return real_.InterruptRequested(); }

TTimeSpec FakeSystemCalls::RealTime() { return realTime_ ? *realTime_ : real_.RealTime(); }

std::int64_t FakeSystemCalls::MonotonicMs() { return monotonicMs_ ? *monotonicMs_ : real_.MonotonicMs(); }

std::optional<std::int64_t> FakeSystemCalls::UtcOffsetAt(std::int64_t unixSeconds) {
  // Whichever error is injected, the caller sees only a missing offset.
  if (Check(SysCall::UtcOffsetAt, {}) != 0) return std::nullopt;
  // An offset set by the test applies to every moment, whatever unixSeconds is.
  return utcOffset_ ? utcOffset_ : real_.UtcOffsetAt(unixSeconds);
}

bool FakeSystemCalls::ReadLangInfo(const char* localeName, TLangInfo& info) {
  // An injected error wins even when the test has set locale data. Without one, the set data is
  // returned for any localeName.
  if (Check(SysCall::ReadLangInfo, {}) != 0) return false;
  if (!langInfo_) return real_.ReadLangInfo(localeName, info);
  info = *langInfo_;
  return true;
}

// The former object is saved before the new one takes over, so guards can nest if they end in
// reverse order. The guard does not own calls, which must outlive it.
SystemCallsGuard::SystemCallsGuard(TSystemCalls& calls) : previous_(&SystemCalls()) {
  SetSystemCallsForTesting(&calls);
}

SystemCallsGuard::~SystemCallsGuard() {
  // When the Linux implementation was in use before, null is passed instead of its address.
  SetSystemCallsForTesting(previous_ == &LinuxSystemCalls() ? nullptr : previous_);
}

}  // namespace brix::testing
