// The process launcher, driven by small shell scripts that each test writes:
// exit statuses, arguments, time-outs, floods on either pipe, a program
// that leaves a background child holding its output, the caps, and Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/FileLauncher.h"
#include "common/Process.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using std::chrono::milliseconds;
using testing::FakeSystemCalls;
using testing::SysCall;
using testing::SystemCallsGuard;
using testing::TempTree;

// Writes an executable script; withShebang false leaves out the "#!" line.
std::string WriteScript(const TempTree& tree, const std::string& name, const std::string& body,
                        bool withShebang = true) {
  tree.WriteFile(name, (withShebang ? "#!/bin/sh\n" : "") + body);
  const std::string path = tree.Path(name);
  chmod(path.c_str(), 0755);
  return path;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The process is gone, or only a zombie waiting for its parent to reap it.
bool ProcessEnded(const std::string& pid) {
  for (int tries = 0; tries < 100; ++tries) {
    std::ifstream stat("/proc/" + pid + "/stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return false;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(FileLauncher, Outcomes) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> args;
    bool ok;
    std::string output;
    int status;
    bool withShebang = true;
  };
  const Case cases[] = {
      {"prints", "printf hello\n", {}, true, "hello", 0},
      {"fails", "printf partial\nexit 1\n", {}, false, "partial", 1},
      {"killed", "printf x\nkill -TERM $$\n", {}, false, "x", 128 + SIGTERM},
      {"arguments",
       "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n",
       {"a b", "", "-x", "c\nd"},
       true,
       "[a b][][-x][c\nd]",
       0},
      {"stdin is empty", "cat\nprintf end\n", {}, true, "end", 0},
      // No shell runs the script for the program: without "#!" it cannot
      // start.
      {"no #! line", "printf hello\n", {}, false, "", -1, false},
      // Its own process group, led by itself.
      {"own group",
       "set -- $(sed 's/.*) //' /proc/$$/stat)\ntest \"$3\" = $$ && printf leader\n",
       {},
       true,
       "leader",
       0},
      // SIGPIPE is back to its default for the program although this
      // process ignores it (bit 13 of the mask, 0x1000).
      {"SIGPIPE default",
       "m=$(sed -n 's/^SigIgn:\\t//p' /proc/$$/status)\n"
       "test $(( 0x$m & 0x1000 )) = 0 && printf default\n",
       {},
       true,
       "default",
       0},
  };
  TempTree tree;
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = WriteScript(tree, "case" + std::to_string(++n) + ".sh", c.body, c.withShebang);
    TProcessResult result;
    EXPECT_EQ(TFileLauncher::RunProcess(path, c.args, milliseconds(20000), result), c.ok) << c.name;
    EXPECT_EQ(result.Output, c.output) << c.name;
    EXPECT_EQ(result.ExitStatus, c.status) << c.name;
    EXPECT_EQ(result.Started, c.withShebang) << c.name;
    EXPECT_FALSE(result.TimedOut) << c.name;

    if (c.ok) {
      EXPECT_EQ(TFileLauncher::Run(path, c.args, milliseconds(20000), false), c.output) << c.name;
    } else {
      EXPECT_THROW_MSG(TFileLauncher::Run(path, c.args, milliseconds(20000), false), EFileLauncherException,
                       "Failed to open: " + path)
          << c.name;
      EXPECT_EQ(TFileLauncher::Run(path, c.args, milliseconds(20000), true), c.output) << c.name;
    }
  }
  std::signal(SIGPIPE, previous);
}

TEST(FileLauncher, MissingProgram) {
  TempTree tree;
  const std::string path = tree.Path("missing");
  TProcessResult result;
  EXPECT_FALSE(TFileLauncher::RunProcess(path, {}, milliseconds(1000), result));
  EXPECT_FALSE(result.Started);
  EXPECT_THROW_MSG(TFileLauncher::Run(path, {}, milliseconds(1000), false), EFileLauncherException,
                   "Failed to open: " + path);
  // A bare name is not looked for along PATH.
  EXPECT_THROW_MSG(TFileLauncher::Run("sh", {"-c", "true"}, milliseconds(1000), false),
                   EFileLauncherException, "Failed to open: sh");
}

TEST(FileLauncher, TimeOutStopsTheProgramAndWhatItStarted) {
  TempTree tree;
  const std::string path =
      WriteScript(tree, "slow.sh", "sleep 30 &\necho $! > " + tree.Path("child") + "\nsleep 30\n");
  const auto start = std::chrono::steady_clock::now();
  TProcessResult result;
  EXPECT_FALSE(TFileLauncher::RunProcess(path, {}, milliseconds(2000), result));
  const double seconds = SecondsSince(start);
  EXPECT_TRUE(result.TimedOut);
  EXPECT_EQ(result.ExitStatus, 255);
  EXPECT_GE(seconds, 2.0);
  EXPECT_LT(seconds, 15.0);  // generous: sanitizers and parallel tests
  ASSERT_TRUE(tree.Exists("child"));
  std::string child = tree.ReadFile("child");
  child.pop_back();
  EXPECT_TRUE(ProcessEnded(child));
}

// Ctrl-C while the program neither ends nor prints: it is stopped at once,
// with what it started, however long its limit. RunProcess gives false with
// Interrupted set; Run raises EInterrupted, quiet or not.
TEST(FileLauncher, ASignalStopsTheProgramAtOnce) {
  TempTree tree;
  const std::string path =
      WriteScript(tree, "silent.sh",
                  "sleep 60 &\necho $! > '" + tree.Path("child.tmp") + "'\nmv '" + tree.Path("child.tmp") +
                      "' '" + tree.Path("child") + "'\nsleep 60\n");
  for (const char* how : {"RunProcess", "Run", "Run quietly"}) {
    SCOPED_TRACE(how);
    std::filesystem::remove(tree.Path("child"));
    const TInterruptCatcher interrupts;
    // Pressed once the program has started its child.
    std::thread presser([&tree] {
      const auto start = std::chrono::steady_clock::now();
      while (!tree.Exists("child") && SecondsSince(start) < 20.0)
        std::this_thread::sleep_for(milliseconds(1));
      kill(getpid(), SIGINT);
    });
    const auto start = std::chrono::steady_clock::now();
    if (how == std::string("RunProcess")) {
      TProcessResult result;
      EXPECT_FALSE(TFileLauncher::RunProcess(path, {}, milliseconds(60000), result));
      EXPECT_TRUE(result.Interrupted);
      EXPECT_FALSE(result.TimedOut);
    } else {
      EXPECT_THROW_MSG(TFileLauncher::Run(path, {}, milliseconds(60000), how != std::string("Run")),
                       EInterrupted, kInterruptedBeforeAnyChange);
    }
    presser.join();
    EXPECT_LT(SecondsSince(start), 15.0);  // generous: sanitizers and parallel tests
    ASSERT_TRUE(tree.Exists("child"));
    std::string child = tree.ReadFile("child");
    child.pop_back();
    EXPECT_TRUE(ProcessEnded(child));
  }
}

TEST(FileLauncher, BackgroundChildHoldingTheOutputEndsWithTheProgram) {
  TempTree tree;
  const std::string path = WriteScript(tree, "bg.sh", "sleep 30 &\necho $!\nexit 0\n");
  const auto start = std::chrono::steady_clock::now();
  const std::string output = TFileLauncher::Run(path, {}, milliseconds(20000), false);
  EXPECT_LT(SecondsSince(start), 15.0);  // not the 30 seconds of the child
  ASSERT_GT(output.size(), 1U);
  EXPECT_TRUE(ProcessEnded(output.substr(0, output.size() - 1)));
}

TEST(FileLauncher, ErrorFloodDoesNotStallTheOutput) {
  TempTree tree;
  // A mebibyte on standard error before anything on standard output.
  const std::string path =
      WriteScript(tree, "flood.sh", "head -c 1048576 /dev/zero | tr '\\0' e >&2\nprintf done\n");
  TProcessResult result;
  EXPECT_TRUE(TFileLauncher::RunProcess(path, {}, milliseconds(20000), result));
  EXPECT_EQ(result.Output, "done");
  EXPECT_EQ(result.Errors, std::string(std::size_t{64} << 10, 'e'));  // the start is kept
}

TEST(FileLauncher, EndlessWriterIsStoppedByTheCap) {
  struct Case {
    const char* name;
    const char* body;
  };
  const Case cases[] = {
      {"output", "exec yes\n"},
      {"errors", "exec yes >&2\n"},
  };
  TempTree tree;
  TOutputCaps caps;
  caps.Output = std::size_t{1} << 20;
  caps.Errors = std::size_t{1} << 20;
  caps.KeptErrors = 100;
  for (const Case& c : cases) {
    const std::string path = WriteScript(tree, std::string(c.name) + ".sh", c.body);
    TProcessResult result;
    // The limit never applies: the program always has something to read.
    EXPECT_FALSE(TFileLauncher::RunProcess(path, {}, milliseconds(600000), result, caps)) << c.name;
    EXPECT_TRUE(result.OverCap) << c.name;
    EXPECT_FALSE(result.TimedOut) << c.name;
    EXPECT_LE(result.Output.size(), caps.Output) << c.name;
    EXPECT_LE(result.Errors.size(), caps.KeptErrors) << c.name;
  }
}

TEST(FileLauncher, LeavesNoDescriptorOpen) {
  TempTree tree;
  const std::string ok = WriteScript(tree, "ok.sh", "printf ok\n");
  const std::string bg = WriteScript(tree, "bg.sh", "sleep 30 &\n");
  const std::string slow = WriteScript(tree, "slow.sh", "sleep 30\n");
  const std::size_t before = OpenDescriptors();
  TProcessResult result;
  TFileLauncher::RunProcess(ok, {}, milliseconds(20000), result);
  TFileLauncher::RunProcess(bg, {}, milliseconds(20000), result);
  TFileLauncher::RunProcess(slow, {}, milliseconds(0), result);
  TFileLauncher::RunProcess(tree.Path("missing"), {}, milliseconds(1000), result);
  EXPECT_EQ(OpenDescriptors(), before);
}

// A pipe or a process the system cannot give: the program never runs, the
// run fails as for a program that is missing, and nothing stays open.
TEST(FileLauncher, InjectedFailures) {
  TempTree tree;
  const std::string ok = WriteScript(tree, "ok.sh", "printf ok\n");
  const std::pair<SysCall, int> cases[] = {{SysCall::MakePipe, EMFILE}, {SysCall::Spawn, EAGAIN}};
  for (const auto& [call, error] : cases) {
    SCOPED_TRACE(static_cast<int>(call));
    FakeSystemCalls fake;
    fake.Fail(call, error);
    SystemCallsGuard guard(fake);
    TProcessResult result;
    EXPECT_FALSE(TFileLauncher::RunProcess(ok, {}, milliseconds(20000), result));
    EXPECT_FALSE(result.Started);
    EXPECT_EQ(result.ExitStatus, -1);
    EXPECT_EQ(fake.Calls(SysCall::ReapChild), 0);
    EXPECT_THROW_MSG(TFileLauncher::Run(ok, {}, milliseconds(20000), false), EFileLauncherException,
                     "Failed to open: " + ok);
    EXPECT_EQ(fake.OpenHandles(), 0u);
  }
  // Without a failure the same run goes through the same calls.
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  EXPECT_EQ(TFileLauncher::Run(ok, {}, milliseconds(20000), false), "ok");
  EXPECT_EQ(fake.Calls(SysCall::MakePipe), 2);
  EXPECT_EQ(fake.Calls(SysCall::Spawn), 1);
  EXPECT_EQ(fake.Calls(SysCall::ReapChild), 1);
  EXPECT_EQ(fake.OpenHandles(), 0u);
}

}  // namespace
}  // namespace brix
