// The items of one batch in the order they were added, with an index that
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
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Exceptions.h"
#include "engine/RenInfo.h"

namespace brix {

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
  // Creates the item for the path, reads its facts and adds it.
  void AddItem(const std::string& name, bool isFolder);
  void AddFile(const std::string& name) { AddItem(name, false); }
  void AddFolder(const std::string& name) { AddItem(name, true); }
  // Every path in order, empty ones included; the first exception ends the
  // loop and keeps the items added so far.
  void AddFiles(const std::vector<std::string>& names);
  void AddFolders(const std::vector<std::string>& names);

  // The groups sorted by key, groups of one key in the order they were
  // opened, each with its members in member order.
  std::vector<const TBatchGroup*> Groups() const;
  // The group of the list's item with the item's path (nullptr when no item
  // of the list has that path).
  const TBatchGroup* GroupOf(const TRenInfo& item) const;

  void Clear();

 private:
  std::vector<std::unique_ptr<TRenInfo>> owned_;
  std::vector<TRenInfo*> items_;
  std::deque<TBatchGroup> groups_;  // in the order opened; addresses stay
  std::unordered_map<std::string, std::vector<TBatchGroup*>> groupsByKey_;
  std::unordered_map<std::string, TBatchGroup*> groupOfPath_;  // every item's path
};

// The group key of a path: its folder as it is, then its name without the
// extension, lower-cased (ASCII).
std::string GroupKeyOf(const std::string& fileName);

}  // namespace brix
