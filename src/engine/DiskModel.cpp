// The lazily read model of the disk; see DiskModel.h.
#include "engine/DiskModel.h"

#include "common/PlatformUtils.h"

namespace brix {

namespace {

TModelEntry EntryOnDisk(const std::string& path) {
  switch (TPlatformUtils::StateOf(path)) {
    case TPlatformUtils::TPathState::Missing: return TModelEntry::Missing;
    case TPlatformUtils::TPathState::Folder: return TModelEntry::Folder;
    case TPlatformUtils::TPathState::File: break;
  }
  return TModelEntry::File;
}

// The root's DiskPath already ends in "/", so a separator is added only where needed: "/" and "a"
// give "/a", "/a" and "b" give "/a/b".
std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

// Splits an absolute path into its components; "." and empty steps are
// skipped, ".." steps are kept (the model does not resolve them).
std::vector<std::string_view> Components(std::string_view path) {
  // The parts are views into the caller's text and must not outlive it. "/a//./b/" gives "a" and
  // "b"; "/" gives no parts, which callers take as the root.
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

}  // namespace

// NewNode pushes into nodes_, so nodes_ has to stay declared before root_: members are built in
// that order.
TDiskModel::TDiskModel() : root_(NewNode(TModelEntry::Folder, "/")) {}

TDiskModel::TNode* TDiskModel::NewNode(TModelEntry entry, std::string diskPath) {
  // A deque keeps its elements in place when it grows at the end, and Children, changes_ and
  // folders_ hold raw pointers to them. Nodes are not removed, so Rewind can put a replaced one
  // back.
  nodes_.push_back(TNode{entry, std::move(diskPath), {}});
  return &nodes_.back();
}

TDiskModel::TNode* TDiskModel::Child(TNode* parent, std::string_view name) {
  if (name == "..") return nullptr;  // paths reach the model normalised
  const auto it = parent->Children.find(name);
  if (it != parent->Children.end()) return it->second;
  TNode* child = nullptr;
  // The disk is asked where the content started, not at the model's path: after /a became /b, a
  // look at /b/x asks for /a/x. A folder the model made has no DiskPath, so its unknown names are
  // missing.
  if (!parent->DiskPath.empty()) {
    const std::string path = JoinPath(parent->DiskPath, name);
    const TModelEntry entry = EntryOnDisk(path);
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

// Failures are remembered too, as nullptr. A path through a file fails just like one through a
// missing name, so SetChild needs to clear this memory only when a folder comes or goes.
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

// For "/a/b/" name becomes "b" and "/a" is looked up; the root itself has no last component and
// gives nullptr. name must not be the same string as path, which is still viewed after name is
// written.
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
  // ParentOf refuses the root, so it is answered here.
  if (path.find_first_not_of('/') == std::string::npos) return TModelEntry::Folder;
  const TNode* node = Find(path);
  return node == nullptr ? TModelEntry::Missing : node->Entry;
}

void TDiskModel::Seed(const std::string& path, TModelEntry entry) {
  std::string name;
  TNode* parent = ParentOf(path, name);
  // Storing straight into Children records no change, so a seeded fact survives Rewind. folders_
  // stays valid: a walk through this name would have made it known already.
  if (parent == nullptr || parent->Children.contains(name)) return;
  parent->Children.emplace(name, entry == TModelEntry::Missing ? nullptr : NewNode(entry, path));
}

TDiskModel::TNode* TDiskModel::MakeParent(const std::string& path, std::string& name) {
  // The operation first makes every missing folder of the text before the
  // target's last "/" (for a target that ends in "/", the target itself).
  const std::size_t slash = path.rfind('/');
  const std::string_view prefix = std::string_view(path).substr(0, slash == std::string::npos ? 0 : slash);
  if (FolderNode(prefix) != nullptr) return ParentOf(path, name);
  const std::vector<std::string_view> folders = Components(prefix);
  TNode* node = root_;
  for (const std::string_view part : folders) {
    TNode* next = Child(node, part);
    if (next == nullptr) {
      if (part == "..") return nullptr;
      // SetChild also drops the nullptr that FolderNode has just remembered for the prefix, so the
      // ParentOf at the end finds the new folders.
      next = NewNode(TModelEntry::Folder, "");
      SetChild(node, std::string(part), next);
    }
    if (next->Entry != TModelEntry::Folder) return nullptr;
    node = next;
  }
  return ParentOf(path, name);
}

bool TDiskModel::Rename(const std::string& source, const std::string& target) {
  std::string sourceName;
  TNode* sourceParent = ParentOf(source, sourceName);
  TNode* node = sourceParent == nullptr ? nullptr : Child(sourceParent, sourceName);
  if (node == nullptr) return false;
  if (source == target) return true;  // renamed to itself: nothing changes
  // A folder cannot move into itself.
  if (node->Entry == TModelEntry::Folder && target.size() > source.size() && target.starts_with(source) &&
      target[source.size()] == '/')
    return false;
  std::string targetName;
  TNode* targetParent = MakeParent(target, targetName);
  // A missing target such as "/a/new/" has just been made as a folder by MakeParent, so it counts
  // as existing and the rename fails; the made folder stays in the model.
  if (targetParent == nullptr || Child(targetParent, targetName) != nullptr) return false;
  // The same node is hung under the new name, so its Children and DiskPath go with it.
  SetChild(sourceParent, sourceName, nullptr);
  SetChild(targetParent, targetName, node);
  return true;
}

bool TDiskModel::Copy(const std::string& source, const std::string& target) {
  const TNode* node = Find(source);
  // Only regular files are copied (a link counts as what it points to).
  if (node == nullptr || node->Entry != TModelEntry::File) return false;
  std::string targetName;
  TNode* targetParent = MakeParent(target, targetName);
  if (targetParent == nullptr || Child(targetParent, targetName) != nullptr) return false;
  SetChild(targetParent, targetName, NewNode(TModelEntry::File, ""));
  return true;
}

void TDiskModel::Rewind() {
  folders_.clear();
  // Undone newest first. After x to y and y to z, y has two changes, with nothing and then the
  // node as Before; going backwards ends at nothing, going forwards would leave the node at y.
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    if (it->Known)
      it->Parent->Children[it->Name] = it->Before;
    else
      it->Parent->Children.erase(it->Name);
  }
  changes_.clear();
}

}  // namespace brix
