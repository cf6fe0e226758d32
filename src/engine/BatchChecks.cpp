// The checks of a run's new names; see BatchChecks.h.
#include "engine/BatchChecks.h"

#include <algorithm>
#include <functional>

#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/FolderListing.h"
#include "common/Unicode.h"
#include "engine/FileOperations.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/NameCollisionRule.h"

namespace brix {

namespace {

bool ExtensionsDiffer(const std::string& a, const std::string& b) {
  return a != b && UTF8UpperCase(a) != UTF8UpperCase(b);
}

std::size_t Depth(const std::string& path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

TModelEntry ModelEntryOf(TItemEntry entry) {
  switch (entry) {
    case TItemEntry::Missing: return TModelEntry::Missing;
    case TItemEntry::File: return TModelEntry::File;
    case TItemEntry::Folder: return TModelEntry::Folder;
    case TItemEntry::DanglingLink:
    case TItemEntry::Other:
    case TItemEntry::Unknown: break;
  }
  return TModelEntry::Other;
}

// The part of a name before its extension ("photo" of "photo.jpg", "" of
// ".jpg") is empty.
bool StemEmpty(std::string_view name) {
  const std::size_t dot = ExtensionDotOf(name);
  return dot == 0 || name.empty();
}

// On Linux a name that begins with "." is hidden: a new name whose part
// before the extension came out empty, while the old one's was not, would
// make the item vanish from every listing (a tag that gave nothing).
bool NameWouldHide(const TRenInfo& item) {
  return StemEmpty(item.NewName) && !StemEmpty(std::string_view(item.Filename()).substr(item.Path().size()));
}

std::string FollowerNewName(const TRenInfo& follower, const TRenInfo& leader, TStatus status) {
  std::string name = leader.NewBasename() + std::string(follower.Extension());
  // The follower's own extension may hold what no new name may; a follower
  // that stays with its ignored leader keeps its old name as it is.
  if (IsOkStatus(status) && status != TStatus::Ignored) RemoveControlCharsAndTrailingDots(name);
  return name;
}

}  // namespace

void FollowLeader(TRunContext& run, TRenInfo& follower, const TRenInfo& leader) {
  // A leader that the ignore rule left where it is keeps its followers there.
  follower.SetErrorCode(leader.ErrorCode == TStatus::Ignored ? TStatus::Ignored
                        : IsOkStatus(leader.ErrorCode)       ? TStatus::PairFollower
                                                             : leader.ErrorCode);
  // Each copy of the leader's log counts towards the run's bound. The logs
  // are complete once the methods have run, so a follower that holds its
  // copy (or what the bound left of it) is done.
  const std::string& log = leader.ScriptLog();
  if (follower.ScriptLog().empty() && !log.empty())
    follower.SetScriptLog(log.substr(0, run.TakeScriptLogRoom(log.size())));
  follower.NewName = FollowerNewName(follower, leader, follower.ErrorCode);
  follower.SetNewPath(leader.NewPath());
  if (leader.NewCreatedDateChanged()) follower.SetNewCreatedDate(leader.NewCreatedDate());
  if (leader.NewAccessedDateChanged()) follower.SetNewAccessedDate(leader.NewAccessedDate());
  if (leader.NewModifiedDateChanged()) follower.SetNewModifiedDate(leader.NewModifiedDate());
}

void TBatchChecks::TOldPaths::Build(const std::vector<TRenInfo*>& items) {
  items_ = &items;
  const auto hashOf = [&items](std::size_t i) { return std::hash<std::string_view>{}(items[i]->Filename()); };
  positions_.Clear();
  positions_.Reserve(items.size(), hashOf);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The first item of a path keeps it.
    const std::size_t hash = hashOf(i);
    if (Find(items[i]->Filename(), hash) == npos) positions_.Insert(hash, i, hashOf);
  }
}

std::size_t TBatchChecks::TOldPaths::Find(std::string_view path) const {
  return Find(path, std::hash<std::string_view>{}(path));
}

std::size_t TBatchChecks::TOldPaths::Find(std::string_view path, std::size_t hash) const {
  return positions_.Find(hash, [&](std::size_t i) { return (*items_)[i]->Filename() == path; });
}

TBatchChecks::TBatchChecks(TRunContext& run, std::vector<TRenInfo*>& items,
                           const std::vector<TFollower>& followers, TNameCollisionRule& rule, TBatchMode mode,
                           bool filesMode)
    : items_(items),
      followers_(followers),
      run_(run),
      rule_(rule),
      mode_(mode),
      filesMode_(filesMode),
      disk_(&run.FolderCounts) {
  // Files are done in list order, which needs no table.
  if (filesMode_) return;
  order_.resize(items.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    return Depth(items_[a]->Filename()) > Depth(items_[b]->Filename());
  });
  orderPosition_.resize(order_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) orderPosition_[order_[i]] = i;
}

