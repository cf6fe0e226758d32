// The batch engine: one Run takes the items of a batch list, resets their
// new names, applies the output-folder method and the rename methods, lets
// pair followers take their leader's result, checks the new names and
// resolves collisions (BatchChecks), performs the file operations with their
// timestamps and records them in an undo list. It reports through virtual
// hooks that front ends override, and never prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "engine/BatchChecks.h"
#include "items/BatchList.h"
#include "items/BatchMode.h"
#include "methods/BatchMethod.h"

namespace brix {

class TNameCollisionRule;
class TBatchMethodOutputFolder;
class TRunContext;
class TUndoList;

class TBatchRunner {
 public:
  virtual ~TBatchRunner() = default;

  bool TestMode = false;
  TNameCollisionRule* CollisionRule = nullptr;  // not owned
  TBatchList* BatchList = nullptr;              // not owned
  const TBatchMethodList* Methods = nullptr;    // not owned
  TBatchMode BatchMode = TBatchMode::Rename;
  TBatchMethodOutputFolder* OutputFolderMethod = nullptr;  // not owned
  std::int64_t FailedCount = 0;
  std::int64_t OkCount = 0;
  bool FilesMode = true;

  // Runs one batch; FailedCount and OkCount hold the result afterwards.
  // While signals are caught (TInterruptCatcher), one that came stops the
  // run with EInterrupted at the next polling point: before the first
  // operation with nothing changed, or between two operations, after which
  // the undo list of those done is saved.
  void Run(TRunContext& run, bool testMode);
  // Resets every item's new name, folder, dates and status.
  void PrepareItems();

 protected:
  virtual void BatchStarted() {}
  virtual void BatchEnded() {}
  virtual void ItemDone(TRenInfo& /*item*/) {}
  virtual bool ConfirmExtensionChange() { return true; }
  virtual bool ConfirmContinueWithErrors() { return true; }
  virtual void AfterMethodApplied() {}

 private:
  struct TRunState;

  void BuildWorkLists(const TRunContext& run, TRunState& state);
  bool PerformFileOperation(TRunState& state, const std::string& newFullName, TRenInfo& item);
  void ApplyNewTimestamps(TRenInfo& item, const std::string& newFullName);
  void PerformOperation(TRunState& state, TRenInfo& item);
  void PerformOperations(TRunState& state, const std::vector<std::size_t>& order);
};

}  // namespace brix
