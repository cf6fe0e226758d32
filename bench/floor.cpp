// brixc_floor: the least work any safe renamer must do for a numbered rename of
// one folder ("<name>_<n>" with n zero-padded to the width of the file count),
// used as the speed floor that brixc is measured against. It calls the system
// directly, on purpose without the program's layers: list, sort, stat, check
// that each target is absent and rename without replacing. "-v" does it all
// but the rename.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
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

int Run(const char* folder, bool testOnly) {
  int dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", folder, std::strerror(errno));
    return 2;
  }
  DIR* dir = fdopendir(dup(dirFd));
  if (dir == nullptr) {
    std::fprintf(stderr, "cannot list %s: %s\n", folder, std::strerror(errno));
    return 2;
  }
  // Names are read in full before any rename, so a renamed entry is never listed twice.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  // The numbering must not depend on the file system's enumeration order.
  std::sort(names.begin(), names.end());

  std::vector<std::string> files;
  files.reserve(names.size());
  struct stat info;
  for (std::string& name : names) {
    if (fstatat(dirFd, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode))
      files.push_back(std::move(name));
  }

  const int width = DigitCount(files.size());
  size_t failed = 0;
  std::string target;
  for (size_t i = 0; i < files.size(); ++i) {
    NumberedName(files[i], i + 1, width, target);
    if (fstatat(dirFd, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
      std::fprintf(stderr, "target exists: %s\n", target.c_str());
      ++failed;
      continue;
    }
    if (!testOnly && renameat2(dirFd, files[i].c_str(), dirFd, target.c_str(), RENAME_NOREPLACE) != 0) {
      std::fprintf(stderr, "cannot rename %s: %s\n", files[i].c_str(), std::strerror(errno));
      ++failed;
    }
  }
  close(dirFd);
  std::printf("%s %zu files, %zu failed\n", testOnly ? "tested" : "renamed", files.size(), failed);
  return failed == 0 ? 0 : 3;
}

}  // namespace
}  // namespace brix

int main(int argc, char** argv) {
  bool testOnly = false;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-v") == 0) {
      testOnly = true;
    } else if (folder == nullptr) {
      folder = argv[i];
    } else {
      folder = nullptr;
      break;
    }
  }
  if (folder == nullptr) {
    std::fprintf(stderr, "usage: brixc_floor [-v] <folder>\n");
    return 2;
  }
  return brix::Run(folder, testOnly);
}
