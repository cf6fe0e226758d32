// brixc_floor: the least work any safe renamer must do for a numbered rename
// ("<name>_<n>" with n zero-padded to the width of the file count), used as
// the speed floor that brixc is measured against. It calls the system
// directly, on purpose without the program's layers: list, sort, stat, check
// that each target is absent and rename without replacing. "-v" does it all
// but the rename; "-s" takes the files of every sub-folder too.
//
// "-1" is the one-call-per-file form: the folder's entry types tell files
// from folders (a stat only where the file system gives no type), no target
// is checked beforehand and each file costs one renameat2, whose
// RENAME_NOREPLACE alone refuses a target that exists.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brix {
namespace {

int DigitCount(size_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// "IMG_1.jpg", 7, width 3 -> "IMG_1_007.jpg"; a leading dot starts no extension.
void NumberedName(std::string_view name, size_t number, int width, std::string& out) {
  size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  int length = static_cast<int>(end - digits);
  out.assign(name.substr(0, dot));
  out += '_';
  if (length < width) out.append(static_cast<size_t>(width - length), '0');
  out.append(digits, end);
  out.append(name.substr(dot));
}

struct TFile {
  std::string Name;
  std::uint32_t Folder;  // index into the folder list
  std::uint32_t Number;  // position in the whole list, from 1
};

// A folder of the tree, relative to the top folder ("" or "a/b/"). Handles
// are opened per folder and closed when it is done, so a tree with more
// folders than descriptors cannot exhaust them.
int OpenFolder(int topFd, const std::string& relative) {
  if (relative.empty()) return dup(topFd);
  return openat(topFd, relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Lists the regular files of the tree (of the top folder only unless
// recursive), folder by folder in byte order, each folder's files sorted.
bool Gather(int topFd, bool recursive, bool oneCall, std::vector<std::string>& folders,
            std::vector<TFile>& files) {
  std::vector<std::string> pending{std::string()};
  std::vector<std::string> names, subFolders;
  struct stat info;
  while (!pending.empty()) {
    std::string relative = std::move(pending.back());
    pending.pop_back();
    int dirFd = OpenFolder(topFd, relative);
    DIR* dir = dirFd < 0 ? nullptr : fdopendir(dirFd);
    if (dir == nullptr) {
      std::fprintf(stderr, "cannot list %s: %s\n", relative.empty() ? "." : relative.c_str(),
                   std::strerror(errno));
      if (dirFd >= 0) close(dirFd);
      if (relative.empty()) return false;
      continue;
    }
    // Names are read in full before any rename, so a renamed entry is never listed twice.
    names.clear();
    subFolders.clear();
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN && (recursive || oneCall) &&
          fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
      // A linked folder is not entered, so a link loop cannot make the walk endless.
      if (recursive && type == DT_DIR)
        subFolders.emplace_back(relative + entry->d_name + '/');
      else if (!oneCall || type == DT_REG)
        names.emplace_back(entry->d_name);
    }
    // The numbering must not depend on the file system's enumeration order.
    std::sort(names.begin(), names.end());
    const auto folder = static_cast<std::uint32_t>(folders.size());
    for (std::string& name : names) {
      if (oneCall || (fstatat(dirfd(dir), name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode)))
        files.push_back({std::move(name), folder, 0});
    }
    closedir(dir);
    folders.push_back(std::move(relative));
    std::sort(subFolders.begin(), subFolders.end());
    for (auto it = subFolders.rbegin(); it != subFolders.rend(); ++it) pending.push_back(std::move(*it));
  }
  return true;
}

int Run(const char* top, bool testOnly, bool recursive, bool oneCall) {
  int topFd = open(top, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (topFd < 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", top, std::strerror(errno));
    return 2;
  }
  std::vector<std::string> folders;
  std::vector<TFile> files;
  if (!Gather(topFd, recursive, oneCall, folders, files)) return 2;

  // The files are numbered in name order over the whole list, as a sort of
  // the list by name does; equal names keep the order of the folders.
  if (recursive) {
    std::vector<std::uint32_t> order(files.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&files](std::uint32_t a, std::uint32_t b) { return files[a].Name < files[b].Name; });
    for (std::uint32_t i = 0; i < order.size(); ++i) files[order[i]].Number = i + 1;
  } else {
    for (std::uint32_t i = 0; i < files.size(); ++i) files[i].Number = i + 1;
  }

  // Renamed folder by folder (the files are grouped by folder), each through
  // its own handle.
  const int width = DigitCount(files.size());
  size_t failed = 0;
  std::string target;
  struct stat info;
  int dirFd = -1;
  std::uint32_t openFolder = UINT32_MAX;
  for (const TFile& file : files) {
    if (file.Folder != openFolder) {
      if (dirFd >= 0) close(dirFd);
      openFolder = file.Folder;
      dirFd = OpenFolder(topFd, folders[openFolder]);
    }
    const std::string& folder = folders[file.Folder];
    if (dirFd < 0) {
      std::fprintf(stderr, "cannot open %s: %s\n", folder.c_str(), std::strerror(errno));
      ++failed;
      continue;
    }
    NumberedName(file.Name, file.Number, width, target);
    if (!oneCall && (fstatat(dirFd, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)) {
      std::fprintf(stderr, "target exists: %s%s\n", folder.c_str(), target.c_str());
      ++failed;
      continue;
    }
    if (!testOnly && renameat2(dirFd, file.Name.c_str(), dirFd, target.c_str(), RENAME_NOREPLACE) != 0) {
      std::fprintf(stderr, "cannot rename %s%s: %s\n", folder.c_str(), file.Name.c_str(),
                   std::strerror(errno));
      ++failed;
    }
  }
  if (dirFd >= 0) close(dirFd);
  close(topFd);
  std::printf("%s %zu files in %zu folders, %zu failed\n", testOnly ? "tested" : "renamed", files.size(),
              folders.size(), failed);
  return failed == 0 ? 0 : 3;
}

}  // namespace
}  // namespace brix

int main(int argc, char** argv) {
  bool testOnly = false;
  bool recursive = false;
  bool oneCall = false;
  const char* folder = nullptr;
  bool valid = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-v") == 0) {
      testOnly = true;
    } else if (std::strcmp(argv[i], "-s") == 0) {
      recursive = true;
    } else if (std::strcmp(argv[i], "-1") == 0) {
      oneCall = true;
    } else if (folder == nullptr) {
      folder = argv[i];
    } else {
      valid = false;
    }
  }
  if (folder == nullptr || !valid) {
    std::fprintf(stderr, "usage: brixc_floor [-v] [-s] [-1] <folder>\n");
    return 2;
  }
  return brix::Run(folder, testOnly, recursive, oneCall);
}
