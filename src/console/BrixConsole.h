// The console application: reads the command line into the controller's
// options, prints the help texts, runs one batch and yields the exit code.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleController.h"

namespace brix {

// Arguments that begin with "-" are lower-cased (ASCII letters); every other
// argument stays as typed.
std::vector<std::string> NormalizeArguments(const std::vector<std::string>& args);

// The value after the first short-form switch, else after the first
// long-form one; "" when neither stands in the list. Throws
// EInvalidInputParam with the message when no usable value follows.
std::string GetOptionValue(const std::vector<std::string>& args, const std::string& shortForm,
                           const std::string& longForm, const std::string& message);

// Reads the normalised arguments into options; throws EInvalidInputParam.
void ParseOptions(const std::vector<std::string>& args, TConsoleOptions& options);

class TBrixConsole {
 public:
  TBrixConsole(std::vector<std::string> args, std::ostream& out);

  std::string Title = "Brixley";
  // The run's items, list and methods stay in memory after DoRun: the
  // program ends without freeing them one by one (tests free everything).
  bool KeepStateAfterRun = false;

  // Runs the program once and returns the process exit code.
  int DoRun();
  void WriteHelp();
  void WriteHelpOrder();

 private:
  void RunCommandLine();
  // The report of an exception that escaped the run (settings failures).
  void ShowException(const std::exception& e);

  std::vector<std::string> args_;
  std::ostream& out_;
  std::unique_ptr<TConsoleController> controller_;
  int exitCode_ = 0;
};

// The process entry: runs the program with the process's arguments.
int ProgramMain(int argc, char** argv);

}  // namespace brix
