// Black-box runs of the built brixc: each run happens in a temporary tree
// with its own home folder, LC_ALL=C and a fixed time zone, and returns what
// the program printed, the files it left and its exit code.
#pragma once

#include <string>
#include <vector>

#include "support/TempTree.h"

namespace brix::testing {

struct CliResult {
  std::string Output;              // standard output
  std::string Errors;              // standard error
  int ExitCode = -1;               // -1 when the process did not exit normally
  std::vector<std::string> Files;  // TempTree::List() after the run
};

struct CliOptions {
  // Folder (relative to the tree) the program runs in; "" is the tree's root.
  std::string WorkDir;
  // Run a copy of brixc placed in this folder of the tree (for files that
  // live next to the executable); "" runs the built program itself.
  std::string ExecutableDir;
  std::string TimeZone = "UTC";
  // Extra "NAME=value" entries for the environment.
  std::vector<std::string> Environment;
  // Leave HOME unset (the program then finds no home folder).
  bool NoHome = false;
};

// HOME is <root>/home and XDG_CONFIG_HOME <root>/home/.config.
CliResult RunBrixc(const TempTree& tree, const std::vector<std::string>& args,
                   const CliOptions& options = {});

// A run of brixc that goes on while the test acts on it (a signal at a
// chosen moment). Its standard output and error go to outputFile.
struct CliProcess {
  int Pid = -1;
  std::string OutputFile;
};
CliProcess StartBrixc(const TempTree& tree, const std::vector<std::string>& args,
                      const std::string& outputFile, const CliOptions& options = {});
// Waits for it to end: its output, exit code (-1 when a signal ended it),
// the signal that ended it (0 when none) and the files left.
struct CliEnd {
  CliResult Result;
  int Signal = 0;
};
CliEnd WaitBrixc(const TempTree& tree, const CliProcess& process);
// Whether the process catches SIGINT (or the signal) now: its handler is
// installed.
bool CatchesSigint(const CliProcess& process);
bool CatchesSignal(const CliProcess& process, int signal);

// The data folder that a run with the default options uses.
std::string DefaultDataFolder(const TempTree& tree);

// Splits text into lines at "\n" (a final line end adds no empty line).
std::vector<std::string> Lines(const std::string& text);

// The run printed this line exactly.
bool HasLine(const CliResult& r, const std::string& line);
// The "Result: " lines the run printed, in order.
std::vector<std::string> ResultLines(const CliResult& r);
// The files (not folders) the run left whose paths start with folder, in
// sorted order.
std::vector<std::string> FilesIn(const CliResult& r, const std::string& folder);
// The entries the run left below folder/, named relative to it, in sorted
// order (folders end in "/").
std::vector<std::string> NamesIn(const CliResult& r, const std::string& folder);

// A JSON method list with one new-name method giving names by mask.
std::string NewNameList(const std::string& mask);

// A metadata fixture written into the tree at a path of its own.
struct FixtureFile {
  std::string Path;
  std::string Fixture;
};
// Writes the fixtures, then renames the files below folder with a
// NewNameList of the mask (brixc -e m.brix -p folder).
CliResult RenameFixtureFiles(TempTree& tree, const std::vector<FixtureFile>& files, const std::string& mask,
                             const std::string& folder);
// The same for fixtures written under p/ by their own names.
CliResult RenameFixtures(TempTree& tree, const std::vector<std::string>& names, const std::string& mask);

}  // namespace brix::testing