bool TBatchChecks::IsMoving(const TRenInfo& item) const {
  return mode_ != TBatchMode::Copy && IsOkStatus(item.ErrorCode) && item.ErrorCode != TStatus::Ignored &&
         !item.KeepsOldFullName();
}

bool TBatchChecks::Vacated(const std::string& path, std::size_t position) const {
  if (mode_ == TBatchMode::Copy) return false;
  // The path itself, or (in a folder batch) a folder above it, is the old
  // place of an item whose operation comes first and moves it away.
  std::string_view probe = path;
  for (;;) {
    const std::size_t found = oldPaths_.Find(probe);
    if (found != TOldPaths::npos && OrderOf(found) < OrderOf(position) && IsMoving(*items_[found]))
      return true;
    if (filesMode_) return false;
    const std::size_t slash = probe.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    probe = probe.substr(0, slash);
  }
}

bool TBatchChecks::OnDisk(const std::string& path) {
  // An item asks for its target twice in a row: the disk is asked once.
  if (path != lastAsked_) {
    lastAsked_ = path;
    // A folder the run listed answers for a name it did not hold.
    lastOnDisk_ = run_.FolderCounts.ListedStateOf(path) != TPathState::Missing;
  }
  return lastOnDisk_;
}

bool TBatchChecks::TargetTaken(const std::string& path, std::size_t position) {
  return OnDisk(path) && !Vacated(path, position);
}

// An operation that nothing else in the batch can touch: a file renamed or
// copied within its folder to a name no other item wants, that is no item's
// old place and no folder another operation needs, while no other item
// wants its old place. Its checks already found the target free, so it
// succeeds exactly when its source is there; the model need not see it.
bool TBatchChecks::IsIndependent(std::size_t position) {
  const TRenInfo& item = *items_[position];
  if (item.DiskEntry() == TItemEntry::Unknown || item.DiskEntry() == TItemEntry::Folder) return false;
  if (item.KeepsOldFullName()) return true;
  if (!item.StaysInOldFolder() || index_.HasOtherWanting(position)) return false;
  item.NewFullNameInto(target_);
  return oldPaths_.Find(target_) == TOldPaths::npos && index_.Unwanted(item.Filename()) &&
         (neededFolders_.empty() ||
          (!neededFolders_.contains(target_) && !neededFolders_.contains(item.Filename())));
}

void TBatchChecks::CheckItem(std::size_t position) {
  TRenInfo& item = *items_[position];
  if (!IsOkStatus(item.ErrorCode)) return;
  if (item.NewName.empty() || NameWouldHide(item)) {
    item.SetErrorCode(TStatus::EmptyName);
    return;
  }
  const auto index = static_cast<std::int64_t>(position);
  bool resolved = false;
  // A target on disk that nothing done before this item moves away.
  if (!item.KeepsOldFullName()) {
    item.NewFullNameInto(target_);
    if (TargetTaken(target_, position)) {
      collisionSeen_ = true;
      rule_.Resolve(run_, item, index);
      resolved = true;
      index_.Refile(position);
      index_.MarkColliding(position);
    }
  }
  // Another item of the batch with the same new full name.
  if (item.InCollision && index_.HasOtherColliding(position)) {
    collisionSeen_ = true;
    rule_.Resolve(run_, item, index);
    resolved = true;
    index_.Refile(position);
  }
  if (collisionSeen_ && IsOkStatus(item.ErrorCode) && index_.HasOtherColliding(position))
    item.SetErrorCode(TStatus::NameCollision);
  // A rule's name, once cleaned, may have come out empty ("..." alone).
  if (resolved && IsOkStatus(item.ErrorCode) && (item.NewName.empty() || NameWouldHide(item))) {
    item.SetErrorCode(TStatus::EmptyName);
    return;
  }

  if (item.KeepsOldFullName()) return;  // an unchanged path passes
  if (HasInvalidFileNameChar(item.NewName)) item.SetErrorCode(TStatus::InvalidCharacter);
  if (!IsOkStatus(item.ErrorCode)) return;
  item.NewFullNameInto(target_);
  if (item.NewName.size() > kMaxNameLength) {
    item.SetErrorCode(TStatus::NameTooLong);
  } else if (!item.IsFile && !SameFileSystem(item.Filename(), target_)) {
    item.SetErrorCode(TStatus::OtherDrive);
  } else if (TargetTaken(target_, position)) {
    item.SetErrorCode(TStatus::TargetExists);
  } else if (item.IsFile && ExtensionsDiffer(item.NewExt(), std::string(item.Extension()))) {
    item.SetErrorCode(TStatus::ExtensionChanged);
    extensionChanged_ = true;
  }
}

