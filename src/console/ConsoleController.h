// The console controller owns one batch from the parsed command line to the
// end: it loads the settings, opens the log file, checks the inputs, loads
// the method list, gathers and sorts the items and runs the batch. Every line
// of a run goes through WriteOutput to the screen and the log file.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/Exceptions.h"
#include "items/BatchMode.h"

namespace brix {

class TColumn;
class TLogFile;
class TBatchRunnerConsole;
class TBatchList;
class TBatchMethodOutputFolder;
class TRunContext;

// The text that "-o" compares with a column: its caption lower-cased (ASCII)
// with every blank removed ("Created Date" gives "createddate").
std::string OrderColumnKey(const std::string& caption);

// Invalid command-line input or a failed input check (exit code 2).
BRIX_DECLARE_EXCEPTION(EInvalidInputParam, Exception);

// The command line as the user gave it, paths made full where the options
// say so. Nothing here has touched the file system yet.
struct TConsoleOptions {
  bool Verify = false;
  std::string MethodListFile;
  bool Folders = false;
  std::string FolderPath;
  std::string ItemsFile;
  std::string LogFile;
  TBatchMode BatchMode = TBatchMode::Rename;
  std::string DestinationFolder;
  std::string FilesList;
  bool Subs = false;
  std::string Mask;
  std::string Regex;
  std::string OrderColumn;
  bool OrderDesc = false;
  std::string ModeText;  // the lower-cased "-m" value; "" when not given
};

class TConsoleController {
 public:
  // Loads the program settings; a settings error leaves the constructor.
  explicit TConsoleController(std::ostream& out);
  ~TConsoleController();
  TConsoleController(const TConsoleController&) = delete;
  TConsoleController& operator=(const TConsoleController&) = delete;

  TConsoleOptions Options;

  // Runs the batch. Never throws: a failure ends the run with one line
  // through WriteOutput and exit code 2 (invalid input) or 1.
  void Run();
  // Throws EInvalidInputParam for the first input that fails.
  void Validate() const;
  // The item paths of the run, from the items file, the file list or the
  // folder, filtered by the regular expression. With kindFromEntry, the
  // files a folder listing gave have a flag each: the listing knew it for a
  // regular file (no link), so the item need not ask (none for other paths).
  std::vector<std::string> GatherItems(std::vector<bool>* kindFromEntry = nullptr) const;
  // Adds the paths to the batch list as folders or files (with the flags of
  // GatherItems).
  void AddItemsToBatch(std::vector<std::string> paths, const std::vector<bool>& kindFromEntry = {});
  // The column to sort by.
  std::unique_ptr<TColumn> FindOrderColumn() const;
  // Writes one line to standard output and, when open, to the log file,
  // each control character shown as an escape ("\x0a"). The first write to
  // the log file that fails prints one line with the system's reason; the
  // log then gets no more lines and the run's exit code becomes 1 (an
  // invalid input keeps 2).
  void WriteOutput(const std::string& line);

  // The process exit code this run has set (0 until something sets it).
  int ExitCode() const { return exitCode_; }

 private:
  std::ostream& out_;
  // The settings of config.json, and the run they start from.
  TConfig config_;
  std::unique_ptr<TRunContext> run_;
  std::unique_ptr<TLogFile> logFile_;
  std::unique_ptr<TBatchList> batchList_;
  std::unique_ptr<TBatchMethodOutputFolder> outputFolder_;
  std::unique_ptr<TBatchRunnerConsole> runner_;
  int exitCode_ = 0;
  bool logFailed_ = false;
};

}  // namespace brix
