// The batch engine; see BatchRunner.h.
#include "engine/BatchRunner.h"

#include <algorithm>
#include <memory>

#include "common/Conversions.h"
#include "common/DiskChanges.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/FolderListing.h"
#include "common/GlobalSettings.h"
#include "common/Process.h"
#include "engine/FileOperations.h"
#include "engine/UndoList.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_OutputFolder.h"
#include "methods/NameCollisionRule.h"
#include "tags/CounterTags.h"

namespace brix {

struct TBatchRunner::TRunState {
  std::vector<TRenInfo*> MainList;
  std::vector<TFollower> Followers;
  std::unique_ptr<TUndoList> Undo;
  std::size_t OperationsPlanned = 0;
  std::size_t OperationsTried = 0;
  // The folder of the last renames, held open for the next.
  TFolderRenamer Renamer;
  std::string Target;  // the new full path of the item being done
};

namespace {

bool NeedsOperation(const TRenInfo& item) {
  return IsOkStatus(item.ErrorCode) && item.ErrorCode != TStatus::Ignored;
}

// Ends a real run between two operations once SIGINT, SIGTERM or SIGHUP came
// (the console installs the handler that raises the flag, for the whole run).
void StopWhenInterrupted(std::size_t tried, std::size_t planned) {
  if (!InterruptRequested()) return;
  throw EInterrupted("Batch interrupted after " + std::to_string(tried) + " of " + std::to_string(planned) +
                     " operations");
}

}  // namespace

void TBatchRunner::PrepareItems() {
  for (TRenInfo* item : BatchList->Items()) {
    item->SetErrorCode(TStatus::Ok);
    item->NewName = ExtractFileName(item->Filename());
    item->ResetNewPath();
    item->ResetNewDates();
    item->SetScriptLog(std::string());
    item->InCollision = false;
  }
}

void TBatchRunner::BuildWorkLists(const TRunContext& run, TRunState& state) {
  // Followers in the order of their groups' keys; everything else is done
  // in list order (items hold their place in Index).
  const std::vector<TRenInfo*>& items = BatchList->Items();
  std::vector<char> following(items.size(), 0);
  if (run.Settings.PairRename && FilesMode) {
    for (const TBatchGroup* group : BatchList->Groups()) {
      const std::vector<TRenInfo*>& members = group->Members;
      for (std::size_t m = 1; m < members.size(); ++m) {
        if (!members[m]->IsFile) continue;
        state.Followers.push_back({members[m], members[0]});
        following[static_cast<std::size_t>(members[m]->Index)] = 1;
      }
    }
  }
  state.MainList.reserve(items.size() - state.Followers.size());
  for (TRenInfo* item : items)
    if (following[static_cast<std::size_t>(item->Index)] == 0) state.MainList.push_back(item);
}

bool TBatchRunner::PerformFileOperation(TRunState& state, const std::string& newFullName, TRenInfo& item) {
  // Recorded before it is done: a run killed during the operation still
  // leaves the record of it.
  TUndoList& undo = *state.Undo;
  undo.BeginItem(item, newFullName);
  const int error = ExecuteFileOperation(BatchMode, item.Filename(), newFullName,
                                         item.DiskEntry() == TItemEntry::File, state.Renamer);
  undo.End(error == 0);
  if (error == 0) return true;
  item.SetErrorCode(TStatus::FileOperationFailed);
  item.ErrorMessage = OperationErrorMessage(error);
  return false;
}

void TBatchRunner::ApplyNewTimestamps(TRenInfo& item, const std::string& newFullName) {
  if (!IsOkStatus(item.ErrorCode)) return;
  bool accessed = item.NewAccessedDateChanged();
  bool modified = item.NewModifiedDateChanged();
  // Linux cannot set a creation time: a changed created date alone changes
  // nothing on disk, and the times the batch did not change stay exactly.
  if (!accessed && !modified) return;
  try {
    const TDateTime newAccessed = item.NewAccessedDate();
    const TDateTime newModified = item.NewModifiedDate();
    // A date beyond the file system's range is kept as the nearest it can
    // hold, with no error: only reading it back tells.
    const TDateTime* rejected = nullptr;
    if (SetFileTimesChecked(newFullName, accessed ? &newAccessed : nullptr, modified ? &newModified : nullptr,
                            rejected) != 0) {
      item.SetErrorCode(TStatus::FileOperationFailed);
      if (rejected != nullptr)
        item.ErrorMessage =
            OperationErrorMessage("The file system cannot hold the date " + FormatDateTimeText(*rejected));
    }
  } catch (const std::exception&) {
    item.SetErrorCode(TStatus::FileOperationFailed);
  }
}

void TBatchRunner::PerformOperation(TRunState& state, TRenInfo& item) {
  if (TestMode || !NeedsOperation(item)) return;
  // A signal that came during the last operation stops the batch here.
  StopWhenInterrupted(state.OperationsTried, state.OperationsPlanned);
  ++state.OperationsTried;
  item.NewFullNameInto(state.Target);
  if (PerformFileOperation(state, state.Target, item)) ApplyNewTimestamps(item, state.Target);
}

void TBatchRunner::PerformOperations(TRunState& state, const std::vector<std::size_t>& order) {
  std::vector<TRenInfo*>& items = BatchList->Items();
  FailedCount = 0;
  // Files are done and reported in list order. Folders are done in the
  // checks' order (the deepest first) and reported in list order after.
  const bool reportAfter = !FilesMode;
  if (reportAfter)
    for (const std::size_t position : order) PerformOperation(state, *items[position]);
  for (TRenInfo* item : items) {
    // A test run only reports here: a signal stops it before the next line.
    if (TestMode) StopWhenInterrupted();
    if (!reportAfter) PerformOperation(state, *item);
    if (IsOkStatus(item->ErrorCode))
      ++OkCount;
    else
      ++FailedCount;
    ItemDone(*item);
  }
}

void TBatchRunner::Run(TRunContext& run, bool testMode) {
  TestMode = testMode;
  std::vector<TRenInfo*>& items = BatchList->Items();
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->Index = static_cast<std::int32_t>(i);

  TRunState state;
  BuildWorkLists(run, state);
  FailedCount = 0;
  OkCount = 0;
  state.Undo = std::make_unique<TUndoList>(FilesMode ? TUndoType::Files : TUndoType::Folders);

  run.Items = items;
  run.AllFactsRead = false;
  run.ItemCount = static_cast<std::int64_t>(state.MainList.size());
  run.StartTime = Now();

  CollisionRule->SetItems(&items);

  struct TCleanUp {
    TRunContext& Run;
    ~TCleanUp() {
      ClearIncNrDirCounters(Run);
      Run.FolderCounts.Clear();
    }
  } cleanUp{run};

  PrepareItems();
  run.ScriptLogBytes = 0;
  BatchStarted();

  // Until the first operation a signal stops the run with nothing changed:
  // between two methods here, and inside a method wherever it expands tags
  // for an item.
  StopWhenInterrupted();
  if (BatchMode == TBatchMode::Move || BatchMode == TBatchMode::Copy) {
    if (OutputFolderMethod != nullptr) OutputFolderMethod->ApplyIfActive(run, items);
    AfterMethodApplied();
    StopWhenInterrupted();
  }
  if (Methods != nullptr) {
    for (const auto& method : *Methods) {
      method->ApplyIfActive(run, state.MainList);
      AfterMethodApplied();
      StopWhenInterrupted();
    }
  }
  for (TFollower& f : state.Followers) FollowLeader(run, *f.Item, *f.Leader);

  TBatchChecks checks(run, items, state.Followers, *CollisionRule, BatchMode, FilesMode);
  checks.Run();
  StopWhenInterrupted();
  FailedCount = 0;
  for (const TRenInfo* item : items)
    if (!IsOkStatus(item->ErrorCode)) ++FailedCount;

  if (!TestMode) {
    if (FailedCount > 0 && !ConfirmContinueWithErrors()) return;
    if (checks.ExtensionChanged() && !ConfirmExtensionChange()) return;
  }

  if (!TestMode) {
    state.OperationsPlanned = static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const TRenInfo* item) { return NeedsOperation(*item); }));
    // A run stopped during the confirmations leaves nothing behind.
    StopWhenInterrupted(state.OperationsTried, state.OperationsPlanned);
  }
  // A run that cannot keep its undo list changes nothing: the real run
  // stops here, before its first operation, and a test run ends with the
  // same line. A problem found at start-up (a disk too full to make the
  // folder) stands for both; else the folder is asked now, and only a real
  // run makes what is missing.
  const std::string undoProblem =
      !run.DataFolderProblem.empty() ? run.DataFolderProblem : UndoListsFolderProblem(!TestMode);
  if (!undoProblem.empty()) throw EFileError(undoProblem);
  if (!TestMode) {
    // Reserved before the first operation, so a list that cannot be made
    // stops the run while nothing on disk has changed.
    state.Undo->BatchMode = BatchMode;
    state.Undo->Reserve();
  }
  try {
    PerformOperations(state, checks.FolderOperationOrder());
  } catch (...) {
    // Whatever was renamed stays renamed: its undo list must not be lost.
    // Should the list fail too, its journal stays behind as the record.
    if (!TestMode) {
      try {
        state.Undo->Save();
      } catch (...) {
      }
    }
    throw;
  }
  if (!TestMode) state.Undo->Save();
  BatchEnded();
}

}  // namespace brix
