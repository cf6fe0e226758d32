// The console controller; see ConsoleController.h.
#include "console/ConsoleController.h"

#include <ostream>
#include <utility>

#include "common/Config.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/FileReading.h"
#include "common/FolderListing.h"
#include "common/LogFile.h"
#include "common/Process.h"
#include "common/StrUtils.h"
#include "common/SystemCalls.h"
#include "common/Unicode.h"
#include "console/BatchRunnerConsole.h"
#include "items/BatchList.h"
#include "items/ItemColumns.h"
#include "items/RunContext.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_OutputFolder.h"
#include "methods/NameCollisionRule.h"

namespace brix {

std::string OrderColumnKey(const std::string& caption) {
  std::string key;
  for (char c : LowerCaseASCII(caption))
    if (c != ' ') key += c;
  return key;
}

TConsoleController::TConsoleController(std::ostream& out) : out_(out) {
  config_.Load();
  run_ = std::make_unique<TRunContext>(config_.Rename);
  run_->DataFolderProblem = config_.DataFolderProblem;
  batchList_ = std::make_unique<TBatchList>();
  runner_ = std::make_unique<TBatchRunnerConsole>();
  runner_->OnOutput = [this](const std::string& line) { WriteOutput(line); };
  runner_->BatchList = batchList_.get();
  outputFolder_ = std::make_unique<TBatchMethodOutputFolder>();
  runner_->OutputFolderMethod = outputFolder_.get();
}

TConsoleController::~TConsoleController() {
  // The log file closes first, then the items, the list and the runner.
  logFile_.reset();
  batchList_.reset();
  outputFolder_.reset();
  runner_.reset();
}

void TConsoleController::WriteOutput(const std::string& line) {
  // A name may hold a newline or an escape sequence: every control
  // character is shown as an escape, so a line stays one line and the
  // terminal is not driven by a file's name.
  const bool plain = !ContainsControlChar(line);
  const std::string escaped = plain ? std::string() : EscapeControlChars(line);
  const std::string& shown = plain ? line : escaped;
  out_ << shown << '\n';
  if (!logFile_ || logFailed_) return;
  const int error = logFile_->Append(shown + "\r\n");
  if (error == 0) return;
  // The run goes on (the log is not the work), but the log stops here, so
  // what it holds has no gap, and the exit code tells it.
  logFailed_ = true;
  out_ << EscapeControlChars("Error: Could not write to the log file \"" + Options.LogFile +
                             "\": " + SystemErrorText(error))
       << '\n';
}

void TConsoleController::Validate() const {
  const TConsoleOptions& o = Options;
  if (o.MethodListFile.empty()) throw EInvalidInputParam("No method list file");
  if (!FileExists(o.MethodListFile))
    throw EInvalidInputParam("Method list file not found: " + o.MethodListFile);
  if (!o.ItemsFile.empty() && !FileExists(o.ItemsFile))
    throw EInvalidInputParam("Items file not found: " + o.ItemsFile);
  if (!o.FolderPath.empty() && !DirectoryExists(o.FolderPath))
    throw EInvalidInputParam("Folder path not found: " + o.FolderPath);
  if (o.ItemsFile.empty() && o.FolderPath.empty() && o.FilesList.empty())
    throw EInvalidInputParam("No items file, folder path, or files list supplied");
  if (o.BatchMode != TBatchMode::Rename && o.DestinationFolder.empty())
    throw EInvalidInputParam("Destination folder needed when using the copy or move batch mode");
}

std::vector<std::string> TConsoleController::GatherItems(std::vector<bool>* kindFromEntry) const {
  const TConsoleOptions& o = Options;
  std::vector<std::string> paths;
  if (!o.ItemsFile.empty()) {
    // "-r" sees the lines as the user wrote them; only the lines it keeps
    // are then made full paths, as "-f" entries are. An empty line stays an
    // empty path (it fails as an item with an empty name).
    paths = SplitLines(DecodeByByteOrderMark(ReadFile(o.ItemsFile)));
    if (!o.Regex.empty()) FilterByRegex(paths, o.Regex);
    for (std::string& path : paths)
      if (!path.empty()) path = ExpandFileName(path);
    return paths;
  }
  if (!o.FilesList.empty()) {
    // An empty entry ("a.txt;" or ";;") is skipped: it must never turn into
    // the current folder as an item.
    for (const std::string& entry : SplitStrict(o.FilesList, ';'))
      if (!entry.empty()) paths.push_back(ExpandFileName(entry));
  } else if (o.Folders) {
    ListFolders(o.FolderPath, paths, o.Subs, &run_->FolderCounts);
  } else {
    std::vector<std::string> masks = SplitStrict(o.Mask.empty() ? std::string("*.*") : o.Mask, ';');
    ListFiles(o.FolderPath, o.Subs, paths, masks, "", false, &run_->FolderCounts, kindFromEntry);
  }
  if (!o.Regex.empty()) {
    if (kindFromEntry != nullptr)
      FilterByRegex(paths, o.Regex, *kindFromEntry);
    else
      FilterByRegex(paths, o.Regex);
  }
  return paths;
}

std::unique_ptr<TColumn> TConsoleController::FindOrderColumn() const {
  std::unique_ptr<TColumnList> columns = TColumnList::CreateDefault(false);
  if (Options.OrderColumn.empty()) return std::make_unique<TColumn>(columns->Item(0));
  for (std::size_t i = 0; i < columns->Count(); ++i) {
    const TColumn& column = columns->Item(i);
    if (OrderColumnKey(column.Caption) == Options.OrderColumn) return std::make_unique<TColumn>(column);
  }
  return TColumn::CreateWithType(TColumnType::Metadata, Options.OrderColumn);
}

void TConsoleController::AddItemsToBatch(std::vector<std::string> paths,
                                         const std::vector<bool>& kindFromEntry) {
  if (Options.Folders)
    batchList_->AddFolders(*run_, std::move(paths));
  else
    batchList_->AddFiles(*run_, std::move(paths), kindFromEntry);
}

void TConsoleController::Run() {
  // For the whole run, test runs included, SIGINT, SIGTERM and SIGHUP only
  // raise a flag: every long step polls it and ends the run with "Batch
  // interrupted ..." where nothing is half done, and during the file
  // operations the undo list of what was done is written first.
  const TInterruptCatcher interrupts;
  TBatchMethodList methods;
  std::unique_ptr<TNameCollisionRule> rule;
  // The runner only borrows the run's methods and rule.
  struct TRelease {
    TBatchRunnerConsole& Runner;
    ~TRelease() {
      Runner.Methods = nullptr;
      Runner.CollisionRule = nullptr;
    }
  } release{*runner_};
  try {
    // The log opens before the checks, so their message reaches it too.
    if (!Options.LogFile.empty()) logFile_ = std::make_unique<TLogFile>(Options.LogFile);
    Validate();

    TMethodListSettings file = TBatchMethodPersist::LoadFromFile(Options.MethodListFile, methods);
    // The command line wins over the file.
    if (Options.DestinationFolder.empty() && file.OutputFolder)
      Options.DestinationFolder = *file.OutputFolder;
    if (Options.ModeText.empty() && file.BatchMode) Options.BatchMode = *file.BatchMode;
    if (file.PairRename) run_->Settings.PairRename = *file.PairRename;
    rule = std::move(file.Rule);
    if (!rule) {
      TNameCollisionRuleManager manager;
      rule = manager.CreateRule(manager.SelectRule("fail"));
    }
    runner_->Methods = &methods;
    runner_->CollisionRule = rule.get();

    std::vector<bool> kindFromEntry;
    std::vector<std::string> paths = GatherItems(&kindFromEntry);
    AddItemsToBatch(std::move(paths), kindFromEntry);
    runner_->FilesMode = !Options.Folders;
    runner_->BatchMode = Options.BatchMode;
    outputFolder_->Folder = Options.DestinationFolder;

    std::unique_ptr<TColumn> column = FindOrderColumn();
    SortItemsByColumn(*run_, batchList_->Items(), *column, Options.OrderDesc);

    runner_->Run(*run_, Options.Verify);
    if (runner_->FailedCount > 0) exitCode_ = 3;
  } catch (const EInvalidInputParam& e) {
    WriteOutput(e.what());
    exitCode_ = 2;
  } catch (const std::exception& e) {
    WriteOutput(std::string("Error: ") + e.what());
    exitCode_ = 1;
  }
  if (logFailed_ && exitCode_ != 2) exitCode_ = 1;
}

}  // namespace brix
