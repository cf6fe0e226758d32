// The batch engine; see BatchRunner.h.
#include "engine/BatchRunner.h"

#include <algorithm>
#include <memory>

#include "common/Config.h"
#include "common/FileNames.h"
#include "common/FolderListing.h"
#include "common/PlatformUtils.h"
#include "common/Utf8Utils.h"
#include "engine/BatchMethod_OutputFolder.h"
#include "engine/FileOperations.h"
#include "engine/NameCollisionRule.h"
#include "engine/PublishedRun.h"
#include "engine/TagLanguage.h"
#include "engine/UndoList.h"

namespace brix {

std::string RemoveTrailingDotsAndControlChars(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '.') --end;
  std::string result;
  result.reserve(end);
  for (std::size_t i = 0; i < end; ++i)
    if (static_cast<unsigned char>(text[i]) >= 32) result += text[i];
  return result;
}

struct TBatchRunner::TRunState {
  std::vector<TRenInfo*> MainList;
  std::vector<TFollower> Followers;
  // New full name -> the first item that produced it.
  std::unordered_map<std::string, TRenInfo*> NewPathIndex;
  // New full name -> the items marked as colliding under it. Names can change
  // after an item was filed (collision rules rename), so a lookup checks the
  // item's current name.
  std::unordered_map<std::string, std::vector<TRenInfo*>> Colliding;
  // The name each item was last filed under, so refiling is O(1).
  std::unordered_map<const TRenInfo*, std::string> LastFiled;
  // Old full path -> position in the batch list.
  std::unordered_map<std::string, std::size_t> Positions;
  bool CollisionSeen = false;
  bool ExtensionChanged = false;
  std::unique_ptr<TUndoList> Undo;
  std::size_t OperationsDone = 0;
};

namespace {

// Another colliding item whose current new full name is name.
bool HasOtherColliding(const std::unordered_map<std::string, std::vector<TRenInfo*>>& colliding,
                       const std::string& name, const TRenInfo& item) {
  auto it = colliding.find(name);
  if (it == colliding.end()) return false;
  for (const TRenInfo* other : it->second)
    if (other != &item && other->InCollision && other->GetNewFullName() == name) return true;
  return false;
}

bool ExtensionsDiffer(const std::string& a, const std::string& b) {
  return a != b && UTF8UpperCase(a) != UTF8UpperCase(b);
}

}  // namespace

void TBatchRunner::PrepareItems() {
  for (TRenInfo* item : BatchList->Items()) {
    item->SetErrorCode(TStatus::Ok);
    item->NewName = ExtractFileName(item->Filename);
    item->NewPath = ExtractFilePath(item->Filename);
    item->NewAccessedDate = item->AccessedDate;
    item->NewCreatedDate = item->CreatedDate;
    item->NewModifiedDate = item->ModifiedDate;
    item->ScriptLog.clear();
    item->InCollision = false;
  }
}

void TBatchRunner::BuildWorkLists(TRunState& state) {
  const bool pairRename = Config().PairRename && FilesMode;
  for (const TBatchGroup* group : BatchList->Groups()) {
    const std::vector<TRenInfo*>& members = group->Members;
    for (std::size_t m = 0; m < members.size(); ++m) {
      if (pairRename && members.size() > 1 && m > 0 && members[m]->isFile)
        state.Followers.push_back({members[m], members[0]});
      else
        state.MainList.push_back(members[m]);
    }
  }
  std::sort(state.MainList.begin(), state.MainList.end(),
            [](const TRenInfo* a, const TRenInfo* b) { return a->Index < b->Index; });
}

void TBatchRunner::Follow(TRenInfo& follower, const TRenInfo& leader) {
  // A leader that the ignore rule left where it is keeps its followers there.
  follower.SetErrorCode(leader.ErrorCode == TStatus::Ignored ? TStatus::Ignored
                        : IsOkStatus(leader.ErrorCode)       ? TStatus::PairFollower
                                                             : leader.ErrorCode);
  follower.ScriptLog = leader.ScriptLog;
  follower.NewName = leader.NewBasename() + follower.Extension;
  follower.NewPath = leader.NewPath;
  if (leader.NewCreatedDate != leader.CreatedDate) follower.NewCreatedDate = leader.NewCreatedDate;
  if (leader.NewAccessedDate != leader.AccessedDate) follower.NewAccessedDate = leader.NewAccessedDate;
  if (leader.NewModifiedDate != leader.ModifiedDate) follower.NewModifiedDate = leader.NewModifiedDate;
}

