// Folder listings and per-folder counts. Trees are walked with an explicit
// stack, so a very deep tree cannot exhaust the call stack, and linked folders
// are never entered, so a link loop cannot make a walk run for ever.
#include "common/FolderListing.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "common/FileMask.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/NaturalCompare.h"
#include "common/Process.h"
#include "common/Regex.h"
#include "common/StrUtils.h"

namespace brix {

namespace {

bool IsHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

bool IsListable(const TDirEntry& entry) { return entry.Kind != TEntryKind::System && !IsHidden(entry.Name); }

// Masks see a name without any "." with one appended, so that "*.*" also
// takes names that have no extension.
bool MatchesFirstMask(const std::string& name, const std::vector<TFileMask>& masks) {
  std::string dotted;
  const std::string* tested = &name;
  if (name.find('.') == std::string::npos) {
    dotted = name + ".";
    tested = &dotted;
  }
  for (const TFileMask& mask : masks)
    if (mask.Matches(*tested)) return true;
  return false;
}

// Files and folders among a folder's entries, as CountFilesAndFolders counts
// them.
TItemCount CountEntries(const std::vector<TDirEntry>& entries) {
  TItemCount counts;
  for (const TDirEntry& entry : entries) {
    if (!IsListable(entry)) continue;
    if (entry.Kind == TEntryKind::Folder)
      ++counts.Folders;
    else
      ++counts.Files;
  }
  return counts;
}

// A listing has read the folder already: its items need not read it again
// for their counts.
void RememberCounts(TItemCountCache* counts, std::string_view folder, const std::vector<TDirEntry>& entries) {
  if (counts != nullptr) counts->Remember(folder, CountEntries(entries));
}

std::uint64_t NameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

char TurnCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

}  // namespace

void ListFiles(const std::string& folder, bool recursive, std::vector<std::string>& output,
               const std::vector<std::string>& masks, const std::string& expression, bool invert,
               TItemCountCache* counts, std::vector<bool>* kindFromEntry) {
  std::vector<TFileMask> parsedMasks;
  parsedMasks.reserve(masks.size());
  for (const std::string& mask : masks) parsedMasks.emplace_back(mask);
  std::unique_ptr<TRegex> regex;
  if (!expression.empty()) {
    regex = std::make_unique<TRegex>(expression);
    regex->Compile();
  }

  // Folders still to list, each with its trailing "/"; the top of the stack
  // is the next one, so sub-folders are pushed in reverse.
  std::vector<std::string> pending{IncludeTrailingPathDelimiter(folder)};
  std::vector<TDirEntry> entries;
  std::vector<TDirEntry> taken;
  std::vector<std::string> subFolders;
  while (!pending.empty()) {
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    // A tree may hold many folders; a signal stops the listing between two.
    StopWhenInterrupted();
    if (!ReadDirectory(dir, entries)) continue;
    RememberCounts(counts, dir, entries);  // the key a file item asks with: its folder with "/"
    if (counts != nullptr) counts->RememberNames(dir, entries);
    taken.clear();
    taken.reserve(entries.size());
    subFolders.clear();
    for (TDirEntry& entry : entries) {
      if (!IsListable(entry)) continue;
      if (entry.Kind == TEntryKind::Folder) {
        if (recursive && !entry.IsLink) subFolders.push_back(dir + entry.Name + "/");
        continue;
      }
      if (IsShortcutFile(entry.Name)) continue;
      if (!MatchesFirstMask(entry.Name, parsedMasks)) continue;
      if (regex && regex->Exec(entry.Name) == invert) continue;
      taken.push_back(std::move(entry));
    }
    // NaturalCompare is not a strict weak order; a stable sort of the
    // byte-ordered names keeps the result well defined.
    std::stable_sort(taken.begin(), taken.end(), [](const TDirEntry& a, const TDirEntry& b) {
      return NaturalCompare(a.Name, b.Name) < 0;
    });
    for (const TDirEntry& entry : taken) {
      output.push_back(dir + entry.Name);
      if (kindFromEntry != nullptr) kindFromEntry->push_back(entry.KindFromEntry);
    }
    for (auto it = subFolders.rbegin(); it != subFolders.rend(); ++it) pending.push_back(std::move(*it));
  }
}

void ListFolders(const std::string& folder, std::vector<std::string>& output, bool recursive,
                 TItemCountCache* counts) {
  struct TPending {
    std::string Path;  // without a trailing "/"
    bool IsLink;
  };
  std::vector<TPending> pending;
  std::vector<TDirEntry> entries;
  // Pushes the sub-folders of dir (with its trailing "/") so that the first
  // one in byte order comes off the stack first.
  auto pushSubFolders = [&](const std::string& dir) {
    StopWhenInterrupted();
    if (!ReadDirectory(dir, entries)) return;
    // The key a folder item asks with: its own path.
    if (dir.size() > 1) RememberCounts(counts, std::string_view(dir).substr(0, dir.size() - 1), entries);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (it->Kind == TEntryKind::Folder && !IsHidden(it->Name))
        pending.push_back({dir + it->Name, it->IsLink});
  };
  pushSubFolders(IncludeTrailingPathDelimiter(folder));
  while (!pending.empty()) {
    TPending next = std::move(pending.back());
    pending.pop_back();
    output.push_back(next.Path);
    if (recursive && !next.IsLink) pushSubFolders(next.Path + "/");
  }
}

std::string FirstFileIn(const std::string& folder) {
  // What ListFiles with the mask "*" would give first, found in one scan that
  // keeps the natural-order minimum instead of sorting the whole folder.
  std::string dir = IncludeTrailingPathDelimiter(folder);
  std::vector<TDirEntry> entries;
  if (!ReadDirectory(dir, entries)) return "";
  const std::string* first = nullptr;
  for (const TDirEntry& entry : entries) {
    if (!IsListable(entry) || entry.Kind == TEntryKind::Folder || IsShortcutFile(entry.Name)) continue;
    if (first == nullptr || NaturalCompare(entry.Name, *first) < 0) first = &entry.Name;
  }
  return first == nullptr ? std::string() : dir + *first;
}

bool IsShortcutFile(const std::string& name) {
  return name.size() >= 4 && SameTextASCII(std::string_view(name).substr(name.size() - 4), ".lnk");
}

void FilterByRegex(std::vector<std::string>& list, const std::string& expression) {
  TRegex regex(expression);
  regex.Compile();
  std::erase_if(list, [&regex](const std::string& entry) { return !regex.Exec(entry); });
}

void FilterByRegex(std::vector<std::string>& list, const std::string& expression, std::vector<bool>& flags) {
  TRegex regex(expression);
  regex.Compile();
  const bool flagged = !flags.empty();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!regex.Exec(list[i])) continue;
    if (kept != i) {
      list[kept] = std::move(list[i]);
      if (flagged) flags[kept] = flags[i];
    }
    ++kept;
  }
  list.resize(kept);
  if (flagged) flags.resize(kept);
}