void TBatchChecks::CheckFollower(TRenInfo& item) {
  const std::size_t position = index_.PositionOf(item);
  const std::string target = item.GetNewFullName();
  // A follower that stays where it is keeps its place: the items that
  // wanted it are checked again (it no longer vacates it).
  if (item.NewName.empty() || NameWouldHide(item))
    item.SetErrorCode(TStatus::EmptyName);
  else if (target == item.Filename())
    return;
  else if (index_.HasOtherWanting(position))
    item.SetErrorCode(TStatus::NameCollision);
  else if (HasInvalidFileNameChar(item.NewName))
    item.SetErrorCode(TStatus::InvalidCharacter);
  else if (item.NewName.size() > kMaxNameLength)
    item.SetErrorCode(TStatus::NameTooLong);
  else if (TargetTaken(target, position))
    item.SetErrorCode(TStatus::TargetExists);
}

// A collision rule or a check may have renamed or failed a leader after its
// followers took its result: they follow again, and a group whose follower
// cannot go where its leader goes stays where it is as a whole, so a sidecar
// is never separated from its photo.
void TBatchChecks::KeepGroupsTogether() {
  for (const TFollower& f : followers_) {
    TRenInfo& item = *f.Item;
    const TRenInfo& leader = *f.Leader;
    const bool moved =
        item.NewName != FollowerNewName(item, leader, item.ErrorCode) || item.NewPath() != leader.NewPath();
    if (!moved && !(IsOkStatus(item.ErrorCode) && !IsOkStatus(leader.ErrorCode))) continue;
    FollowLeader(run_, item, leader);
    index_.Refile(index_.PositionOf(item));
    if (IsOkStatus(item.ErrorCode)) CheckFollower(item);
  }
  HoldBackSplitGroups();
}

void TBatchChecks::Settle(std::size_t position, std::vector<TRecheck>& work) {
  const bool now = IsMoving(*items_[position]);
  if (moving_[position] && !now) work.push_back({position, true});
  moving_[position] = now;
}

// What changed after pass 2 is checked again: an item that stays where it
// is after all no longer vacates its path, so the items that wanted that
// path meet a taken target; an item a rule renamed meets its new target.
void TBatchChecks::Recheck(std::vector<TRecheck>& work) {
  std::vector<std::size_t> changed;
  index_.RefileLog = &changed;
  // Every item may be checked again a few times; past that the walk over
  // the operations still keeps every prediction true.
  std::size_t budget = 8 * items_.size() + 64;
  while (!work.empty() && budget-- > 0) {
    const TRecheck next = work.back();
    work.pop_back();
    if (next.Stayed) {
      for (const std::size_t position : index_.Wanting(items_[next.Position]->Filename()))
        if (position != next.Position && OrderOf(position) > OrderOf(next.Position))
          work.push_back({position, false});
      continue;
    }
    changed.clear();
    CheckItem(next.Position);
    Settle(next.Position, work);
    for (const std::size_t other : changed) {
      if (other == next.Position) continue;
      Settle(other, work);
      if (IsOkStatus(items_[other]->ErrorCode)) work.push_back({other, false});
    }
  }
  index_.RefileLog = nullptr;
}

