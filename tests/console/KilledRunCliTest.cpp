// Black-box runs of the built brixc that end by a signal: SIGKILL at a random
// moment of a rename of thousands of files, after which every file comes
// back from the journal (or the list) with the restore script of the
// guide, and during the copy of a large file, which must then be missing or
// whole; and a real Ctrl-C, which ends the run with its message.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "support/CliHarness.h"
#include "support/SanitizedBuild.h"
#include "support/UndoReading.h"

namespace brix::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Another seed each time; BRIXC_TEST_SEED repeats a run.
unsigned TestSeed() {
  const char* given = std::getenv("BRIXC_TEST_SEED");
  return given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
}

bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// The restore script the user's guide shows, written into the folder.
std::string WriteRestoreScript(const TempTree& where) {
  std::ifstream in(std::string(BRIXC_SOURCE_DIR) + "/docs/guide.md", std::ios::binary);
  const std::string guide((std::istreambuf_iterator<char>(in)), {});
  const std::string open = "```python brixc-undo\n";
  const std::size_t start = guide.find(open);
  const std::size_t end = guide.find("```", start + open.size());
  EXPECT_NE(start, std::string::npos) << "docs/guide.md shows no restore script";
  EXPECT_NE(end, std::string::npos);
  if (start == std::string::npos || end == std::string::npos) return "";
  where.WriteFile("brixc-restore.py", guide.substr(start + open.size(), end - start - open.size()));
  return where.Path("brixc-restore.py");
}

// The files below folder with their bytes.
std::map<std::string, std::string> FilesBelow(const TempTree& tree, const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& entry : tree.List())
    if (entry.starts_with(folder + "/") && !entry.ends_with("/")) files[entry] = tree.ReadFile(entry);
  return files;
}

// Brings back what the run did, from its journal when it left one, else
// from its list (none when it was killed before it reserved one): through
// the guide's script when Python is there, else through the test's own
// reading of the same files.
void Restore(const TempTree& tree, const std::string& script) {
  std::string record;
  for (const std::string& entry : tree.List()) {
    if (entry.find("/UndoLists/") == std::string::npos) continue;
    if (entry.ends_with(".journal")) record = entry;
    if (entry.ends_with(".json") && record.empty() && !tree.ReadFile(entry).empty()) record = entry;
  }
  if (record.empty()) return;
  if (!script.empty()) {
    const std::string command = "python3 '" + script + "' '" + tree.Path(record) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return;
  }
  const std::vector<std::string> problems = record.ends_with(".journal")
                                                ? RestoreFromJournal(ReadJournal(tree.ReadFile(record)))
                                                : RestoreFromUndoList(tree.ReadFile(record));
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(KilledRunCli, EveryFileComesBackAfterAKillAtARandomMoment) {
  const int files = kSanitizedBuild ? 1000 : 2000;
  TempTree scripts;
  const std::string script = HavePython() ? WriteRestoreScript(scripts) : "";
  auto makeTree = [files](const TempTree& tree) {
    for (int i = 0; i < files; ++i) {
      const std::string name = "p/f" + std::to_string(i) + ".txt";
      tree.WriteFile(name, name);
    }
    tree.WriteFile("m.brix", NewNameList("<name>_renamed"));
  };
  // A whole run first, for how long one takes.
  Clock::duration whole;
  {
    TempTree tree;
    makeTree(tree);
    const Clock::time_point start = Clock::now();
    const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    whole = Clock::now() - start;
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
  }
  const unsigned seed = TestSeed();
  SCOPED_TRACE(::testing::Message() << "BRIXC_TEST_SEED=" << seed);
  std::mt19937 random(seed);
  const auto wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  int journals = 0;
  for (int round = 0; round < (kSanitizedBuild ? 2 : 4); ++round) {
    TempTree tree;
    makeTree(tree);
    const std::map<std::string, std::string> before = FilesBelow(tree, "p");
    TempTree output;
    // Anywhere in the run, start-up included, and now and then after its end.
    const auto delay = std::chrono::microseconds(random() % (wholeUs + wholeUs / 5 + 1));
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ", kill after " << delay.count() << " us of " << wholeUs);
    const CliProcess process = StartBrixc(tree, {"-e", "m.brix", "-p", "p"}, output.Path("out.txt"));
    std::this_thread::sleep_for(delay);
    kill(process.Pid, SIGKILL);
    const CliEnd end = WaitBrixc(tree, process);
    for (const std::string& entry : end.Result.Files)
      if (entry.ends_with(".journal")) ++journals;
    Restore(tree, script);
    EXPECT_EQ(FilesBelow(tree, "p"), before);
  }
  RecordProperty("journals", journals);
}