void TBatchRunner::FileColliding(TRunState& state, TRenInfo& item) {
  std::string name = item.GetNewFullName();
  auto [it, added] = state.LastFiled.try_emplace(&item, name);
  if (!added) {
    if (it->second == name) return;
    it->second = name;
  }
  state.Colliding[name].push_back(&item);
}

bool TBatchRunner::IsPathVacated(const TRunState& state, std::size_t index, const std::string& path) const {
  auto it = state.Positions.find(path);
  if (it == state.Positions.end() || it->second > index) return false;
  const TRenInfo& holder = BatchList->GetItem(it->second);
  return IsOkStatus(holder.ErrorCode) && holder.GetNewFullName() != holder.Filename;
}

bool TBatchRunner::TargetExists(const TRenInfo& item, const std::string& newFullName) const {
  TPlatformUtils::TPathState kind = TPlatformUtils::StateOf(newFullName);
  return item.isFile ? kind == TPlatformUtils::TPathState::File : kind == TPlatformUtils::TPathState::Folder;
}

void TBatchRunner::IndexNewPath(TRunState& state, TRenInfo& item) {
  auto [it, added] = state.NewPathIndex.try_emplace(item.GetNewFullName(), &item);
  if (!added) {
    it->second->InCollision = true;
    FileColliding(state, *it->second);
  }
}

void TBatchRunner::CheckItem(TRunState& state, std::size_t i) {
  TRenInfo& item = BatchList->GetItem(i);
  if (!IsOkStatus(item.ErrorCode)) return;
  if (item.NewName.empty()) {
    item.SetErrorCode(TStatus::EmptyName);
    return;
  }
  // A target on disk that nothing before this item moves away.
  std::string target = item.GetNewFullName();
  // The disk is asked once per target name: the later check reuses the
  // answer unless a collision rule renamed the item in between.
  std::string askedFor;
  bool exists = false;
  auto targetExists = [&]() {
    if (askedFor != target || askedFor.empty()) {
      askedFor = target;
      exists = TargetExists(item, target);
    }
    return exists;
  };
  if (target != item.Filename && targetExists() && !IsPathVacated(state, i, target)) {
    state.CollisionSeen = true;
    CollisionRule->Resolve(item, static_cast<std::int64_t>(i));
    item.InCollision = true;
    FileColliding(state, item);
    IndexNewPath(state, item);
    target = item.GetNewFullName();
  }
  // Another item of the batch with the same new full name.
  if (item.InCollision && HasOtherColliding(state.Colliding, target, item)) {
    state.CollisionSeen = true;
    CollisionRule->Resolve(item, static_cast<std::int64_t>(i));
    target = item.GetNewFullName();
    FileColliding(state, item);
    // The ignore and append-number rules rename later items as well: file
    // the ones now marked under their new names (these rules walk the rest of
    // the list themselves, so this costs no more than they do).
    if (CollisionRule->RenamesOtherItems())
      for (std::size_t j = i + 1; j < BatchList->Count(); ++j)
        if (BatchList->GetItem(j).InCollision) FileColliding(state, BatchList->GetItem(j));
  }
  if (state.CollisionSeen && IsOkStatus(item.ErrorCode) && HasOtherColliding(state.Colliding, target, item))
    item.SetErrorCode(TStatus::NameCollision);

  if (target == item.Filename) return;  // an unchanged path passes
  if (HasInvalidFileNameChar(item.NewName)) item.SetErrorCode(TStatus::InvalidCharacter);
  if (!IsOkStatus(item.ErrorCode)) return;
  if (item.NewName.size() > kMaxNameLength) {
    item.SetErrorCode(TStatus::NameTooLong);
  } else if (!item.isFile && !TPlatformUtils::SameFileSystem(item.Filename, target)) {
    item.SetErrorCode(TStatus::OtherDrive);
  } else if (targetExists() && !IsPathVacated(state, i, target)) {
    item.SetErrorCode(TStatus::TargetExists);
  } else if (item.isFile && ExtensionsDiffer(item.NewExt(), item.Extension)) {
    item.SetErrorCode(TStatus::ExtensionChanged);
    state.ExtensionChanged = true;
  }
}

