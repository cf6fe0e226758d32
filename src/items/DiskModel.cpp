// The lazily read model of the disk; see DiskModel.h.
#include "items/DiskModel.h"

#include <cerrno>
#include <climits>

#include "common/FileQueries.h"
#include "common/FolderListing.h"

namespace brix {

namespace {

TModelEntry EntryOnDisk(TItemCountCache* listings, const std::string& path) {
  // A folder the run listed answers for a name it did not hold.
  switch (listings != nullptr ? listings->ListedStateOf(path) : StateOf(path)) {
    case TPathState::Missing: return TModelEntry::Missing;
    case TPathState::Folder: return TModelEntry::Folder;
    case TPathState::File: break;
  }
  return TModelEntry::File;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

// Splits an absolute path into its components; "." and empty steps are
// skipped, ".." steps are kept (the model does not resolve them).
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(pos, slash - pos);
    if (!part.empty() && part != ".") parts.push_back(part);
    pos = slash + 1;
  }
  return parts;
}

// The text of a path before its last "/" (trailing ones ignored): its
// folder as ParentOf finds it.
std::string_view ParentText(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// A path the kernel refuses before it looks at the disk, or one with a
// name it refuses when it looks the name up (a folder name made by a tag).
int PathLengthError(std::string_view source, std::string_view target) {
  for (const std::string_view path : {source, target}) {
    if (path.size() >= PATH_MAX) return ENAMETOOLONG;
    std::size_t start = 0;
    while (start < path.size()) {
      std::size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) slash = path.size();
      if (slash - start > NAME_MAX) return ENAMETOOLONG;
      start = slash + 1;
    }
  }
  return 0;
}

// The two paths lie in one folder as written (ExecuteFileOperation then
// makes no folder).
bool SameFolderText(std::string_view a, std::string_view b) {
  const std::size_t slashA = a.rfind('/'), slashB = b.rfind('/');
  return a.substr(0, slashA == std::string_view::npos ? 0 : slashA + 1) ==
         b.substr(0, slashB == std::string_view::npos ? 0 : slashB + 1);
}

}  // namespace

TDiskModel::TDiskModel(TItemCountCache* listings)
    : listings_(listings), root_(NewNode(TModelEntry::Folder, "/")), euid_(EffectiveUid()) {}

TDiskModel::TNode* TDiskModel::NewNode(TModelEntry entry, std::string diskPath) {
  nodes_.push_back(TNode{entry, std::move(diskPath), {}, nullptr});
  return &nodes_.back();
}

TDiskModel::TNode* TDiskModel::Child(TNode* parent, std::string_view name) {
  if (name == "..") return nullptr;  // paths reach the model normalised
  const auto it = parent->Children.find(name);
  if (it != parent->Children.end()) return it->second;
  TNode* child = nullptr;
  if (!parent->DiskPath.empty()) {
    const std::string path = JoinPath(parent->DiskPath, name);
    const TModelEntry entry = EntryOnDisk(listings_, path);
    if (entry != TModelEntry::Missing) child = NewNode(entry, path);
  }
  // What the disk said is what the model knew from the start: no change.
  parent->Children.emplace(std::string(name), child);
  return child;
}

void TDiskModel::SetChild(TNode* parent, const std::string& name, TNode* node) {
  auto it = parent->Children.find(name);
  // A folder that appears, moves or goes changes what folder paths reach.
  if ((node != nullptr && node->Entry == TModelEntry::Folder) ||
      (it != parent->Children.end() && it->second != nullptr && it->second->Entry == TModelEntry::Folder))
    folders_.clear();
  if (it == parent->Children.end()) {
    changes_.push_back({parent, name, nullptr, false});
    parent->Children.emplace(name, node);
  } else {
    changes_.push_back({parent, name, it->second, true});
    it->second = node;
  }
}

TDiskModel::TNode* TDiskModel::FolderNode(std::string_view folder) {
  if (const auto it = folders_.find(folder); it != folders_.end()) return it->second;
  TNode* node = root_;
  for (const std::string_view part : Components(folder)) {
    node = Child(node, part);
    if (node == nullptr || node->Entry != TModelEntry::Folder) {
      node = nullptr;
      break;
    }
  }
  folders_.emplace(std::string(folder), node);
  return node;
}

TDiskModel::TNode* TDiskModel::ParentOf(const std::string& path, std::string& name) {
  std::string_view rest = path;
  while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos) return nullptr;
  const std::string_view last = rest.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return nullptr;
  name = std::string(last);
  return FolderNode(rest.substr(0, slash));
}

TDiskModel::TNode* TDiskModel::Find(const std::string& path) {
  std::string name;
  TNode* parent = ParentOf(path, name);
  return parent == nullptr ? nullptr : Child(parent, name);
}

