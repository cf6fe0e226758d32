// A model of the part of the disk a batch touches, read lazily: each entry
// is asked of the file system the first time a path through it is looked
// at (a name the run's listing of its folder did not hold is known to be
// missing without asking), and from then on the model answers. Renames,
// copies and the folders made for them change only the model, the way the
// kernel would change the disk, so a run can see in advance which of its
// operations will succeed and why the others fail: what the effective user
// may do in each folder is asked once per folder (search, change, the sticky
// bit), what it may read once per copied file. Moving a folder moves what
// the model knows of its content with it; what it has not asked yet is
// asked at the folder's old place on disk, where the content still is.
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

// Other: neither a file nor a folder, links followed (a dangling link; the
// checks fail FIFOs, sockets and devices before they reach the model).
class TItemCountCache;

enum class TModelEntry : std::uint8_t { Missing, File, Folder, Other };

class TDiskModel {
 public:
  // With the run's listings, a name a listed folder did not hold is missing
  // without asking the disk.
  explicit TDiskModel(TItemCountCache* listings = nullptr);
  TDiskModel(const TDiskModel&) = delete;
  TDiskModel& operator=(const TDiskModel&) = delete;

  // What stands at an absolute path now. A symbolic link counts as what it
  // points to, a dangling link as a file; a FIFO, socket or device is Other.
  TModelEntry EntryAt(const std::string& path);
  bool Exists(const std::string& path) { return EntryAt(path) != TModelEntry::Missing; }

  // Tells the model what is known of an entry without asking the disk (the
  // facts an item read when it was created). Ignored once the model knows it.
  void Seed(const std::string& path, TModelEntry entry);

  // The operations of a batch (ExecuteFileOperation), with the result the
  // system calls would give: 0, or the errno value of the step that fails
  // (ENOENT, EEXIST, ENOTDIR, EACCES, EPERM, EROFS...). No existing entry is
  // ever replaced. A target in another folder first gets its missing
  // folders made, as on disk, also when the operation then fails.
  int Rename(const std::string& source, const std::string& target);
  int Copy(const std::string& source, const std::string& target);
  // The answer Rename (or Copy) gives for a file that stays in its folder
  // (or is renamed to itself) and that no other operation touches, from
  // what the item read of itself; nothing is recorded.
  int InPlace(bool copy, const std::string& source, TModelEntry entry, bool toItself);

  // Forgets every change since the model was made, keeping what it has
  // learnt of the disk, so a second walk over the operations starts afresh.
  void Rewind();

 private:
  // Looks names up without making a string of each.
  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  // What the effective user may do in a folder (0 or an errno value), and
  // what the sticky rule and a move across file systems need to know.
  struct TFolderFacts {
    int Search = 0;  // its entries may be reached
    int Change = 0;  // entries may be made and removed (write and search)
    bool Sticky = false;
    bool Mine = true;  // owned by the effective user
    std::uint64_t Device = 0;
  };
  struct TNode {
    TModelEntry Entry = TModelEntry::Missing;
    // Where the disk holds what this entry held at the start ("" for an
    // entry the model made: nothing under it is on disk).
    std::string DiskPath;
    // What the model knows of the names inside (nullptr: nothing there).
    std::unordered_map<std::string, TNode*, TNameHash, std::equal_to<>> Children;
    // A folder's facts, asked on first use.
    std::unique_ptr<TFolderFacts> Facts;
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
  // Makes the missing folders of the text before the path's last "/", as
  // CreateFolders does: 0 or its errno value.
  int MakeFolders(const std::string& path);
  // Why a path's folder cannot be reached: EACCES, ENOENT or ENOTDIR.
  int LookupError(std::string_view path);
  // The facts of a folder node; path is the folder's path in the model.
  const TFolderFacts& FactsOf(TNode& folder, std::string_view path);
  // EPERM when the folder's sticky bit keeps the effective user from
  // removing the entry at diskPath ("": one the model made).
  int StickyError(const TFolderFacts& folder, const std::string& diskPath);
  int ReadError(const TNode& node);
  int MoveAcross(TNode* node, const TFolderFacts& from, const TFolderFacts& to, TNode* sourceParent,
                 const std::string& sourceName, TNode* targetParent, const std::string& targetName);

  TItemCountCache* listings_;
  std::deque<TNode> nodes_;
  TNode* root_;
  std::vector<TChange> changes_;
  std::unordered_map<std::string, TNode*, TNameHash, std::equal_to<>> folders_;
  std::uint32_t euid_;
};

}  // namespace brix
