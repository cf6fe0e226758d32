// The items of one batch in the order they were added, with an index that
// groups the items sharing one full path without extension (photo.jpg,
// photo.cr2 and photo.xmp of one folder), for pair renaming. The list owns
// its items.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Exceptions.h"
#include "engine/RenInfo.h"

namespace brix {

// The same path added twice: "File already in list".
BRIX_DECLARE_EXCEPTION(EAlreadyInListException, Exception);

// One group: its key and its members; member 0 is the group's leader.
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

  // The groups sorted by key, each with its members in member order.
  std::vector<const TBatchGroup*> Groups() const;
  // The group an item belongs to (nullptr for an item not in the list).
  const TBatchGroup* GroupOf(const TRenInfo& item) const;

  void Clear();

 private:
  std::vector<std::unique_ptr<TRenInfo>> owned_;
  std::vector<TRenInfo*> items_;
  std::unordered_set<std::string> paths_;
  std::unordered_map<std::string, TBatchGroup> groups_;
};

// The group key of a path: lower-cased (ASCII) without its extension.
std::string GroupKeyOf(const std::string& fileName);

}  // namespace brix
