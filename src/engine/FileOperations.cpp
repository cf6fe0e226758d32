// Rename, move and copy of one item; see FileOperations.h.
#include "engine/FileOperations.h"

#include <cerrno>

#include "common/Exceptions.h"
#include "common/PlatformUtils.h"

namespace brix {

bool ExecuteFileOperation(TBatchMode mode, const std::string& source, const std::string& target) {
  if (mode != TBatchMode::Rename && mode != TBatchMode::Move && mode != TBatchMode::Copy)
    throw Exception("Unknown batch mode (" + std::to_string(static_cast<int>(mode)) + ")");
  // A rename inside its own folder needs no folder made (and no stat for it).
  const std::string targetFolder = ExtractFilePath(target);
  if (targetFolder != ExtractFilePath(source)) TPlatformUtils::ForceDirectories(targetFolder);
  if (mode == TBatchMode::Copy) return TPlatformUtils::CopyFileExclusive(source, target) == 0;
  int error = TPlatformUtils::RenameNoReplace(source, target);
  if (error == EXDEV) error = TPlatformUtils::MoveFileAcrossFileSystems(source, target);
  return error == 0;
}

}  // namespace brix
