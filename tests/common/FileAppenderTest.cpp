// Appending records that outlive the process: through reserved, mapped
// space (the file ends in NUL bytes until Finish), or record by record where
// space cannot be reserved; a full disk is an error, never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/DiskChanges.h"
#include "common/FileAppender.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using testing::FakeSystemCalls;
using testing::SysCall;
using testing::TempTree;

// A record of 100 bytes ending in a line feed, numbered.
std::string Record(int n) {
  std::string record = "record " + std::to_string(n) + " ";
  record.resize(99, 'x');
  return record + "\n";
}

TUniqueFd NewFile(const std::string& path, const std::string& head) {
  TUniqueFd fd;
  EXPECT_EQ(CreateFileExclusive(path, head, fd), 0);
  return fd;
}

TEST(FileAppender, RecordsAcrossReservedStepsThenTheExactFile) {
  for (const bool reserve : {true, false}) {
    SCOPED_TRACE(reserve ? "reserved space" : "a write per record");
    TempTree tree;
    FakeSystemCalls fake;
    if (!reserve) fake.Fail(SysCall::Allocate, EOPNOTSUPP);
    testing::SystemCallsGuard guard(fake);
    std::string expected = "head\n";
    TFileAppender appender;
    appender.Start(NewFile(tree.Path("j"), expected), static_cast<std::int64_t>(expected.size()));
    // 30,000 records: 3 MB, past the first steps of reserved space.
    for (int n = 0; n < 30000; ++n) {
      ASSERT_EQ(appender.Append(Record(n)), 0);
      expected += Record(n);
    }
    const std::string running = tree.ReadFile("j");
    EXPECT_EQ(running.substr(0, expected.size()), expected);
    EXPECT_EQ(running.find_first_not_of('\0', expected.size()), std::string::npos);
    EXPECT_EQ(fake.Calls(SysCall::Write), reserve ? 1 : 30001);
    EXPECT_EQ(appender.Finish(), 0);
    EXPECT_EQ(tree.ReadFile("j"), expected);
    EXPECT_EQ(fake.OpenHandles(), 0u);
  }
}

TEST(FileAppender, ADiskThatFillsUpIsAnError) {
  TempTree tree;
  FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);
  TFileAppender appender;
  appender.Start(NewFile(tree.Path("j"), ""), 0);
  ASSERT_EQ(appender.Append(Record(0)), 0);
  fake.Fail(SysCall::Allocate, ENOSPC);
  int error = 0;
  int n = 1;
  for (; n < 20000 && error == 0; ++n) error = appender.Append(Record(n));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(n - 1, (1 << 20) / 100);  // the first step holds 10,485 whole records
  fake.ClearFailures();
  EXPECT_EQ(appender.Finish(), 0);
  EXPECT_EQ(tree.ReadFile("j").substr(0, 100), Record(0));
}

TEST(FileAppender, AKilledProcessLeavesItsRecords) {
  TempTree tree;
  const std::string path = tree.Path("j");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TFileAppender appender;
    appender.Start(NewFile(path, "head\n"), 5);
    for (int n = 0; n < 3; ++n) appender.Append(Record(n));
    _exit(0);  // no Finish, no destructors
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string text = tree.ReadFile("j");
  EXPECT_EQ(text.substr(0, text.find('\0')), "head\n" + Record(0) + Record(1) + Record(2));
}

}  // namespace
}  // namespace brix
