// The private temporary folder; see PrivateTempFolder.h. Every call goes
// through SystemCalls(), which tests replace.
#include "common/PrivateTempFolder.h"

#include <optional>

#include "common/DiskChanges.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/SystemCalls.h"

namespace brix {

std::string TPrivateTempFolder::TempRoot() {
  std::optional<std::string> dir = SystemCalls().GetEnv("TMPDIR");
  if (!dir || dir->empty()) return "/tmp";
  std::string root = ExpandFileName(*dir);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

TPrivateTempFolder::TPrivateTempFolder(std::string_view prefix) {
  const std::string root = TempRoot();
  std::string path = IncludeTrailingPathDelimiter(root) + std::string(prefix) + "XXXXXX";
  // Made with mode 0700 under a name nobody had.
  if (const int err = SystemCalls().MakeTempFolder(path); err != 0)
    throw EFileError("Unable to create a temporary folder in \"" + root + "\": " + SystemErrorText(err));
  path_ = std::move(path);
}

TPrivateTempFolder::~TPrivateTempFolder() {
  // What a program run here left behind goes too; links are removed, never
  // followed.
  SystemCalls().RemoveTree(path_);
}

std::string TPrivateTempFolder::FileName(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void TPrivateTempFolder::WriteNewFile(std::string_view name, std::string_view content) const {
  const std::string path = FileName(name);
  TUniqueFd fd;
  // Exclusive: a link put at the name is never followed.
  const unsigned flags = kOpenWriteOnly | kOpenCreate | kOpenExclusive;
  if (const int err = SystemCalls().Open(path, flags, 0600, fd); err != 0)
    throw EFileError("Unable to create file \"" + path + "\": " + SystemErrorText(err));
  int err = WriteBytes(fd.Get(), content);
  if (err == 0) err = fd.Close();
  if (err != 0) {
    fd.Close();
    SystemCalls().Unlink(path);
    throw EFileError("Unable to write file \"" + path + "\": " + SystemErrorText(err));
  }
}

}  // namespace brix
