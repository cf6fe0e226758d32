// The checks of a run's new names, between the methods and the disk: names
// are cleaned, repeats and existing targets go to the collision rule, bad
// names get their status, pair groups are kept together, and finally every
// operation is tried out in order on a model of the disk. The checks run
// alike in a test run and in a real one and depend only on the items and the
// disk, so a test run reports exactly what the real run that follows does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/BatchMode.h"
#include "engine/DiskModel.h"
#include "engine/TargetIndex.h"

namespace brix {

class TRenInfo;
class TNameCollisionRule;

// A pair follower and the leader of its group.
struct TFollower {
  TRenInfo* Item;
  TRenInfo* Leader;
};

// The follower takes the leader's new base name with its own extension, its
// new folder, its changed dates and a status from the leader's.
void FollowLeader(TRenInfo& follower, const TRenInfo& leader);

// Removes every trailing "." (repeatedly), then every character below 32.
std::string RemoveTrailingDotsAndControlChars(const std::string& text);

// The longest new name in bytes (the folder part does not count).
inline constexpr std::size_t kMaxNameLength = 255;

class TBatchChecks {
 public:
  TBatchChecks(std::vector<TRenInfo*>& items, const std::vector<TFollower>& followers,
               TNameCollisionRule& rule, TBatchMode mode, bool filesMode);

  // Every check; afterwards every item's status is final.
  void Run();

  bool ExtensionChanged() const { return extensionChanged_; }
  // The positions of the items in the order their operations are done:
  // batch-list order for files; for folders the deepest first (in list
  // order among equals), so no folder moves before what lies inside it.
  const std::vector<std::size_t>& OperationOrder() const { return order_; }

 private:
  bool IsMoving(const TRenInfo& item) const;
  // The path holds an entry on disk that no item done before this one moves
  // away.
  bool OnDisk(const std::string& path);
  bool TargetTaken(const std::string& path, std::size_t position);
  bool IsIndependent(std::size_t position, const std::string& target);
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
  TNameCollisionRule& rule_;
  TBatchMode mode_;
  bool filesMode_;
  TTargetIndex index_;
  TDiskModel disk_;
  // Old full path -> position (the views point into the items' Filename).
  std::unordered_map<std::string_view, std::size_t> oldPaths_;
  std::vector<std::size_t> order_;
  std::vector<std::size_t> orderPosition_;  // per item: its place in order_
  std::unordered_set<std::string> neededFolders_;
  bool independent_ = true;
  std::string lastAsked_;
  bool lastOnDisk_ = false;
  std::vector<char> moving_;  // per item: it moves, as far as the checks know
  bool collisionSeen_ = false;
  bool extensionChanged_ = false;
};

}  // namespace brix
