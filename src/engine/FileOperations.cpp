// Rename, move and copy of one item; see FileOperations.h.
#include "engine/FileOperations.h"

#include <cerrno>

#include "common/DiskChanges.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/SystemCalls.h"

namespace brix {

namespace {

// The folder part of a path, its trailing "/" included ("" for a bare name).
std::string_view FolderPart(std::string_view path) {
  const std::size_t cut = path.rfind('/');
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

int Execute(TBatchMode mode, const std::string& source, const std::string& target, TFolderRenamer* renamer) {
  if (mode != TBatchMode::Rename && mode != TBatchMode::Move && mode != TBatchMode::Copy)
    throw Exception("Unknown batch mode (" + std::to_string(static_cast<int>(mode)) + ")");
  // A rename inside its own folder needs no folder made (and no stat for it).
  const std::string_view targetFolder = FolderPart(target);
  const bool sameFolder = targetFolder.empty() || targetFolder == FolderPart(source);
  if (renamer != nullptr && !(sameFolder && mode != TBatchMode::Copy)) renamer->Forget();
  if (!sameFolder) {
    // The operation could not succeed without the folder; its reason is the
    // one to report.
    if (const int error = CreateFolders(std::string(targetFolder)); error != 0) return error;
  }
  if (mode == TBatchMode::Copy) return CopyFileExclusive(source, target);
  const int error =
      renamer != nullptr && sameFolder ? renamer->Rename(source, target) : RenameNoReplace(source, target);
  if (error == EXDEV) {
    if (renamer != nullptr) renamer->Forget();
    return MoveFileAcrossFileSystems(source, target);
  }
  return error;
}

}  // namespace

int ExecuteFileOperation(TBatchMode mode, const std::string& source, const std::string& target) {
  return Execute(mode, source, target, nullptr);
}

int ExecuteFileOperation(TBatchMode mode, const std::string& source, const std::string& target,
                         bool regularFile, TFolderRenamer& renamer) {
  if (!regularFile) {
    // A folder or a link may lie on the path of the folder the renamer holds.
    renamer.Forget();
    return Execute(mode, source, target, nullptr);
  }
  return Execute(mode, source, target, &renamer);
}

std::string OperationErrorMessage(std::string_view reason) { return "Error: " + std::string(reason); }

std::string OperationErrorMessage(int error) { return OperationErrorMessage(SystemErrorText(error)); }

}  // namespace brix
