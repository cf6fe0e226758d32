// A model of the part of the disk a batch touches, read lazily: each entry
// is asked of the file system the first time a path through it is looked
// at, and from then on the model answers. Renames, copies and the folders
// made for them change only the model, the way the kernel would change the
// disk, so a run can see in advance which of its operations will succeed.
// Moving a folder moves what the model knows of its content with it; what
// it has not asked yet is asked at the folder's old place on disk, where the
// content still is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brix {

enum class TModelEntry : std::uint8_t { Missing, File, Folder, Other };

class TDiskModel {
 public:
  TDiskModel();
  TDiskModel(const TDiskModel&) = delete;
  TDiskModel& operator=(const TDiskModel&) = delete;

  // What stands at an absolute path now. A symbolic link counts as what it
  // points to, a dangling link as a file; a FIFO, socket or device is Other.
  TModelEntry EntryAt(const std::string& path);
  bool Exists(const std::string& path) { return EntryAt(path) != TModelEntry::Missing; }

  // Tells the model what is known of an entry without asking the disk (the
  // facts an item read when it was created). Ignored once the model knows it.
  void Seed(const std::string& path, TModelEntry entry);

  // The operations of a batch, with the results the system calls would give:
  // no existing entry is ever replaced. Each first makes the target's
  // missing folders, and fails when a step of the way is not a folder.
  bool Rename(const std::string& source, const std::string& target);
  bool Copy(const std::string& source, const std::string& target);

  // Forgets every change since the model was made, keeping what it has
  // learnt of the disk, so a second walk over the operations starts afresh.
  void Rewind();

 private:
  // Looks names up without making a string of each.
  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  struct TNode {
    TModelEntry Entry = TModelEntry::Missing;
    // Where the disk holds what this entry held at the start ("" for an
    // entry the model made: nothing under it is on disk).
    std::string DiskPath;
    // What the model knows of the names inside (nullptr: nothing there).
    std::unordered_map<std::string, TNode*, TNameHash, std::equal_to<>> Children;
  };
  struct TChange {
    TNode* Parent;
    std::string Name;
    TNode* Before;  // nullptr: the name was not known before the change
    bool Known;
  };

  TNode* NewNode(TModelEntry entry, std::string diskPath);
  // The child of a folder node, asked of the disk on first use; nullptr
  // when nothing stands there.
  TNode* Child(TNode* parent, std::string_view name);
  void SetChild(TNode* parent, const std::string& name, TNode* node);
  // The node of a folder path; nullptr when a step does not exist or is no
  // folder. Remembered until the model's folders change.
  TNode* FolderNode(std::string_view folder);
  // The folder node of a path's parent and the last component; nullptr when
  // a step does not exist or is no folder.
  TNode* ParentOf(const std::string& path, std::string& name);
  TNode* Find(const std::string& path);
  // The parent folder of a target, made when missing; nullptr when a step
  // of the way is no folder.
  TNode* MakeParent(const std::string& path, std::string& name);

  std::deque<TNode> nodes_;
  TNode* root_;
  std::vector<TChange> changes_;
  std::unordered_map<std::string, TNode*, TNameHash, std::equal_to<>> folders_;
};

}  // namespace brix
