// The running process; see Process.h.
#include "common/Process.h"

#include <cstdlib>
#include <optional>

#include "common/FileNames.h"
#include "common/SystemCalls.h"

namespace brix {

std::string ExecutablePath() {
  std::string path;
  return SystemCalls().ExecutablePath(path) == 0 ? path : std::string();
}

std::string CurrentDir() {
  std::string path;
  return SystemCalls().CurrentDir(path) == 0 ? path : std::string();
}

std::string HomeDir() {
  // Only $HOME counts: a program run without one (a service, a cron job with
  // a cleared environment) must not pick a folder behind the user's back.
  const std::optional<std::string> home = SystemCalls().GetEnv("HOME");
  return home && home->starts_with(kPathDelim) ? *home : std::string();
}

std::string ConfigHome() {
  const std::optional<std::string> xdg = SystemCalls().GetEnv("XDG_CONFIG_HOME");
  // The base-directory convention ignores a relative value.
  if (xdg && xdg->starts_with(kPathDelim)) return *xdg;
  std::string home = HomeDir();
  if (home.empty()) return "";
  return IncludeTrailingPathDelimiter(home) + ".config";
}

std::int64_t MonotonicMs() { return SystemCalls().MonotonicMs(); }

void IgnoreBrokenPipe() { SystemCalls().IgnoreBrokenPipe(); }

void ExitProcess(int code) {
  SystemCalls().ExitProcess(code);
  std::abort();  // an implementation that returned would break its promise
}

int CatchInterrupts() { return SystemCalls().CatchInterrupts(); }

void ReleaseInterrupts() { SystemCalls().ReleaseInterrupts(); }

bool InterruptRequested() { return SystemCalls().InterruptRequested(); }

void StopWhenInterrupted() {
  if (InterruptRequested()) throw EInterrupted(kInterruptedBeforeAnyChange);
}

TInterruptCatcher::TInterruptCatcher() { CatchInterrupts(); }

TInterruptCatcher::~TInterruptCatcher() { ReleaseInterrupts(); }

}  // namespace brix