TModelEntry TDiskModel::EntryAt(const std::string& path) {
  if (path.find_first_not_of('/') == std::string::npos) return TModelEntry::Folder;
  const TNode* node = Find(path);
  return node == nullptr ? TModelEntry::Missing : node->Entry;
}

void TDiskModel::Seed(const std::string& path, TModelEntry entry) {
  std::string name;
  TNode* parent = ParentOf(path, name);
  if (parent == nullptr || parent->Children.contains(name)) return;
  parent->Children.emplace(name, entry == TModelEntry::Missing ? nullptr : NewNode(entry, path));
}

const TDiskModel::TFolderFacts& TDiskModel::FactsOf(TNode& folder, std::string_view path) {
  if (!folder.Facts) {
    auto facts = std::make_unique<TFolderFacts>();
    if (folder.DiskPath.empty()) {
      // A folder the model made is the effective user's own.
      facts->Device = DeviceOf(path.empty() ? std::string("/") : std::string(path));
    } else {
      facts->Search = AccessError(folder.DiskPath, kAccessSearch);
      facts->Change =
          facts->Search != 0 ? facts->Search : AccessError(folder.DiskPath, kAccessWrite | kAccessSearch);
      TFileInfo info;
      if (GetFileInfo(folder.DiskPath, info)) {
        facts->Sticky = (info.Permissions & 01000) != 0;
        facts->Mine = info.Owner == euid_;
        facts->Device = info.Device;
      }
    }
    folder.Facts = std::move(facts);
  }
  return *folder.Facts;
}

int TDiskModel::StickyError(const TFolderFacts& folder, const std::string& diskPath) {
  // In a sticky folder only the owner of an entry or of the folder, or a
  // privileged user, may remove or rename the entry.
  if (!folder.Sticky || folder.Mine || euid_ == 0 || diskPath.empty()) return 0;
  TFileInfo info;
  if (!GetEntryInfo(diskPath, info)) return 0;
  return info.Owner == euid_ ? 0 : EPERM;
}

int TDiskModel::ReadError(const TNode& node) {
  return node.DiskPath.empty() ? 0 : AccessError(node.DiskPath, kAccessRead);
}

int TDiskModel::LookupError(std::string_view path) {
  const std::string_view folder = ParentText(path);
  TNode* node = root_;
  std::string walked;
  for (const std::string_view part : Components(folder)) {
    if (const int error = FactsOf(*node, walked).Search; error != 0) return error;
    TNode* next = Child(node, part);
    if (next == nullptr) return ENOENT;
    if (next->Entry != TModelEntry::Folder) return ENOTDIR;
    walked += '/';
    walked.append(part);
    node = next;
  }
  const int error = FactsOf(*node, walked).Search;
  return error != 0 ? error : ENOENT;
}

int TDiskModel::MakeFolders(const std::string& path) {
  // Every missing folder of the text before the path's last "/" (for a
  // target that ends in "/", the target itself), from the top down.
  const std::size_t slash = path.rfind('/');
  const std::string_view prefix = std::string_view(path).substr(0, slash == std::string::npos ? 0 : slash);
  if (FolderNode(prefix) != nullptr) return 0;
  TNode* node = root_;
  std::string walked;
  for (const std::string_view part : Components(prefix)) {
    TNode* next = Child(node, part);
    if (next == nullptr) {
      if (part == "..") return ENOENT;
      // The kernel refuses a name or a path it cannot hold before it asks
      // whether the folder may be written.
      if (part.size() > NAME_MAX || walked.size() + 1 + part.size() >= PATH_MAX) return ENAMETOOLONG;
      if (const int error = FactsOf(*node, walked).Change; error != 0) return error;
      next = NewNode(TModelEntry::Folder, "");
      SetChild(node, std::string(part), next);
    } else if (next->Entry != TModelEntry::Folder) {
      return ENOTDIR;
    }
    walked += '/';
    walked.append(part);
    node = next;
  }
  return 0;
}

