// The checks of a run's new names, between the methods and the disk: names
// are cleaned, repeats and existing targets go to the collision rule, bad
// names get their status, pair groups are kept together, and finally every
// operation is tried out in order on a model of the disk. The checks run
// alike in a test run and in a real one and depend only on the items and the
// disk, so a test run reports exactly what the real run that follows does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/HashIndex.h"
#include "items/BatchMode.h"
#include "items/DiskModel.h"
#include "items/TargetIndex.h"

namespace brix {

class TRenInfo;
class TNameCollisionRule;
class TRunContext;

// A pair follower and the leader of its group.
struct TFollower {
  TRenInfo* Item;
  TRenInfo* Leader;
};

// The follower takes the leader's new base name with its own extension
// (cleaned as every new name, unless the follower fails or stays where it is
// with its ignored leader), its new folder, its changed dates, a status from
// the leader's, and a copy of its script log as far as the run's bound for
// logs has room for it.
void FollowLeader(TRunContext& run, TRenInfo& follower, const TRenInfo& leader);

// The longest new name in bytes (the folder part does not count).
inline constexpr std::size_t kMaxNameLength = 255;

class TBatchChecks {
 public:
  TBatchChecks(TRunContext& run, std::vector<TRenInfo*>& items, const std::vector<TFollower>& followers,
               TNameCollisionRule& rule, TBatchMode mode, bool filesMode);

  // Every check; afterwards every item's status is final.
  void Run();

  bool ExtensionChanged() const { return extensionChanged_; }
  // A folder batch's positions in the order their operations are done: the
  // deepest first (in list order among equals), so no folder moves before
  // what lies inside it. A batch of files is done in list order.
  const std::vector<std::size_t>& FolderOperationOrder() const { return order_; }

 private:
  bool IsMoving(const TRenInfo& item) const;
  // The path holds an entry on disk that no item done before this one moves
  // away. A folder the run listed answers for the names it did not hold.
  bool OnDisk(const std::string& path);
  bool TargetTaken(const std::string& path, std::size_t position);
  bool IsIndependent(std::size_t position);
  bool Vacated(const std::string& path, std::size_t position) const;
  void CheckItem(std::size_t position);
  void KeepGroupsTogether();
  void CheckFollower(TRenInfo& item);
  struct TRecheck {
    std::size_t Position;
    bool Stayed;  // the item stays where it is: its old path is not vacated
  };
  // Notes whether the item stopped moving.
  void Settle(std::size_t position, std::vector<TRecheck>& work);
  void Recheck(std::vector<TRecheck>& work);
  // Tries the operations in order on the model of the disk; an operation
  // that would fail fails now, as it would on disk. False when that split a
  // pair group (the walk is then repeated with the group held back).
  bool TryOperations();
  bool HoldBackSplitGroups();

  std::vector<TRenInfo*>& items_;
  const std::vector<TFollower>& followers_;
  TRunContext& run_;
  TNameCollisionRule& rule_;
  TBatchMode mode_;
  bool filesMode_;
  TTargetIndex index_;
  TDiskModel disk_;
  // The position of the first item with each old full path, the paths
  // being the items' own.
  class TOldPaths {
   public:
    void Build(const std::vector<TRenInfo*>& items);
    std::size_t Find(std::string_view path) const;
    static constexpr std::size_t npos = THashIndex::npos;

   private:
    std::size_t Find(std::string_view path, std::size_t hash) const;
    const std::vector<TRenInfo*>* items_ = nullptr;
    THashIndex positions_;
  };
  TOldPaths oldPaths_;
  std::string target_;  // room for the new full name being checked
  // Folder batches only: the order of operations, and per item its place
  // in it.
  std::vector<std::size_t> order_;
  std::vector<std::size_t> orderPosition_;
  std::size_t OrderOf(std::size_t position) const { return filesMode_ ? position : orderPosition_[position]; }
  std::unordered_set<std::string> neededFolders_;
  bool independent_ = true;
  std::string lastAsked_;
  bool lastOnDisk_ = false;
  std::vector<char> moving_;  // per item: it moves, as far as the checks know
  bool collisionSeen_ = false;
  bool extensionChanged_ = false;
};

}  // namespace brix