TEST(KilledRunCli, AKilledCopyOfALargeFileLeavesItMissingOrWhole) {
  constexpr std::int64_t kSize = 200LL * 1024 * 1024;
  // Some data among holes: the copy writes every byte, the source costs
  // little disk.
  const std::vector<std::pair<std::int64_t, std::string>> pieces = {
      {0, "head of the file"}, {kSize / 3, std::string(1 << 20, 'x')}, {kSize - 5, "tail!"}};
  const unsigned seed = TestSeed();
  SCOPED_TRACE(::testing::Message() << "BRIXC_TEST_SEED=" << seed);
  std::mt19937 random(seed);
  for (int round = 0; round < 3; ++round) {
    TempTree tree;
    tree.WriteSparseFile("p/big.bin", kSize, pieces[0].first, pieces[0].second);
    {
      std::fstream file(tree.Path("p/big.bin"), std::ios::in | std::ios::out | std::ios::binary);
      for (const auto& [offset, bytes] : pieces) {
        file.seekp(offset);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      }
    }
    tree.WriteFile("m.brix", "{}");
    tree.MakeDir("out");
    TempTree output;
    const auto delay = std::chrono::milliseconds(20 + random() % 200);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", kill after " << delay.count() << " ms");
    const CliProcess process =
        StartBrixc(tree, {"-e", "m.brix", "-p", "p", "-m", "copy", "-d", "out"}, output.Path("out.txt"));
    std::this_thread::sleep_for(delay);
    kill(process.Pid, SIGKILL);
    WaitBrixc(tree, process);
    std::vector<std::string> left;
    for (const std::string& entry : tree.List())
      if (entry.starts_with("out/") && entry != "out/") left.push_back(entry);
    if (left.empty()) continue;
    ASSERT_EQ(left, std::vector<std::string>{"out/big.bin"});
    std::ifstream copy(tree.Path("out/big.bin"), std::ios::binary | std::ios::ate);
    ASSERT_EQ(static_cast<std::int64_t>(copy.tellg()), kSize);
    for (const auto& [offset, bytes] : pieces) {
      std::string read(bytes.size(), '\0');
      copy.seekg(offset);
      copy.read(read.data(), static_cast<std::streamsize>(read.size()));
      EXPECT_EQ(read, bytes) << offset;
    }
  }
}

// Ctrl-C pressed once the run catches it, at a random moment of a run that
// takes a digest of thousands of files: a test run ends with its message and
// exit code 1; a real run too, and then every file comes back from its list.
// The terminal closing (SIGHUP) ends a real run the same way.
TEST(KilledRunCli, ARealCtrlCEndsTheRunWithItsMessage) {
  const int files = kSanitizedBuild ? 2000 : 5000;
  TempTree scripts;
  const std::string script = HavePython() ? WriteRestoreScript(scripts) : "";
  const unsigned seed = TestSeed();
  SCOPED_TRACE(::testing::Message() << "BRIXC_TEST_SEED=" << seed);
  std::mt19937 random(seed);
  TempTree tree;
  for (int i = 0; i < files; ++i) {
    const std::string name = "p/f" + std::to_string(i) + ".txt";
    tree.WriteFile(name, name);
  }
  tree.WriteFile("m.brix", NewNameList("<md5>"));
  const std::map<std::string, std::string> before = FilesBelow(tree, "p");
  const std::pair<int, bool> runs[] = {{SIGINT, true}, {SIGINT, false}, {SIGHUP, false}};
  for (const auto& [signal, test] : runs) {
    SCOPED_TRACE(::testing::Message() << (test ? "test run" : "real run") << ", signal " << signal);
    TempTree output;
    std::vector<std::string> args = {"-e", "m.brix", "-p", "p"};
    if (test) args.push_back("-v");
    const CliProcess process = StartBrixc(tree, args, output.Path("out.txt"));
    const Clock::time_point start = Clock::now();
    while (!CatchesSignal(process, signal) && Clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
    kill(process.Pid, signal);
    const CliEnd end = WaitBrixc(tree, process);
    EXPECT_EQ(end.Signal, 0);
    EXPECT_EQ(end.Result.ExitCode, 1);
    const std::vector<std::string> lines = Lines(end.Result.Output);
    ASSERT_FALSE(lines.empty());
    if (test) {
      EXPECT_EQ(lines.back(), "Error: Batch interrupted before any change");
    } else {
      EXPECT_TRUE(lines.back() == "Error: Batch interrupted before any change" ||
                  (lines.back().starts_with("Error: Batch interrupted after ") &&
                   lines.back().ends_with(" of " + std::to_string(files) + " operations")))
          << lines.back();
    }
    for (const std::string& entry : end.Result.Files) EXPECT_FALSE(entry.ends_with(".journal")) << entry;
    Restore(tree, script);
    EXPECT_EQ(FilesBelow(tree, "p"), before);
  }
}

// A signal while a tag reads a large file (a digest of 16 GiB, or a scan for
// a line far into it, which take half a minute) ends the run at once.
TEST(KilledRunCli, ASignalDuringALongTagEndsTheRunAtOnce) {
  TempTree tree;
  tree.WriteSparseFile("p/big.bin", std::int64_t{16} << 30, 0, "x");
  const std::pair<const char*, int> cases[] = {
      {"<md5>", SIGINT}, {"<sha1>", SIGTERM}, {"<file line:99999999>", SIGHUP}};
  for (const auto& [mask, signal] : cases) {
    SCOPED_TRACE(mask);
    tree.WriteFile("m.brix", NewNameList(mask));
    TempTree output;
    const CliProcess process = StartBrixc(tree, {"-v", "-e", "m.brix", "-p", "p"}, output.Path("out.txt"));
    const Clock::time_point start = Clock::now();
    while (!CatchesSignal(process, signal) && Clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the reading
    kill(process.Pid, signal);
    const Clock::time_point signalled = Clock::now();
    const CliEnd end = WaitBrixc(tree, process);
    // Within a few blocks; generous for sanitizers and parallel tests.
    EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(3));
    EXPECT_EQ(end.Signal, 0);
    EXPECT_EQ(end.Result.ExitCode, 1);
    const std::vector<std::string> lines = Lines(end.Result.Output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Error: Batch interrupted before any change");
  }
}

}  // namespace
}  // namespace brix::testing
