// Turning folders into item names: the files of a folder (masks, an optional
// regular expression, optionally recursive) in natural order, its sub-folders,
// the regular-expression filter over a name list, and the per-folder file and
// folder counts with the cache a run keeps of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/FileQueries.h"

namespace brix {

class TItemCountCache;

// Appends the full paths of the folder's files. A file is taken when its name
// matches the first mask that matches it at all (a name without "." is tested
// with "." appended, so "*.*" takes it too) and, when the expression is not
// empty, when the expression finds a match in the name (none with invert).
// Each folder's files come in natural order, followed by the results of its
// sub-folders in byte order. Hidden ("." first) and system entries are
// skipped, ".lnk" files are never taken, linked folders are never entered,
// unreadable folders are skipped. Throws ERegexError for an invalid expression,
// and EInterrupted before the next folder once a signal came.
// With a count cache (below), every folder it reads has its counts put there,
// under the key its file items ask with, unless the cache holds them already.
// With kindFromEntry, one flag is appended for each path: its folder entry
// told by its own type that it is a regular file (TDirEntry::KindFromEntry).
void ListFiles(const std::string& folder, bool recursive, std::vector<std::string>& output,
               const std::vector<std::string>& masks, const std::string& expression, bool invert,
               TItemCountCache* counts = nullptr, std::vector<bool>* kindFromEntry = nullptr);

// Appends the full paths of the folder's sub-folders in byte order; with
// recursive, each one is followed by its own sub-folders. A linked folder is
// listed but never entered. With a count cache, the folders whose content it
// reads have their counts put there, as ListFiles does, under the folder's
// own path. Throws EInterrupted before the next folder once a signal came.
void ListFolders(const std::string& folder, std::vector<std::string>& output, bool recursive,
                 TItemCountCache* counts = nullptr);

// The first file that ListFiles gives for the folder with the mask "*"; ""
// when there is none.
std::string FirstFileIn(const std::string& folder);

// The name ends with ".lnk", ignoring ASCII case.
bool IsShortcutFile(const std::string& name);

// Removes every entry in which the expression (case-sensitive) finds no match.
// Throws ERegexError for an invalid expression, before touching the list.
void FilterByRegex(std::vector<std::string>& list, const std::string& expression);
// The same for a list with one flag per entry (or none): an entry's flag is
// removed along with it.
void FilterByRegex(std::vector<std::string>& list, const std::string& expression, std::vector<bool>& flags);

// Counts the entries directly inside the folder: every non-hidden, non-system
// entry that is a folder (a link to one included) counts as a folder, every
// other one as a file (".lnk" files included). 0 and 0 when it is unreadable.
void CountFilesAndFolders(const std::string& folder, std::int64_t& files, std::int64_t& folders);

struct TItemCount {
  std::int64_t Folders = 0;
  std::int64_t Files = 0;
};

// The per-folder counts of one run, keyed by the folder text exactly as
// given (for a file item its folder with a trailing "/", for a folder item
// its own path). Each folder is counted once until the cache is cleared.
class TItemCountCache {
 public:
  // The cached counts of the folder, counting it on first use.
  TItemCount Get(std::string_view folder);
  // Counts a listing has read; what the cache holds first stays.
  void Remember(std::string_view folder, TItemCount counts);
  // The names a listing read of a folder (its text with the trailing "/");
  // what the first listing of a folder read stays.
  void RememberNames(const std::string& folder, const std::vector<TDirEntry>& entries);
  // What stands at a path, as StateOf answers, except that a name missing
  // from the listing of its folder this run is Missing without a system
  // call: the folder is the text up to the path's last "/", exactly as
  // ListFiles read it. A folder whose file system does not tell names apart
  // by letter case (asked once, on first use), or whose names hold no ASCII
  // letter to find that out with, is asked as StateOf asks. A name made since
  // the listing is not seen; the rename that would take it never replaces an
  // entry and fails instead.
  TPathState ListedStateOf(const std::string& path);
  void Clear() {
    counts_.clear();
    listings_.clear();
  }

 private:
  // Looked up by views, so that items ask without making a string.
  struct TFolderHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view folder) const { return std::hash<std::string_view>{}(folder); }
  };
  // The names a listing read of one folder, as their hashes in order: a name
  // whose hash is not there was not there.
  struct TListedNames {
    std::vector<std::uint64_t> Hashes;
    // The first name with an ASCII letter, its letters' case turned; "" when
    // there is none, or when that name was listed too (the folder then holds
    // two names that differ only in case, so it tells them apart).
    std::string Probe;
    enum class TCase : std::uint8_t { Unknown, Exact, Folded } Case = TCase::Unknown;
  };
  static bool TellsCaseApart(const std::string& folder, TListedNames& names);

  std::unordered_map<std::string, TItemCount, TFolderHash, std::equal_to<>> counts_;
  std::unordered_map<std::string, TListedNames, TFolderHash, std::equal_to<>> listings_;
};

}  // namespace brix
