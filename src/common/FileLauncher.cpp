// The process launcher; see FileLauncher.h. The child runs in a process
// group of its own, so a time-out or a cap stops whatever it started too,
// and SIGPIPE is put back to its default for it (this program ignores it,
// and an ignored signal would stay ignored across exec).
#include "common/FileLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace brix {

namespace {

// How long a round that found nothing to read waits for output before it
// looks at the clock again.
constexpr int kIdleWaitMs = 100;
// The same wait once both pipes are closed: only the program's end is
// awaited then, and it usually follows at once.
constexpr int kClosedPipesWaitMs = 5;
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

// Owns a descriptor.
class TFd {
 public:
  TFd() = default;
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A pipe whose read end does not block; both ends close on exec (the child
// gets the write end as a copy on 1 or 2, which stays open).
int MakePipe(TFd& readEnd, TFd& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
  const int flags = fcntl(fds[0], F_GETFL);
  if (flags < 0 || fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  return 0;
}

// One captured stream: everything read is counted, up to Kept bytes stored.
struct TCapture {
  TFd Fd;
  std::string* Sink = nullptr;
  std::size_t Kept = 0;   // bytes stored at most
  std::size_t Limit = 0;  // bytes read at most before the program is stopped
  std::size_t Total = 0;
  bool Open = true;

  bool OverLimit() const { return Total > Limit; }

  // One read without waiting: the bytes read (0 when the pipe is empty or
  // has just been found closed).
  std::size_t ReadOnce(char* buffer) {
    if (!Open) return 0;
    ssize_t n;
    do {
      n = read(Fd.Get(), buffer, kReadChunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n <= 0) {
      Open = false;
      Fd.Close();
      return 0;
    }
    const auto got = static_cast<std::size_t>(n);
    Total += got;
    if (Sink->size() < Kept) Sink->append(buffer, std::min(got, Kept - Sink->size()));
    return got;
  }
};

// The started child: stopped with its group and reaped when it goes, on
// every path.
class TChild {
 public:
  explicit TChild(pid_t pid) : pid_(pid) {}
  ~TChild() {
    if (reaped_) return;
    StopGroup();
    Reap();
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  // The child has ended; it stays a zombie until Reap, so its id (which is
  // also the group's) cannot be given to another process meanwhile.
  bool HasExited() const {
    siginfo_t info;
    for (;;) {
      std::memset(&info, 0, sizeof info);
      if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
        return info.si_pid != 0;
      if (errno != EINTR) return true;  // nothing left to wait for
    }
  }
  void StopGroup() const { kill(-pid_, SIGKILL); }
  // Waits for the child; its exit status, 128 + the signal when a signal
  // ended it, -1 when it cannot be known.
  int Reap() {
    reaped_ = true;
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// The spawn settings, released on every path.
struct TSpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  bool ActionsMade = false, AttrMade = false;
  ~TSpawnSetup() {
    if (ActionsMade) posix_spawn_file_actions_destroy(&Actions);
    if (AttrMade) posix_spawnattr_destroy(&Attr);
  }
};

// Starts the program with its output on the pipes' write ends; 0 or the
// error (glibc reports a failed exec here too).
int Spawn(const std::string& path, const std::vector<std::string>& args, int outFd, int errFd, pid_t& pid) {
  TSpawnSetup setup;
  int err = posix_spawn_file_actions_init(&setup.Actions);
  if (err != 0) return err;
  setup.ActionsMade = true;
  if ((err = posix_spawn_file_actions_addopen(&setup.Actions, 0, "/dev/null", O_RDONLY, 0)) != 0) return err;
  if ((err = posix_spawn_file_actions_adddup2(&setup.Actions, outFd, 1)) != 0) return err;
  if ((err = posix_spawn_file_actions_adddup2(&setup.Actions, errFd, 2)) != 0) return err;

  if ((err = posix_spawnattr_init(&setup.Attr)) != 0) return err;
  setup.AttrMade = true;
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if ((err = posix_spawnattr_setflags(&setup.Attr, flags)) != 0) return err;
  if ((err = posix_spawnattr_setpgroup(&setup.Attr, 0)) != 0) return err;
  if ((err = posix_spawnattr_setsigdefault(&setup.Attr, &defaults)) != 0) return err;
  if ((err = posix_spawnattr_setsigmask(&setup.Attr, &mask)) != 0) return err;

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return posix_spawn(&pid, path.c_str(), &setup.Actions, &setup.Attr, argv.data(), environ);
}

// Waits up to ms for one of the open pipes to have something.
void WaitForOutput(TCapture& out, TCapture& err, int ms) {
  pollfd fds[2];
  nfds_t count = 0;
  for (TCapture* capture : {&out, &err})
    if (capture->Open) fds[count++] = pollfd{capture->Fd.Get(), POLLIN, 0};
  poll(count > 0 ? fds : nullptr, count, count > 0 ? ms : kClosedPipesWaitMs);
}

}  // namespace

bool TFileLauncher::RunProcess(const std::string& path, const std::vector<std::string>& args,
                               std::chrono::milliseconds limit, TProcessResult& result,
                               const TOutputCaps& caps) {
  result = TProcessResult{};
  TCapture out, err;
  out.Sink = &result.Output;
  out.Kept = caps.Output;
  out.Limit = caps.Output;
  err.Sink = &result.Errors;
  err.Kept = std::min(caps.KeptErrors, caps.Errors);
  err.Limit = caps.Errors;

  TFd outWrite, errWrite;
  if (MakePipe(out.Fd, outWrite) != 0 || MakePipe(err.Fd, errWrite) != 0) return false;
  pid_t pid = 0;
  if (Spawn(path, args, outWrite.Get(), errWrite.Get(), pid) != 0) return false;
  result.Started = true;
  TChild child(pid);
  // Only the child holds the write ends now, so the pipes report its end.
  outWrite.Close();
  errWrite.Close();

  const auto start = std::chrono::steady_clock::now();
  std::vector<char> buffer(kReadChunk);
  for (;;) {
    const std::size_t got = out.ReadOnce(buffer.data()) + err.ReadOnce(buffer.data());
    if (out.OverLimit() || err.OverLimit()) {
      child.StopGroup();
      result.OverCap = true;
      break;
    }
    if (got > 0) continue;
    // A round with nothing to read.
    if (child.HasExited()) {
      // What is left of its group (a program it started in the background
      // may hold the pipes open) goes first; then the pipes give what they
      // hold without waiting for their end.
      child.StopGroup();
      while (out.ReadOnce(buffer.data()) + err.ReadOnce(buffer.data()) > 0) {
        if (out.OverLimit() || err.OverLimit()) {
          result.OverCap = true;
          break;
        }
      }
      break;
    }
    if (std::chrono::steady_clock::now() - start > limit) {
      child.StopGroup();
      result.TimedOut = true;
      break;
    }
    WaitForOutput(out, err, kIdleWaitMs);
  }
  result.ExitStatus = child.Reap();
  if (result.TimedOut) result.ExitStatus = 255;
  return !result.TimedOut && !result.OverCap && result.ExitStatus == 0;
}

std::string TFileLauncher::Run(const std::string& path, const std::vector<std::string>& args,
                               std::chrono::milliseconds limit, bool quiet) {
  TProcessResult result;
  if (!RunProcess(path, args, limit, result) && !quiet)
    throw EFileLauncherException("Failed to open: " + path);
  return std::move(result.Output);
}

}  // namespace brix
