// The running process: where its program lies, the current folder, the home
// and configuration folders the environment names, the monotonic clock, the
// signals that stop a run, and the immediate exit. Every call goes through
// SystemCalls() (common/SystemCalls.h), which tests replace. Nothing here
// throws on a failure: a fact the system cannot give comes back empty ("" for
// a path), and CatchInterrupts gives the errno value; StopWhenInterrupted
// throws EInterrupted, which is what it is for. Starting another program is
// the launcher's job (common/FileLauncher.h).
#pragma once

#include <cstdint>
#include <string>

#include "common/Exceptions.h"

namespace brix {

// A run stopped by SIGINT, SIGTERM or SIGHUP.
BRIX_DECLARE_EXCEPTION(EInterrupted, Exception);

// The message of a run stopped before its first change.
inline constexpr const char* kInterruptedBeforeAnyChange = "Batch interrupted before any change";

// The running executable's full path (from /proc/self/exe).
std::string ExecutablePath();
std::string CurrentDir();
// $HOME; "" when it is unset, empty or not an absolute path (a relative
// one would put the data folder wherever the program happens to run).
std::string HomeDir();
// $XDG_CONFIG_HOME when absolute, else HomeDir() + "/.config"; "" without a home.
std::string ConfigHome();
// A millisecond tick that never goes back (not the time of day).
std::int64_t MonotonicMs();
// Writing to a closed pipe then fails with EPIPE instead of ending the
// process.
void IgnoreBrokenPipe();
// Ends the process at once (see TSystemCalls::ExitProcess).
[[noreturn]] void ExitProcess(int code);

// From CatchInterrupts to ReleaseInterrupts, SIGINT, SIGTERM and SIGHUP only
// raise the flag that InterruptRequested reads (a signal that was ignored
// stays ignored); ReleaseInterrupts puts back the handlers found before.
// Both lower the flag; CatchInterrupts returns 0 or the errno value. Prefer
// TInterruptCatcher.
int CatchInterrupts();
void ReleaseInterrupts();
bool InterruptRequested();
// Throws EInterrupted(kInterruptedBeforeAnyChange) once the flag is up: the
// polling point of every long step before a run changes the disk.
void StopWhenInterrupted();

// While the object lives, SIGINT, SIGTERM and SIGHUP (the terminal closed)
// only raise the flag that the run polls (InterruptRequested), so that it can
// stop at a point where the disk and the undo list agree; afterwards the
// handlers found before are back.
// Should they not be installed, a signal simply ends the program. Not nested.
class TInterruptCatcher {
 public:
  TInterruptCatcher();
  ~TInterruptCatcher();
  TInterruptCatcher(const TInterruptCatcher&) = delete;
  TInterruptCatcher& operator=(const TInterruptCatcher&) = delete;
};

}  // namespace brix
