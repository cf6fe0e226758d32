// The console's log file: it appends, refuses what is no regular file and a
// file that another process has locked, gives the system's reason, leaves
// nothing open when it fails, and returns write failures without throwing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "common/Exceptions.h"
#include "common/LogFile.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using testing::FakeSystemCalls;
using testing::SysCall;
using testing::SystemCallsGuard;
using testing::TempTree;

// The message of the EFileError that opening the path throws; "" when it
// opens.
std::string OpenError(const std::string& path) {
  try {
    TLogFile log(path);
    return "";
  } catch (const EFileError& e) {
    return e.what();
  }
}

std::string Refused(const std::string& path, const std::string& reason) {
  return "Unable to open file \"" + path + "\": " + reason;
}

TEST(LogFile, AppendsToWhatIsThere) {
  TempTree tree;
  tree.WriteFile("old.log", "before\r\n");
  {
    TLogFile log(tree.Path("old.log"));
    log.Append("one\r\n");
    log.Append("");
    log.Append("two\r\n");
  }
  EXPECT_EQ(tree.ReadFile("old.log"), "before\r\none\r\ntwo\r\n");
  TLogFile created(tree.Path("new.log"));
  created.Append("x");
  EXPECT_EQ(tree.ReadFile("new.log"), "x");
}

TEST(LogFile, RefusedWithTheSystemsReasonAndNothingLeftOpen) {
  TempTree tree;
  tree.MakeDir("folder");
  tree.WriteFile("a.log", "kept");
  ASSERT_EQ(mkfifo(tree.Path("lonely.fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(tree.Path("read.fifo").c_str(), 0600), 0);
  // With a reader the FIFO opens, and only its type tells it apart.
  const int reader = open(tree.Path("read.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct Case {
    std::string path;
    SysCall call;  // the failure injected, when error is not 0
    int error;
    std::string reason;
  };
  const Case cases[] = {
      {"/dev/null", SysCall::Open, 0, "Invalid argument"},
      {tree.Path("read.fifo"), SysCall::Open, 0, "Invalid argument"},
      {tree.Path("lonely.fifo"), SysCall::Open, 0, "No such device or address"},
      {tree.Path("folder"), SysCall::Open, 0, "Is a directory"},
      {tree.Path("missing/a.log"), SysCall::Open, 0, "No such file or directory"},
      {tree.Path("a.log"), SysCall::Fstat, EIO, "Input/output error"},
      {tree.Path("a.log"), SysCall::LockExclusive, EWOULDBLOCK, "Resource temporarily unavailable"},
  };
  for (const Case& c : cases) {
    FakeSystemCalls fake;
    if (c.error != 0) fake.Fail(c.call, c.error, c.path);
    SystemCallsGuard guard(fake);
    EXPECT_EQ(OpenError(c.path), Refused(c.path, c.reason));
    EXPECT_EQ(fake.OpenHandles(), 0u) << c.path;
  }
  close(reader);
  EXPECT_EQ(tree.ReadFile("a.log"), "kept");
}

TEST(LogFile, LockHeldByAnotherProcessIsRefused) {
  TempTree tree;
  const std::string path = tree.Path("run.log");
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds the lock until the parent closes its end of the release pipe.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
    if (write(locked[1], &ok, 1) != 1) _exit(1);
    char byte;
    close(release[1]);
    while (read(release[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(locked[1]);
  close(release[0]);
  char ok = '0';
  ASSERT_EQ(read(locked[0], &ok, 1), 1);
  EXPECT_EQ(ok, '1');
  EXPECT_EQ(OpenError(path), Refused(path, "Resource temporarily unavailable"));
  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(locked[0]);
  EXPECT_EQ(OpenError(path), "");

  // The lock ends with the log that holds it.
  auto first = std::make_unique<TLogFile>(path);
  EXPECT_EQ(OpenError(path), Refused(path, "Resource temporarily unavailable"));
  first.reset();
  EXPECT_EQ(OpenError(path), "");
}

// A failed write throws nothing (the batch goes on) and gives the system's
// error to the caller, which tells the user.
TEST(LogFile, WriteFailuresAreReturnedNotThrown) {
  for (const int error : {ENOSPC, EIO}) {
    TempTree tree;
    FakeSystemCalls fake;
    SystemCallsGuard guard(fake);
    TLogFile log(tree.Path("full.log"));
    fake.Fail(SysCall::Write, error, tree.Path("full.log"));
    int returned = 0;
    EXPECT_NO_THROW(returned = log.Append("lost\r\n"));
    EXPECT_EQ(returned, error);
    fake.ClearFailures();
    EXPECT_EQ(log.Append("kept\r\n"), 0);
    EXPECT_EQ(log.Append(""), 0);
    EXPECT_EQ(tree.ReadFile("full.log"), "kept\r\n");
  }
}

}  // namespace
}  // namespace brix
