// The one routine that changes the disk for an item of a batch: rename, move
// or copy from the old full path to the new one, creating the new folder
// first. Existing entries are never replaced or overwritten.
#pragma once

#include <string>
#include <string_view>

#include "common/DiskChanges.h"
#include "items/BatchMode.h"

namespace brix {

// Creates the target's folder with every missing level, then renames or
// moves the entry (a file may cross to another file system, a folder may
// not) or copies the regular file. Returns 0 when the operation was done,
// else the errno value of the step that failed (a folder that could not be
// made included). Throws Exception("Unknown batch mode (%d)") for another
// mode, before anything is created.
int ExecuteFileOperation(TBatchMode mode, const std::string& source, const std::string& target);
// The same for one operation of a batch done in order, the same answers: a
// rename of a regular file within its folder goes through the renamer's
// handle of the folder, and every other operation makes it forget that.
int ExecuteFileOperation(TBatchMode mode, const std::string& source, const std::string& target,
                         bool regularFile, TFolderRenamer& renamer);

// The message of an item whose operation fails: "Error: " and the reason,
// the system's text for an errno value.
std::string OperationErrorMessage(std::string_view reason);
std::string OperationErrorMessage(int error);

}  // namespace brix
