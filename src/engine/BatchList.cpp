// The batch list; see BatchList.h.
#include "engine/BatchList.h"

#include <algorithm>

#include "common/FileNames.h"
#include "common/PlatformUtils.h"
#include "common/StrUtils.h"

namespace brix {

// Keeps a batch's items in arrival order and pairs them as they come in. Add does all the
// grouping: it takes the key computed here, finds or opens a group, picks the leader's place, then
// records the item by path, in list order and in the owning list. Groups and GroupOf only read the
// result, and the containers share bare pointers, so they are filled and cleared together.
std::string GroupKeyOf(const std::string& fileName) {
  return ExtractFilePath(fileName) + LowerCaseASCII(RemoveFileExt(ExtractFileName(fileName)));
}

void TBatchList::Add(std::unique_ptr<TRenInfo> item) {
  // Paths are compared byte for byte (file names are case-sensitive here);
  // the group key folds ASCII case so photo.JPG and photo.xmp still pair.
  if (groupOfPath_.contains(item->Filename())) throw EAlreadyInListException("File already in list");
  std::string key = GroupKeyOf(item->Filename());
  std::vector<TBatchGroup*>& sameKey = groupsByKey_[key];
  // With a.txt, A.txt and a.jpg added in that order, A.txt clashes with a.txt and opens a second
  // group, while a.jpg clashes with neither and joins the first.
  auto joinable = std::find_if(sameKey.begin(), sameKey.end(), [&item](const TBatchGroup* group) {
    return std::none_of(group->Members.begin(), group->Members.end(), [&item](const TRenInfo* member) {
      return SameTextASCII(member->Filename(), item->Filename());
    });
  });
  TBatchGroup* groupPtr = nullptr;
  if (joinable != sameKey.end()) {
    groupPtr = *joinable;
  } else {
    groupPtr = &groups_.emplace_back();
    groupPtr->Key = std::move(key);
    sameKey.push_back(groupPtr);
  }
  TBatchGroup& group = *groupPtr;

  // Member 0 ends up the first video added, else the first audio file, else
  // the last image, else the first item.
  std::vector<TRenInfo*>& members = group.Members;
  TRenInfo* raw = item.get();
  bool front = false;
  // Each new image displaces an image leader, so adding a text file, then images 1 and 2, gives 2,
  // 1, text. Folders are appended and never displace a leader.
  if (!members.empty() && raw->isFile) {
    const TRenInfo& first = *members.front();
    if (first.IsVideo)
      front = false;
    else if (raw->IsVideo)
      front = true;
    else if (first.IsAudio)
      front = false;
    else if (raw->IsAudio || raw->IsImage)
      front = true;
  }
  if (front)
    members.insert(members.begin(), raw);
  else
    members.push_back(raw);

  groupOfPath_.emplace(raw->Filename(), &group);
  items_.push_back(raw);
  owned_.push_back(std::move(item));
}

void TBatchList::AddItem(const std::string& name, bool isFolder) {
  auto item = std::make_unique<TRenInfo>(name, !isFolder);
  // Facts come first because Add chooses the leader from the item's flags once and does not
  // revisit it.
  item->ReadFileInfo();
  Add(std::move(item));
}

void TBatchList::AddFiles(const std::vector<std::string>& names) {
  for (const std::string& name : names) AddFile(name);
}

void TBatchList::AddFolders(const std::vector<std::string>& names) {
  for (const std::string& name : names) AddFolder(name);
}

std::vector<const TBatchGroup*> TBatchList::Groups() const {
  std::vector<const TBatchGroup*> sorted;
  sorted.reserve(groups_.size());
  for (const TBatchGroup& group : groups_) sorted.push_back(&group);
  // Stability keeps groups with equal keys in the order they were opened.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TBatchGroup* a, const TBatchGroup* b) { return a->Key < b->Key; });
  return sorted;
}

const TBatchGroup* TBatchList::GroupOf(const TRenInfo& item) const {
  auto it = groupOfPath_.find(item.Filename());
  return it == groupOfPath_.end() ? nullptr : it->second;
}

void TBatchList::Clear() {
  groupOfPath_.clear();
  groupsByKey_.clear();
  groups_.clear();
  items_.clear();
  owned_.clear();
}

}  // namespace brix
