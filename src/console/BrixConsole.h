// The console application: reads the command line into the controller's
// options, prints the help texts, runs one batch and yields the exit code.
#pragma once

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConsoleController.h"

namespace brix {

// One command-line switch: its two forms (lower-case; typed in any case),
// whether a value follows it, the message when that value is missing or
// begins with "-", its lines in the general help, the order in which values
// are read (and so which of two bad values is reported), and where its
// value goes (for a flag: that it was given).
struct TSwitch {
  std::string_view Short;
  std::string_view Long;
  bool TakesValue;
  std::string_view Message;      // "" for a flag
  std::string_view Placeholder;  // after the forms in the help ("<column>"), may be ""
  std::string_view Help;         // the description; each "\n" starts a continuation line
  int ReadOrder;                 // values are read from 1 up; 0 for a flag
  void (*Store)(TConsoleOptions& options, const std::string& value);  // nullptr: the help
};

// Every switch, in the order of the general help.
std::span<const TSwitch> SwitchTable();

// Arguments that begin with "-" are lower-cased (ASCII letters); every other
// argument stays as typed.
std::vector<std::string> NormalizeArguments(const std::vector<std::string>& args);

// The value after the first short-form switch, else after the first
// long-form one; "" when neither stands in the list. Throws
// EInvalidInputParam with the message when no usable value follows.
std::string GetOptionValue(const std::vector<std::string>& args, std::string_view shortForm,
                           std::string_view longForm, std::string_view message);

// Reads the arguments as typed into options. Before any value is read,
// throws EInvalidInputParam for an argument that begins with "-" and is
// neither a switch nor the value read after one ("Unknown option: ..."), then
// for the first other argument after the first one that is neither
// ("Unknown argument: ...") or that repeats a switch taking a value ("Option
// given twice: ..."); then for the first value, in reading order, that is
// missing or refused.
void ParseOptions(const std::vector<std::string>& typed, TConsoleOptions& options);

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
