// Runs a piece of a test in a child process, so that the child can be
// killed at a chosen point (SIGKILL through the fake system calls) and the
// test can look at what it left on disk.
#pragma once

#include <functional>

namespace brix::testing {

enum class ChildEnd {
  Finished,  // ran to its end
  Killed,    // ended by SIGKILL
  Failed,    // threw, or ended otherwise
};

// Forks; the child runs body and ends without running destructors or exit
// handlers; the parent waits for it.
ChildEnd RunInChild(const std::function<void()>& body);

}  // namespace brix::testing
