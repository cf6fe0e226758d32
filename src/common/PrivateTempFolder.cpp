// The private temporary folder; see PrivateTempFolder.h. Part of the platform
// layer: it makes its few calls (mkdtemp, an exclusive open) itself.
#include "common/PrivateTempFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/Exceptions.h"
#include "common/PlatformUtils.h"

namespace brix {

std::string TPrivateTempFolder::TempRoot() {
  std::optional<std::string> dir = SystemCalls().GetEnv("TMPDIR");
  if (!dir || dir->empty()) return "/tmp";
  std::string root = TPlatformUtils::ExpandFileName(*dir);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

TPrivateTempFolder::TPrivateTempFolder(std::string_view prefix) {
  std::string root = TempRoot();
  std::string pattern = IncludeTrailingPathDelimiter(root) + std::string(prefix) + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder with mode 0700 under a name nobody had.
  if (mkdtemp(buffer.data()) == nullptr) {
    const int err = errno;
    throw EFileError("Unable to create a temporary folder in \"" + root +
                     "\": " + TPlatformUtils::ErrorText(err));
  }
  path_ = buffer.data();
}

TPrivateTempFolder::~TPrivateTempFolder() {
  // What a program run here left behind goes too; links are removed, never
  // followed.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TPrivateTempFolder::FileName(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void TPrivateTempFolder::WriteNewFile(std::string_view name, std::string_view content) const {
  const std::string path = FileName(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    throw EFileError("Unable to create file \"" + path + "\": " + TPlatformUtils::ErrorText(err));
  }
  TUniqueFd owner(fd);
  int err = TPlatformUtils::WriteBytes(fd, content);
  if (err == 0) err = owner.Close();
  if (err != 0) {
    owner.Close();
    unlink(path.c_str());
    throw EFileError("Unable to write file \"" + path + "\": " + TPlatformUtils::ErrorText(err));
  }
}

}  // namespace brix
