// Rename, move and copy of one item; see FileOperations.h.
#include "engine/FileOperations.h"

#include <cerrno>

#include "common/DiskChanges.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/SystemCalls.h"

namespace brix {

int ExecuteFileOperation(TBatchMode mode, const std::string& source, const std::string& target) {
  if (mode != TBatchMode::Rename && mode != TBatchMode::Move && mode != TBatchMode::Copy)
    throw Exception("Unknown batch mode (" + std::to_string(static_cast<int>(mode)) + ")");
  // A rename inside its own folder needs no folder made (and no stat for it).
  const std::string targetFolder = ExtractFilePath(target);
  if (!targetFolder.empty() && targetFolder != ExtractFilePath(source)) {
    // The operation could not succeed without the folder; its reason is the
    // one to report.
    if (const int error = CreateFolders(targetFolder); error != 0) return error;
  }
  if (mode == TBatchMode::Copy) return CopyFileExclusive(source, target);
  const int error = RenameNoReplace(source, target);
  if (error == EXDEV) return MoveFileAcrossFileSystems(source, target);
  return error;
}

std::string OperationErrorMessage(std::string_view reason) { return "Error: " + std::string(reason); }

std::string OperationErrorMessage(int error) { return OperationErrorMessage(SystemErrorText(error)); }

}  // namespace brix
