// The process launcher; see FileLauncher.h. The child runs in a process
// group of its own, so a time-out or a cap stops whatever it started too.
// Every call goes through SystemCalls(), which tests replace.
#include "common/FileLauncher.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "common/Process.h"
#include "common/SystemCalls.h"

namespace brix {

namespace {

// How long a round that found nothing to read waits for output before it
// looks at the clock again.
constexpr int kIdleWaitMs = 100;
// The same wait once both pipes are closed: only the program's end is
// awaited then, and it usually follows at once.
constexpr int kClosedPipesWaitMs = 5;
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

// One captured stream: everything read is counted, up to Kept bytes stored.
struct TCapture {
  TUniqueFd Fd;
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
    std::size_t got = 0;
    int err;
    do {
      err = SystemCalls().Read(Fd.Get(), buffer, kReadChunk, got);
    } while (err == EINTR);
    if (err == EAGAIN || err == EWOULDBLOCK) return 0;
    if (err != 0 || got == 0) {
      Open = false;
      Fd.Close();
      return 0;
    }
    Total += got;
    if (Sink->size() < Kept) Sink->append(buffer, std::min(got, Kept - Sink->size()));
    return got;
  }
};

// The started child: stopped with its group and reaped when it goes, on
// every path.
class TChild {
 public:
  explicit TChild(int pid) : pid_(pid) {}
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
    for (;;) {
      bool exited = false;
      const int err = SystemCalls().ChildExited(pid_, exited);
      if (err == 0) return exited;
      if (err != EINTR) return true;  // nothing left to wait for
    }
  }
  void StopGroup() const { SystemCalls().KillProcessGroup(pid_); }
  // Waits for the child; its exit status, 128 + the signal when a signal
  // ended it, -1 when it cannot be known.
  int Reap() {
    reaped_ = true;
    for (;;) {
      int status = -1;
      const int err = SystemCalls().ReapChild(pid_, status);
      if (err == 0) return status;
      if (err != EINTR) return -1;
    }
  }

 private:
  int pid_;
  bool reaped_ = false;
};

// Waits up to ms for one of the open pipes to have something.
void WaitForOutput(TCapture& out, TCapture& err, int ms) {
  int fds[2];
  std::size_t count = 0;
  for (TCapture* capture : {&out, &err})
    if (capture->Open) fds[count++] = capture->Fd.Get();
  SystemCalls().WaitForInput(fds, count, count > 0 ? ms : kClosedPipesWaitMs);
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

  TSystemCalls& sys = SystemCalls();
  TUniqueFd outWrite, errWrite;
  if (sys.MakePipe(out.Fd, outWrite) != 0 || sys.MakePipe(err.Fd, errWrite) != 0) return false;
  int pid = 0;
  if (sys.Spawn(path, args, outWrite.Get(), errWrite.Get(), pid) != 0) return false;
  result.Started = true;
  TChild child(pid);
  // Only the child holds the write ends now, so the pipes report its end.
  outWrite.Close();
  errWrite.Close();

  const std::int64_t start = sys.MonotonicMs();
  std::vector<char> buffer(kReadChunk);
  for (;;) {
    // Ctrl-C does not wait for the program's own end or its time limit (the
    // signal also cuts the wait for output short).
    if (InterruptRequested()) {
      child.StopGroup();
      result.Interrupted = true;
      break;
    }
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
    if (sys.MonotonicMs() - start > limit.count()) {
      child.StopGroup();
      result.TimedOut = true;
      break;
    }
    WaitForOutput(out, err, kIdleWaitMs);
  }
  result.ExitStatus = child.Reap();
  if (result.TimedOut) result.ExitStatus = 255;
  return !result.TimedOut && !result.OverCap && !result.Interrupted && result.ExitStatus == 0;
}

std::string TFileLauncher::Run(const std::string& path, const std::vector<std::string>& args,
                               std::chrono::milliseconds limit, bool quiet) {
  TProcessResult result;
  const bool ok = RunProcess(path, args, limit, result);
  if (result.Interrupted) throw EInterrupted(kInterruptedBeforeAnyChange);
  if (!ok && !quiet) throw EFileLauncherException("Failed to open: " + path);
  return std::move(result.Output);
}

}  // namespace brix
