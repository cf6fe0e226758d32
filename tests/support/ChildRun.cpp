// Child processes of a test; see ChildRun.h.
#include "support/ChildRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace brix::testing {

// Carries the child's outcome in its exit status: 0 when body returns and 2 when it throws, which
// the parent reads as Finished and Failed, while a signal other than SIGKILL also gives Failed.
ChildEnd RunInChild(const std::function<void()>& body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child < 0) return ChildEnd::Failed;
  if (child == 0) {
    int code = 0;
    try {
      body();
    } catch (...) {
      code = 2;
    }
    _exit(code);
  }
  int status = 0;
  // An interrupted wait is repeated, so the child is still reaped.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return ChildEnd::Failed;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ChildEnd::Killed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::Finished : ChildEnd::Failed;
}

}  // namespace brix::testing
