// Runs the built brixc as a child process.
#include "support/CliHarness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/MetadataFixtures.h"

namespace brix::testing {

namespace fs = std::filesystem;

namespace {

// Launches brixc with posix_spawn, using the arguments, environment and folder that Prepare sets
// up, and gathers what the run leaves. RunBrixc gives each output stream its own pipe, drains both
// here until both are closed, and then reaps the child. StartBrixc instead sends both streams to
// one file and returns at once, and WaitBrixc must later reap that process and read the file. Both
// routes finish by listing the tree, so the line and file helpers work on the stored result
// without looking at the disk. The fixture helpers write their inputs first and then go through
// RunBrixc.
void ReadBoth(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A closed writer may be reported as POLLHUP without POLLIN, so any event leads to a read,
      // which then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of data and real errors both close the pipe; an interrupted read leaves it open for
        // the next poll.
        close(fds[i].fd);
        // poll ignores negative descriptors, so the finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

std::string DefaultDataFolder(const TempTree& tree) {
  return tree.Path("home/.config/Tambolo/Brixley 4/Data/");
}

namespace {

// The program, its arguments and its environment for a run.
struct Launch {
  // Argv and Envp hold pointers into Exe, Args and Env. Once they are filled, those strings must
  // not change and the object must stay in place until the spawn.
  std::string Exe, WorkDir;
  std::vector<std::string> Args, Env;
  std::vector<char*> Argv, Envp;
};

// Creates the working folder and fills launch. With ExecutableDir set, the program is copied there
// on each run, replacing an earlier copy, and the copy is what gets started.
void Prepare(Launch& launch, const TempTree& tree, const std::vector<std::string>& args,
             const CliOptions& options) {
  std::string exe = BRIXC_EXECUTABLE;
  if (!options.ExecutableDir.empty()) {
    tree.MakeDir(options.ExecutableDir);
    std::string copy = tree.Path(options.ExecutableDir) + "/brixc";
    fs::copy_file(exe, copy, fs::copy_options::overwrite_existing);
    exe = copy;
  }
  std::string workDir = tree.Path(options.WorkDir);
  tree.MakeDir(options.WorkDir);

  // The environment is built from nothing, so the locale, time zone and home folder of the person
  // running the tests cannot change the result.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C", "TZ=" + options.TimeZone};
  if (!options.NoHome) {
    env.push_back("HOME=" + tree.Path("home"));
    env.push_back("XDG_CONFIG_HOME=" + tree.Path("home/.config"));
  }
  // Sanitizer settings are the exception: they are passed on when set, so an instrumented brixc
  // runs with the same options as the tests.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = getenv(name)) env.push_back(std::string(name) + "=" + v);
  for (const std::string& e : options.Environment) env.push_back(e);

  launch.Exe = exe;
  launch.WorkDir = workDir;
  launch.Args = args;
  launch.Env = env;
  // Pointers are taken only now that the strings sit in launch; pointers into the local copies
  // would dangle after the return. Both arrays end in a null pointer, as posix_spawn requires.
  launch.Argv = {launch.Exe.data()};
  for (std::string& a : launch.Args) launch.Argv.push_back(a.data());
  launch.Argv.push_back(nullptr);
  for (std::string& e : launch.Env) launch.Envp.push_back(e.data());
  launch.Envp.push_back(nullptr);
}

}  // namespace

CliProcess StartBrixc(const TempTree& tree, const std::vector<std::string>& args,
                      const std::string& outputFile, const CliOptions& options) {
  Launch launch;
  Prepare(launch, tree, args, options);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Standard error duplicates the descriptor just opened as 1, so the two streams share one file
  // position and do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The actions run in order, so a relative outputFile was already resolved against the test's own
  // folder before this change of folder.
  posix_spawn_file_actions_addchdir_np(&actions, launch.WorkDir.c_str());
  CliProcess process;
  process.OutputFile = outputFile;
  pid_t pid = 0;
  const int rc =
      posix_spawn(&pid, launch.Exe.c_str(), &actions, nullptr, launch.Argv.data(), launch.Envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + launch.Exe);
  process.Pid = pid;
  return process;
}

CliEnd WaitBrixc(const TempTree& tree, const CliProcess& process) {
  int status = 0;
  while (waitpid(process.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  CliEnd end;
  end.Result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // Output holds both streams mixed and Errors stays empty, because StartBrixc joined them.
  std::ifstream in(process.OutputFile, std::ios::binary);
  end.Result.Output.assign(std::istreambuf_iterator<char>(in), {});
  end.Result.Files = tree.List();
  return end;
}

bool CatchesSigint(const CliProcess& process) { return CatchesSignal(process, SIGINT); }

// Reads the hexadecimal mask of caught signals from /proc, where signal n is bit n - 1. For
// SIGINT, which is 2, a mask of 2 shifted right by 1 leaves 1, so the result is true. If the
// status file cannot be opened, the answer is false.
bool CatchesSignal(const CliProcess& process, int signal) {
  std::ifstream status("/proc/" + std::to_string(process.Pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("SigCgt:")) continue;
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return (caught >> (signal - 1) & 1) != 0;
  }
  return false;
}

CliResult RunBrixc(const TempTree& tree, const std::vector<std::string>& args, const CliOptions& options) {
  Launch launch;
  Prepare(launch, tree, args, options);

  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the child; the duplicates made on 1 and 2 do
  // not carry the flag and stay open there.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, launch.WorkDir.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, launch.Exe.c_str(), &actions, nullptr, launch.Argv.data(), launch.Envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or the pipes would never report their end and ReadBoth
  // would wait forever.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error("cannot start " + launch.Exe);
  }
  CliResult result;
  // Reading comes before waiting: a child that fills a pipe blocks until someone reads, so waiting
  // first could hang both processes.
  ReadBoth(outPipe[0], errPipe[0], result.Output, result.Errors);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Files = tree.List();
  return result;
}

// Inner empty lines are kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool HasLine(const CliResult& r, const std::string& line) {
  const std::vector<std::string> lines = Lines(r.Output);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> ResultLines(const CliResult& r) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(r.Output))
    if (line.starts_with("Result: ")) found.push_back(line);
  return found;
}

// The folder is compared as a bare prefix, so "p" also takes in "p2/x"; pass "p/" to stay inside
// one folder. The paths found keep their prefix.
std::vector<std::string> FilesIn(const CliResult& r, const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& f : r.Files)
    if (f.starts_with(folder) && !f.ends_with("/")) found.push_back(f);
  std::sort(found.begin(), found.end());
  return found;
}

// Adds the slash itself, so "p" does not match "p2/x", and leaves out the entry of the folder
// itself. Deeper entries keep the rest of their path: "p/a/b.txt" becomes "a/b.txt".
std::vector<std::string> NamesIn(const CliResult& r, const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& f : r.Files)
    if (f.starts_with(folder + "/") && f.size() > folder.size() + 1)
      names.push_back(f.substr(folder.size() + 1));
  return names;
}

// The mask goes into the JSON text as it is, so a quote or backslash in it must already be
// escaped.
std::string NewNameList(const std::string& mask) {
  return R"({"methods": [{"methodname": "newname", "mask": ")" + mask + R"(", "applyto": "name"}]})";
}

// An empty fixture is reported but does not stop the run. m.brix is written at the tree's root,
// which is also the working folder under the default options, so it turns up in the result's Files
// too.
CliResult RenameFixtureFiles(TempTree& tree, const std::vector<FixtureFile>& files, const std::string& mask,
                             const std::string& folder) {
  for (const FixtureFile& file : files) {
    const std::string bytes = ReadMetadataFixture(file.Fixture);
    EXPECT_FALSE(bytes.empty()) << file.Fixture;
    tree.WriteFile(file.Path, bytes);
  }
  tree.WriteFile("m.brix", NewNameList(mask));
  return RunBrixc(tree, {"-e", "m.brix", "-p", folder});
}

CliResult RenameFixtures(TempTree& tree, const std::vector<std::string>& names, const std::string& mask) {
  std::vector<FixtureFile> files;
  for (const std::string& name : names) files.push_back({"p/" + name, name});
  return RenameFixtureFiles(tree, files, mask, "p");
}

}  // namespace brix::testing
