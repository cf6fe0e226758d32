// The batch list; see BatchList.h.
#include "items/BatchList.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/Process.h"
#include "common/StrUtils.h"

namespace brix {

namespace {

// Beyond this many items a shared key indexes them by name.
constexpr std::size_t kNameIndexFrom = 16;

std::uint64_t HashBytes(std::string_view text, bool foldCase, std::uint64_t hash = 14695981039346656037ULL) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(foldCase ? ToLowerASCII(c) : c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The last path component, extension included.
std::string_view WholeName(const TRenInfo& item) {
  return std::string_view(item.Filename()).substr(item.Path().size());
}

// The last path component without its extension (for a folder too).
std::string_view BaseName(const TRenInfo& item) {
  const std::string_view name = WholeName(item);
  return name.substr(0, name.size() - item.Extension().size());
}

// Reads the file facts of items in the order they come. While the items of
// one folder follow each other, they are read relative to a handle of the
// folder, so the system does not walk the whole path for each of them; the
// first item of a folder, and any path that is not absolute, is read by its
// full path. One handle at most is open, closed when the folder changes.
class TFactReader {
 public:
  explicit TFactReader(TRunContext& run) : run_(run) {}

  void Read(TRenInfo& item) {
    const std::string& path = item.Filename();
    const std::string_view folder = item.Path();
    const std::string_view name = std::string_view(path).substr(folder.size());
    if (path.empty() || path[0] != kPathDelim || name.empty()) {
      item.ReadFileInfo(run_);
      return;
    }
    if (folder != folder_) {
      handle_.Close();
      folder_.assign(folder);
      opened_ = false;
      item.ReadFileInfo(run_);
      return;
    }
    if (!opened_) {
      handle_ = OpenFolderHandle(folder_);
      opened_ = true;  // tried: a folder that cannot be opened is not tried again
    }
    if (!handle_.IsOpen()) {
      item.ReadFileInfo(run_);
      return;
    }
    TFileInfo info;
    const bool found = GetFileInfoAt(handle_, std::string(name), info);
    item.ReadFileInfo(run_, found, info);
  }

 private:
  TRunContext& run_;
  std::string folder_;
  TUniqueFd handle_;
  bool opened_ = false;
};

}  // namespace

std::string GroupKeyOf(const std::string& fileName) {
  return ExtractFilePath(fileName) + LowerCaseASCII(RemoveFileExt(ExtractFileName(fileName)));
}

namespace {

std::uint32_t KeyHashOf(const TRenInfo& item) {
  const std::uint64_t hash = HashBytes(BaseName(item), true, HashBytes(item.Path(), false));
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool SameKey(const TRenInfo& a, const TRenInfo& b) {
  return a.Path() == b.Path() && SameTextASCII(BaseName(a), BaseName(b));
}

}  // namespace

TRenInfo* TBatchList::FindKey(const TRenInfo& item, std::uint32_t hash) const {
  const std::size_t place =
      keys_.Find(hash, [&](std::size_t p) { return keyHashes_[p] == hash && SameKey(*owned_[p], item); });
  return place == THashIndex::npos ? nullptr : owned_[place].get();
}

std::size_t TBatchList::TNameHash::operator()(const TRenInfo* item) const {
  return static_cast<std::size_t>(HashBytes(WholeName(*item), true));
}

bool TBatchList::TNameEqual::operator()(const TRenInfo* a, const TRenInfo* b) const {
  return SameTextASCII(WholeName(*a), WholeName(*b));
}

template <class F>
void TBatchList::ForEachSameName(const TSharedKey& shared, const TRenInfo& item, F found) {
  // The items of a key share their folder: their paths equal ignoring case
  // exactly when their names do.
  if (shared.ByName) {
    auto [first, last] = shared.ByName->equal_range(&item);
    for (auto it = first; it != last; ++it) found(it->first, it->second);
    return;
  }
  for (TBatchGroup* group : shared.Groups)
    for (const TRenInfo* member : group->Members)
      if (SameTextASCII(WholeName(*member), WholeName(item))) found(member, group);
}

void TBatchList::AddToShared(TSharedKey& shared, TRenInfo* item) {
  // Paths are compared byte for byte (file names are case-sensitive here);
  // the key folds ASCII case so photo.JPG and photo.xmp still pair.
  std::vector<const TBatchGroup*> twins;
  ForEachSameName(shared, *item, [&](const TRenInfo* member, const TBatchGroup* group) {
    if (member->Filename() == item->Filename()) throw EAlreadyInListException("File already in list");
    twins.push_back(group);
  });
  auto joinable =
      std::find_if(shared.Groups.begin(), shared.Groups.end(), [&twins](const TBatchGroup* group) {
        return std::find(twins.begin(), twins.end(), group) == twins.end();
      });
  TBatchGroup* group = nullptr;
  if (joinable != shared.Groups.end()) {
    group = *joinable;
  } else {
    group = &groups_.emplace_back();
    group->Key = shared.Groups.front()->Key;
    shared.Groups.push_back(group);
  }

  // Member 0 ends up the first video added, else the first audio file, else
  // the last image, else the first item.
  std::vector<TRenInfo*>& members = group->Members;
  bool front = false;
  if (!members.empty() && item->IsFile) {
    const TRenInfo& first = *members.front();
    if (first.IsVideo)
      front = false;
    else if (item->IsVideo)
      front = true;
    else if (first.IsAudio)
      front = false;
    else if (item->IsAudio || item->IsImage)
      front = true;
  }
  if (front)
    members.insert(members.begin(), item);
  else
    members.push_back(item);

  ++shared.Count;
  if (shared.ByName) {
    shared.ByName->emplace(item, group);
  } else if (shared.Count > kNameIndexFrom) {
    shared.ByName = std::make_unique<TNameIndex>();
    for (TBatchGroup* each : shared.Groups)
      for (const TRenInfo* member : each->Members) shared.ByName->emplace(member, each);
  }
}

void TBatchList::Add(std::unique_ptr<TRenInfo> item) {
  TRenInfo* raw = item.get();
  const std::uint32_t hash = KeyHashOf(*raw);
  TRenInfo* first = FindKey(*raw, hash);
  // The first item of its key has no group, no partner and no duplicate.
  if (first != nullptr) {
    auto shared = shared_.find(first);
    if (shared == shared_.end()) {
      if (first->Filename() == raw->Filename()) throw EAlreadyInListException("File already in list");
      TBatchGroup& group = groups_.emplace_back();
      group.Key = GroupKeyOf(first->Filename());
      group.Members.push_back(first);
      shared = shared_.try_emplace(first).first;
      shared->second.Groups.push_back(&group);
      shared->second.Count = 1;
    }
    AddToShared(shared->second, raw);
  }
  owned_.push_back(std::move(item));
  items_.push_back(raw);
  keyHashes_.push_back(hash);
  if (first == nullptr)
    keys_.Insert(hash, owned_.size() - 1, [this](std::size_t place) { return keyHashes_[place]; });
}

void TBatchList::AddItem(TRunContext& run, std::string name, bool isFolder) {
  auto item = std::make_unique<TRenInfo>(std::move(name), !isFolder);
  item->ReadFileInfo(run);
  Add(std::move(item));
}

void TBatchList::AddFiles(TRunContext& run, std::vector<std::string> names,
                          const std::vector<bool>& kindFromEntry) {
  AddItems(run, std::move(names), false, kindFromEntry);
}

void TBatchList::AddFolders(TRunContext& run, std::vector<std::string> names) {
  AddItems(run, std::move(names), true, {});
}

void TBatchList::AddItems(TRunContext& run, std::vector<std::string> names, bool isFolder,
                          const std::vector<bool>& kindFromEntry) {
  // Room for all of them at once; a list that grows in many small steps
  // still doubles.
  const std::size_t count = items_.size() + names.size();
  if (count > items_.capacity()) {
    const std::size_t room = std::max(count, 2 * items_.size());
    items_.reserve(room);
    owned_.reserve(room);
    keyHashes_.reserve(room);
  }
  TFactReader reader(run);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Reading an item's facts and metadata may take long; a signal stops
    // the run before the next one.
    StopWhenInterrupted();
    auto item = std::make_unique<TRenInfo>(std::move(names[i]), !isFolder);
    if (!isFolder && i < kindFromEntry.size() && kindFromEntry[i])
      item->ReadListedFileInfo(run, TItemEntry::File);
    else
      reader.Read(*item);
    Add(std::move(item));
  }
}

std::vector<const TBatchGroup*> TBatchList::Groups() const {
  std::vector<const TBatchGroup*> sorted;
  for (const TBatchGroup& group : groups_)
    if (group.Members.size() > 1) sorted.push_back(&group);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TBatchGroup* a, const TBatchGroup* b) { return a->Key < b->Key; });
  return sorted;
}

const TBatchGroup* TBatchList::GroupOf(const TRenInfo& item) const {
  const TRenInfo* first = FindKey(item, KeyHashOf(item));
  if (first == nullptr) return nullptr;
  const auto shared = shared_.find(first);
  if (shared == shared_.end()) return nullptr;
  const TBatchGroup* found = nullptr;
  ForEachSameName(shared->second, item, [&](const TRenInfo* member, const TBatchGroup* group) {
    if (member->Filename() == item.Filename()) found = group;
  });
  return found != nullptr && found->Members.size() > 1 ? found : nullptr;
}

void TBatchList::Clear() {
  shared_.clear();
  keys_.Clear();
  keyHashes_.clear();
  groups_.clear();
  items_.clear();
  owned_.clear();
}

}  // namespace brix
