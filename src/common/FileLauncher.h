// Runs an external program and returns what it printed: started without a
// shell and without a PATH search, its standard output and standard error
// captured through pipes that are read together (so neither can fill up and
// stall the program), and stopped with its whole process group when it runs
// past a time limit or prints more than the caps allow. Part of the
// platform layer's process job: every call goes through SystemCalls()
// (common/SystemCalls.h), which tests replace. A failure is the run's
// answer: RunProcess gives false (with what was captured), Run raises
// EFileLauncherException unless told to be quiet. A signal that the run
// catches (InterruptRequested) stops the program too, at once: RunProcess
// gives false with Interrupted set, Run raises EInterrupted, quiet or not.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "common/Exceptions.h"

namespace brix {

// A program that could not be started, ran past its limit or ended with a
// status other than 0: "Failed to open: " + the program's path.
BRIX_DECLARE_EXCEPTION(EFileLauncherException, Exception);

// How much output a run keeps before it gives up on the program.
struct TOutputCaps {
  std::size_t Output = std::size_t{256} << 20;  // standard output
  // Standard error is read up to Errors bytes, of which the first
  // KeptErrors are kept.
  std::size_t Errors = std::size_t{16} << 20;
  std::size_t KeptErrors = std::size_t{64} << 10;
};

struct TProcessResult {
  std::string Output;  // standard output
  std::string Errors;  // the start of standard error
  // The exit status; 255 after a time-out, 128 + the signal for a program
  // ended by a signal, -1 when it did not start.
  int ExitStatus = -1;
  bool Started = false;
  bool TimedOut = false;
  bool OverCap = false;      // it printed more than the caps allow and was stopped
  bool Interrupted = false;  // a signal came, and the program was stopped
};

class TFileLauncher {
 public:
  TFileLauncher() = delete;

  // Runs the program at path (used as it stands) with the arguments and
  // returns its standard output. A program that cannot be started, runs
  // longer than limit or ends with a status other than 0 raises
  // EFileLauncherException, unless quiet: then what it printed is returned.
  // A signal raises EInterrupted(kInterruptedBeforeAnyChange).
  static std::string Run(const std::string& path, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit, bool quiet);

  // The run itself: true when the program started, ended within the limit
  // with status 0 and stayed within the caps. The limit is checked in the
  // rounds that find nothing to read, so a program that prints without
  // pause runs on until it stops or reaches a cap; the interrupt flag is
  // checked in every round, and a round waits at most 100 ms.
  static bool RunProcess(const std::string& path, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit, TProcessResult& result,
                         const TOutputCaps& caps = {});
};

}  // namespace brix