bool TBatchChecks::TryOperations() {
  disk_.Rewind();
  // The folders that operations into other folders may have to make, with
  // every folder above them: no independent operation may touch them.
  neededFolders_.clear();
  for (const TRenInfo* item : items_) {
    if (!IsOkStatus(item->ErrorCode) || item->ErrorCode == TStatus::Ignored || item->StaysInOldFolder())
      continue;
    std::string folder = ExtractFilePath(item->GetNewFullName());
    while (!folder.empty() && folder != "/") {
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      if (!neededFolders_.insert(folder).second) break;
      folder = ExtractFilePath(folder);
    }
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const std::size_t position = filesMode_ ? i : order_[i];
    TRenInfo& item = *items_[position];
    if (!IsOkStatus(item.ErrorCode) || item.ErrorCode == TStatus::Ignored) continue;
    int error = 0;
    if (independent_ && IsIndependent(position)) {
      error = disk_.InPlace(mode_ == TBatchMode::Copy, item.Filename(), ModelEntryOf(item.DiskEntry()),
                            item.KeepsOldFullName());
    } else {
      // What the item read of itself stands in for its entry on disk.
      if (item.DiskEntry() != TItemEntry::Unknown && !item.Filename().empty() && item.Filename()[0] == '/')
        disk_.Seed(item.Filename(), ModelEntryOf(item.DiskEntry()));
      item.NewFullNameInto(target_);
      error = mode_ == TBatchMode::Copy ? disk_.Copy(item.Filename(), target_)
                                        : disk_.Rename(item.Filename(), target_);
    }
    if (error != 0) {
      item.SetErrorCode(TStatus::FileOperationFailed);
      item.ErrorMessage = OperationErrorMessage(error);
    }
  }
  return !HoldBackSplitGroups();
}

bool TBatchChecks::HoldBackSplitGroups() {
  bool changed = false;
  for (const TFollower& f : followers_) {
    if (!IsOkStatus(f.Item->ErrorCode) && IsOkStatus(f.Leader->ErrorCode)) {
      f.Leader->SetErrorCode(f.Item->ErrorCode);
      changed = true;
    }
  }
  for (const TFollower& f : followers_) {
    if (!IsOkStatus(f.Leader->ErrorCode) && IsOkStatus(f.Item->ErrorCode)) {
      f.Item->SetErrorCode(f.Leader->ErrorCode);
      changed = true;
    }
  }
  return changed;
}

void TBatchChecks::Run() {
  // A device, FIFO or socket named as an item, or a folder in a batch of
  // files (a file in one of folders), is never touched.
  for (TRenInfo* item : items_) {
    const std::string_view reason = item->WrongKindReason();
    if (reason.empty()) continue;
    item->SetErrorCode(TStatus::FileOperationFailed);
    item->ErrorMessage = OperationErrorMessage(reason);
  }
  oldPaths_.Build(items_);
  // Operations can be independent of one another only in a batch of files
  // (a folder moves what lies inside it).
  independent_ = filesMode_;
  for (const TRenInfo* item : items_)
    if (item->DiskEntry() == TItemEntry::Folder) independent_ = false;

  // Pass 1: clean the names and file every item under its new full name;
  // items that share one are marked as colliding.
  for (TRenInfo* item : items_) {
    item->InCollision = false;
    if (IsOkStatus(item->ErrorCode)) RemoveControlCharsAndTrailingDots(item->NewName);
  }
  index_.Build(items_);
  rule_.SetTargetIndex(&index_);

  // Pass 2: the checks, in list order.
  for (std::size_t i = 0; i < items_.size(); ++i) CheckItem(i);

  // Groups stay together; what that changed is checked again, until
  // nothing changes. Each round leaves more items in place, so the rounds
  // end; the bound only guards against a cycle of renames.
  moving_.resize(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) moving_[i] = IsMoving(*items_[i]);
  for (std::size_t round = 0; round <= items_.size(); ++round) {
    KeepGroupsTogether();
    std::vector<TRecheck> work;
    for (const TFollower& f : followers_) {
      Settle(index_.PositionOf(*f.Item), work);
      Settle(index_.PositionOf(*f.Leader), work);
    }
    if (work.empty()) break;
    Recheck(work);
  }

  // Each pass that holds a group back leaves fewer items to move, so the
  // walk over the operations ends.
  while (!TryOperations()) {
  }
  rule_.SetTargetIndex(nullptr);
}

}  // namespace brix
