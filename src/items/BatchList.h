// The items of a batch in the order they were added, with an index that
// groups the items sharing one full path without extension (photo.jpg,
// photo.cr2 and photo.xmp of one folder), for pair renaming. The list owns
// its items.
//
// Groups are keyed by the folder (exactly: "X/" and "x/" are two folders
// here) and the name without extension, ASCII letters lower-cased, so
// photo.JPG and photo.xmp pair and a sidecar never follows a photo into
// another folder. Two items whose whole names differ only in
// letter case (a.txt, A.txt) are two files, and pairing them would rename one
// onto the other, so they never share a group: an item joins the first group
// opened for its key that holds no member whose path equals its own ignoring
// ASCII case, else it opens a new group of the same key.
//
// Most items have no partner: the index then holds nothing but the item
// itself, and groups are made only for keys that two items share.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Exceptions.h"
#include "common/HashIndex.h"
#include "items/RenInfo.h"

namespace brix {

class TRunContext;

// The same path added twice: "File already in list".
BRIX_DECLARE_EXCEPTION(EAlreadyInListException, Exception);

// One group: its key and its members; member 0 is the group's leader.
// Several groups may share a key (see above).
struct TBatchGroup {
  std::string Key;
  std::vector<TRenInfo*> Members;
};

class TBatchList {
 public:
  std::size_t Count() const { return items_.size(); }
  TRenInfo& GetItem(std::size_t index) const { return *items_[index]; }
  // The items in list order; the sort reorders this list in place.
  std::vector<TRenInfo*>& Items() { return items_; }
  const std::vector<TRenInfo*>& Items() const { return items_; }

  // Adds an item that has read its file facts. Throws EAlreadyInListException
  // when an item with the same path (byte for byte) is in the list already;
  // the item is then not added anywhere.
  void Add(std::unique_ptr<TRenInfo> item);
  // Creates the item for the path, reads its facts for the run and adds it.
  void AddItem(TRunContext& run, std::string name, bool isFolder);
  void AddFile(TRunContext& run, std::string name) { AddItem(run, std::move(name), false); }
  void AddFolder(TRunContext& run, std::string name) { AddItem(run, std::move(name), true); }
  // Every path in order, empty ones included; the first exception ends the
  // loop and keeps the items added so far (EInterrupted before the next item
  // once a signal came). The items take the paths over. A file whose flag
  // in kindFromEntry is set is one that a folder listing found a regular
  // file by its entry's own type: it is taken for one, and its size and
  // dates are read when first asked for (TRenInfo::ReadListedFileInfo).
  void AddFiles(TRunContext& run, std::vector<std::string> names,
                const std::vector<bool>& kindFromEntry = {});
  void AddFolders(TRunContext& run, std::vector<std::string> names);

  // The groups of items that have a partner (two members or more), sorted by
  // key, groups of one key in the order they were opened, each with its
  // members in member order. Every other item stands alone.
  std::vector<const TBatchGroup*> Groups() const;
  // The group of the list's item with the item's path; nullptr when no item
  // of the list has that path or that item has no partner.
  const TBatchGroup* GroupOf(const TRenInfo& item) const;

  void Clear();

 private:
  // The first item of the item's key, or nullptr.
  TRenInfo* FindKey(const TRenInfo& item, std::uint32_t hash) const;
  // Items of one key by their name, ASCII case folded.
  struct TNameHash {
    std::size_t operator()(const TRenInfo* item) const;
  };
  struct TNameEqual {
    bool operator()(const TRenInfo* a, const TRenInfo* b) const;
  };
  using TNameIndex = std::unordered_multimap<const TRenInfo*, TBatchGroup*, TNameHash, TNameEqual>;
  // The groups of a key that two items or more share.
  struct TSharedKey {
    std::vector<TBatchGroup*> Groups;  // in the order opened
    std::size_t Count = 0;             // items of the key
    // Made once a key holds many items (data.001 ... data.999 share one),
    // so that adding one more never walks them all.
    std::unique_ptr<TNameIndex> ByName;
  };

  // Calls found(member, group) for every item of the key whose name equals
  // the item's ignoring ASCII case (the item itself, when it is there).
  void AddItems(TRunContext& run, std::vector<std::string> names, bool isFolder,
                const std::vector<bool>& kindFromEntry);
  template <class F>
  static void ForEachSameName(const TSharedKey& shared, const TRenInfo& item, F found);
  void AddToShared(TSharedKey& shared, TRenInfo* item);

  std::vector<std::unique_ptr<TRenInfo>> owned_;
  std::vector<TRenInfo*> items_;
  // The first item added for each group key, by its place in owned_ (which
  // keeps the order of adding). Keys are computed from the paths whenever
  // asked, so the index holds no text of its own; per place, the hash of
  // the item's key.
  THashIndex keys_;
  std::vector<std::uint32_t> keyHashes_;
  // Keys shared by more than one item, by the key's first item.
  std::unordered_map<const TRenInfo*, TSharedKey> shared_;
  std::deque<TBatchGroup> groups_;  // in the order opened; addresses stay
};

// The group key of a path: its folder as it is, then its name without the
// extension, lower-cased (ASCII).
std::string GroupKeyOf(const std::string& fileName);

}  // namespace brix