void CountFilesAndFolders(const std::string& folder, std::int64_t& files, std::int64_t& folders) {
  files = 0;
  folders = 0;
  std::vector<TDirEntry> entries;
  if (!ReadDirectory(IncludeTrailingPathDelimiter(folder), entries)) return;
  const TItemCount counts = CountEntries(entries);
  files = counts.Files;
  folders = counts.Folders;
}

TItemCount TItemCountCache::Get(std::string_view folder) {
  if (auto it = counts_.find(folder); it != counts_.end()) return it->second;
  std::string key(folder);
  TItemCount counts;
  CountFilesAndFolders(key, counts.Files, counts.Folders);
  counts_.emplace(std::move(key), counts);
  return counts;
}

void TItemCountCache::Remember(std::string_view folder, TItemCount counts) {
  if (counts_.find(folder) == counts_.end()) counts_.emplace(std::string(folder), counts);
}

void TItemCountCache::RememberNames(const std::string& folder, const std::vector<TDirEntry>& entries) {
  if (listings_.find(folder) != listings_.end()) return;
  TListedNames names;
  names.Hashes.reserve(entries.size());
  for (const TDirEntry& entry : entries) names.Hashes.push_back(NameHash(entry.Name));
  std::sort(names.Hashes.begin(), names.Hashes.end());
  for (const TDirEntry& entry : entries) {
    std::string turned = entry.Name;
    std::transform(turned.begin(), turned.end(), turned.begin(), TurnCase);
    if (turned == entry.Name) continue;
    const auto found = std::lower_bound(entries.begin(), entries.end(), turned,
                                        [](const TDirEntry& e, const std::string& n) { return e.Name < n; });
    if (found != entries.end() && found->Name == turned)
      names.Case = TListedNames::TCase::Exact;
    else
      names.Probe = std::move(turned);
    break;
  }
  listings_.emplace(folder, std::move(names));
}

// The folder's file system tells names apart by letter case: the probe
// name, which differs from a listed one only in case, finds nothing.
bool TItemCountCache::TellsCaseApart(const std::string& folder, TListedNames& names) {
  if (names.Case == TListedNames::TCase::Unknown) {
    const bool exact = !names.Probe.empty() && StateOf(folder + names.Probe) == TPathState::Missing;
    names.Case = exact ? TListedNames::TCase::Exact : TListedNames::TCase::Folded;
  }
  return names.Case == TListedNames::TCase::Exact;
}

TPathState TItemCountCache::ListedStateOf(const std::string& path) {
  const std::size_t slash = path.rfind(kPathDelim);
  if (slash != std::string::npos) {
    const std::string_view name = std::string_view(path).substr(slash + 1);
    if (!name.empty() && name != "." && name != ".." && !listings_.empty()) {
      const auto it = listings_.find(std::string_view(path).substr(0, slash + 1));
      if (it != listings_.end() &&
          !std::binary_search(it->second.Hashes.begin(), it->second.Hashes.end(), NameHash(name)) &&
          TellsCaseApart(it->first, it->second))
        return TPathState::Missing;
    }
  }
  return StateOf(path);
}

}  // namespace brix