void TBatchRunner::CheckNewNames(TRunState& state) {
  // Pass 1: clean the names and find the new full names that repeat.
  for (TRenInfo* item : BatchList->Items()) {
    item->InCollision = false;
    if (IsOkStatus(item->ErrorCode)) item->NewName = RemoveTrailingDotsAndControlChars(item->NewName);
    auto [it, added] = state.NewPathIndex.try_emplace(item->GetNewFullName(), item);
    if (!added) {
      item->InCollision = true;
      it->second->InCollision = true;
      FileColliding(state, *item);
      FileColliding(state, *it->second);
    }
  }
  // Pass 2: the checks, in list order.
  for (std::size_t i = 0; i < BatchList->Count(); ++i) CheckItem(state, i);
  KeepGroupsTogether(state);
  FailedCount = 0;
  for (const TRenInfo* item : BatchList->Items())
    if (!IsOkStatus(item->ErrorCode)) ++FailedCount;
}

// A collision rule or a check may have renamed or failed a leader after its
// followers took its result: they follow again, and a group whose follower
// cannot go where its leader goes stays where it is as a whole, so a sidecar
// is never separated from its photo.
void TBatchRunner::KeepGroupsTogether(TRunState& state) {
  if (state.Followers.empty()) return;
  for (TFollower& f : state.Followers) {
    TRenInfo& item = *f.Item;
    const TRenInfo& leader = *f.Leader;
    std::string expected = leader.NewBasename() + item.Extension;
    bool moved = item.NewName != expected || item.NewPath != leader.NewPath;
    if (moved || (IsOkStatus(item.ErrorCode) && !IsOkStatus(leader.ErrorCode))) {
      Follow(item, leader);
      if (!IsOkStatus(item.ErrorCode)) continue;
      std::string target = item.GetNewFullName();
      auto holder = state.NewPathIndex.find(target);
      auto pos = state.Positions.find(item.Filename);
      std::size_t index = pos == state.Positions.end() ? 0 : pos->second;
      if (item.NewName.empty())
        item.SetErrorCode(TStatus::EmptyName);
      else if (holder != state.NewPathIndex.end() && holder->second != &item &&
               holder->second->GetNewFullName() == target)
        item.SetErrorCode(TStatus::NameCollision);
      else if (HasInvalidFileNameChar(item.NewName))
        item.SetErrorCode(TStatus::InvalidCharacter);
      else if (item.NewName.size() > kMaxNameLength)
        item.SetErrorCode(TStatus::NameTooLong);
      else if (target != item.Filename && TargetExists(item, target) && !IsPathVacated(state, index, target))
        item.SetErrorCode(TStatus::TargetExists);
      else
        state.NewPathIndex.try_emplace(target, &item);
    }
  }
  // A follower that failed holds its leader back, and with it the group.
  bool changed = false;
  for (TFollower& f : state.Followers) {
    if (!IsOkStatus(f.Item->ErrorCode) && IsOkStatus(f.Leader->ErrorCode)) {
      f.Leader->SetErrorCode(f.Item->ErrorCode);
      changed = true;
    }
  }
  if (changed)
    for (TFollower& f : state.Followers)
      if (!IsOkStatus(f.Leader->ErrorCode) && IsOkStatus(f.Item->ErrorCode))
        f.Item->SetErrorCode(f.Leader->ErrorCode);
}

