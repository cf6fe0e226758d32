// The batch engine: one Run takes the items of a batch list, resets their
// new names, applies the output-folder method and the rename methods, lets
// pair followers take their leader's result, checks the new names and
// resolves collisions, performs the file operations with their timestamps
// and records them in an undo list. It reports through virtual hooks that
// front ends override, and never prints.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/DateTime.h"
#include "engine/BatchList.h"
#include "engine/BatchMethod.h"
#include "engine/BatchMode.h"

namespace brix {

class TNameCollisionRule;
class TBatchMethodOutputFolder;
class TUndoList;

// The longest new name in bytes (the folder part does not count).
inline constexpr std::size_t kMaxNameLength = 255;

// Removes every trailing "." (repeatedly), then every character below 32.
std::string RemoveTrailingDotsAndControlChars(const std::string& text);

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
  void Run(bool testMode);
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
  struct TFollower {
    TRenInfo* Item;
    TRenInfo* Leader;
  };
  struct TRunState;

  void BuildWorkLists(TRunState& state);
  static void Follow(TRenInfo& follower, const TRenInfo& leader);
  void CheckNewNames(TRunState& state);
  void CheckItem(TRunState& state, std::size_t i);
  void KeepGroupsTogether(TRunState& state);
  bool IsPathVacated(const TRunState& state, std::size_t index, const std::string& path) const;
  bool TargetExists(const TRenInfo& item, const std::string& newFullName) const;
  void IndexNewPath(TRunState& state, TRenInfo& item);
  static void FileColliding(TRunState& state, TRenInfo& item);
  bool PerformFileOperation(TUndoList& undo, const std::string& newFullName, TRenInfo& item);
  void ApplyNewTimestamps(TRenInfo& item, const std::string& newFullName);
  void PerformOperations(TRunState& state);
};

}  // namespace brix