// The steps below follow the order in which the kernel's rename and the
// copy of a file meet their errors, so that where several would apply the
// model names the one the disk gives.
int TDiskModel::Rename(const std::string& source, const std::string& target) {
  if (!SameFolderText(source, target))
    if (const int error = MakeFolders(target); error != 0) return error;
  if (const int error = PathLengthError(source, target); error != 0) return error;
  std::string sourceName;
  TNode* sourceParent = ParentOf(source, sourceName);
  if (sourceParent == nullptr) return LookupError(source);
  const TFolderFacts& from = FactsOf(*sourceParent, ParentText(source));
  if (from.Search != 0) return from.Search;
  TNode* node = Child(sourceParent, sourceName);
  if (source == target) return node != nullptr ? 0 : ENOENT;  // renamed to itself: nothing changes
  std::string targetName;
  TNode* targetParent = ParentOf(target, targetName);
  if (targetParent == nullptr) return LookupError(target);
  const TFolderFacts& to = FactsOf(*targetParent, ParentText(target));
  if (to.Search != 0) return to.Search;
  if (from.Device != to.Device)
    return MoveAcross(node, from, to, sourceParent, sourceName, targetParent, targetName);
  if (from.Change == EROFS) return EROFS;
  if (node == nullptr) return ENOENT;
  if (Child(targetParent, targetName) != nullptr) return EEXIST;
  // A folder cannot move into itself.
  if (node->Entry == TModelEntry::Folder && target.size() > source.size() && target.starts_with(source) &&
      target[source.size()] == '/')
    return EINVAL;
  if (from.Change != 0) return from.Change;
  if (const int error = StickyError(from, node->DiskPath); error != 0) return error;
  if (to.Change != 0) return to.Change;
  // A folder that changes its parent gets a new "..": it must be writable.
  if (node->Entry == TModelEntry::Folder && sourceParent != targetParent && !node->DiskPath.empty())
    if (const int error = AccessError(node->DiskPath, kAccessWrite); error != 0) return error;
  SetChild(sourceParent, sourceName, nullptr);
  SetChild(targetParent, targetName, node);
  return 0;
}

int TDiskModel::MoveAcross(TNode* node, const TFolderFacts& from, const TFolderFacts& to, TNode* sourceParent,
                           const std::string& sourceName, TNode* targetParent,
                           const std::string& targetName) {
  // The rename answers EXDEV: a regular file is copied, then its source is
  // removed; anything else stays where it is.
  if (node == nullptr) return ENOENT;
  if (node->Entry != TModelEntry::File) return EXDEV;
  if (const int error = ReadError(*node); error != 0) return error;
  if (Child(targetParent, targetName) != nullptr) return EEXIST;
  if (to.Change != 0) return to.Change;
  if (from.Change != 0) return from.Change;
  if (const int error = StickyError(from, node->DiskPath); error != 0) return error;
  SetChild(sourceParent, sourceName, nullptr);
  SetChild(targetParent, targetName, node);
  return 0;
}

int TDiskModel::Copy(const std::string& source, const std::string& target) {
  if (!SameFolderText(source, target))
    if (const int error = MakeFolders(target); error != 0) return error;
  if (const int error = PathLengthError(source, target); error != 0) return error;
  std::string sourceName;
  TNode* sourceParent = ParentOf(source, sourceName);
  if (sourceParent == nullptr) return LookupError(source);
  const TFolderFacts& from = FactsOf(*sourceParent, ParentText(source));
  if (from.Search != 0) return from.Search;
  const TNode* node = Child(sourceParent, sourceName);
  // The source is opened for reading, links followed (a dangling link finds
  // nothing); only a regular file is copied.
  if (node == nullptr || node->Entry == TModelEntry::Other) return ENOENT;
  if (const int error = ReadError(*node); error != 0) return error;
  if (node->Entry != TModelEntry::File) return EISDIR;
  std::string targetName;
  TNode* targetParent = ParentOf(target, targetName);
  if (targetParent == nullptr) return LookupError(target);
  const TFolderFacts& to = FactsOf(*targetParent, ParentText(target));
  if (to.Search != 0) return to.Search;
  if (Child(targetParent, targetName) != nullptr) return EEXIST;
  if (to.Change != 0) return to.Change;
  SetChild(targetParent, targetName, NewNode(TModelEntry::File, ""));
  return 0;
}

int TDiskModel::InPlace(bool copy, const std::string& source, TModelEntry entry, bool toItself) {
  const std::string_view folderPath = ParentText(source);
  TNode* folder = FolderNode(folderPath);
  if (folder == nullptr) return LookupError(source);
  const TFolderFacts& facts = FactsOf(*folder, folderPath);
  if (facts.Search != 0) return facts.Search;
  if (copy) {
    if (entry == TModelEntry::Missing || entry == TModelEntry::Other) return ENOENT;
    if (const int error = AccessError(source, kAccessRead); error != 0) return error;
    if (entry != TModelEntry::File) return EISDIR;
    return toItself ? EEXIST : facts.Change;
  }
  if (toItself) return entry == TModelEntry::Missing ? ENOENT : 0;
  if (facts.Change == EROFS) return EROFS;
  if (entry == TModelEntry::Missing) return ENOENT;
  if (facts.Change != 0) return facts.Change;
  return StickyError(facts, source);
}

void TDiskModel::Rewind() {
  folders_.clear();
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    if (it->Known)
      it->Parent->Children[it->Name] = it->Before;
    else
      it->Parent->Children.erase(it->Name);
  }
  changes_.clear();
}

}  // namespace brix