bool TBatchRunner::PerformFileOperation(TUndoList& undo, const std::string& newFullName, TRenInfo& item) {
  if (ExecuteFileOperation(BatchMode, item.Filename, newFullName)) {
    undo.Add(item.Filename, newFullName);
    return true;
  }
  item.SetErrorCode(TStatus::FileOperationFailed);
  item.ErrorMessage = "Error";
  return false;
}

void TBatchRunner::ApplyNewTimestamps(TRenInfo& item, const std::string& newFullName) {
  if (!IsOkStatus(item.ErrorCode)) return;
  bool accessed = item.NewAccessedDate != item.AccessedDate;
  bool modified = item.NewModifiedDate != item.ModifiedDate;
  // Linux cannot set a creation time: a changed created date alone changes
  // nothing on disk, and the times the batch did not change stay exactly.
  if (!accessed && !modified) return;
  try {
    TPlatformUtils::SetFileTimes(newFullName, accessed ? &item.NewAccessedDate : nullptr,
                                 modified ? &item.NewModifiedDate : nullptr);
  } catch (const std::exception&) {
    item.SetErrorCode(TStatus::FileOperationFailed);
  }
}

void TBatchRunner::PerformOperations(TRunState& state) {
  FailedCount = 0;
  for (TRenInfo* item : BatchList->Items()) {
    if (!TestMode && IsOkStatus(item->ErrorCode) && item->ErrorCode != TStatus::Ignored) {
      std::string target = item->GetNewFullName();
      if (PerformFileOperation(*state.Undo, target, *item)) {
        ++state.OperationsDone;
        ApplyNewTimestamps(*item, target);
      }
    }
    if (IsOkStatus(item->ErrorCode))
      ++OkCount;
    else
      ++FailedCount;
    ItemDone(*item);
  }
}

void TBatchRunner::Run(bool testMode) {
  TestMode = testMode;
  std::vector<TRenInfo*>& items = BatchList->Items();
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->Index = static_cast<std::int32_t>(i);

  TRunState state;
  BuildWorkLists(state);
  FailedCount = 0;
  OkCount = 0;
  state.Undo = std::make_unique<TUndoList>(FilesMode ? TUndoType::Files : TUndoType::Folders);

  TPublishedRun& published = PublishedRun();
  published.BatchItems = items;
  published.BatchItemCount = static_cast<std::int64_t>(state.MainList.size());
  published.BatchStartTime = Now();

  state.NewPathIndex.reserve(items.size());
  state.Positions.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) state.Positions.try_emplace(items[i]->Filename, i);
  CollisionRule->SetItems(&items);

  struct TCleanUp {
    std::vector<TRenInfo*>& Items;
    ~TCleanUp() {
      for (TRenInfo* item : Items) item->OnFetchLocation = nullptr;
      if (HasTagLanguage()) TagLanguage().RunEnded();
      ClearItemCounts();
    }
  } cleanUp{items};

  PrepareItems();
  BatchStarted();

  if (BatchMode == TBatchMode::Move || BatchMode == TBatchMode::Copy) {
    if (OutputFolderMethod != nullptr) OutputFolderMethod->ApplyIfActive(items, TestMode);
    AfterMethodApplied();
  }
  if (Methods != nullptr) {
    for (const auto& method : *Methods) {
      method->ApplyIfActive(state.MainList, TestMode);
      AfterMethodApplied();
    }
  }
  for (TFollower& f : state.Followers) Follow(*f.Item, *f.Leader);

  CheckNewNames(state);

  if (!TestMode) {
    if (FailedCount > 0 && !ConfirmContinueWithErrors()) return;
    if (state.ExtensionChanged && !ConfirmExtensionChange()) return;
  }

  try {
    PerformOperations(state);
  } catch (...) {
    // Whatever was renamed stays renamed: its undo list must not be lost.
    if (!TestMode && state.OperationsDone > 0) {
      state.Undo->BatchMode = BatchMode;
      try {
        state.Undo->Save();
      } catch (...) {
      }
    }
    throw;
  }
  if (!TestMode) {
    state.Undo->BatchMode = BatchMode;
    state.Undo->Save();
  }
  BatchEnded();
}

}  // namespace brix
