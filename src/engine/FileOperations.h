// The one routine that changes the disk for an item of a batch: rename, move
// or copy from the old full path to the new one, creating the new folder
// first. Existing entries are never replaced or overwritten.
#pragma once

#include <string>

#include "engine/BatchMode.h"

namespace brix {

// Creates the target's folder with every missing level (its result is not
// checked: a folder that cannot be made lets the operation fail), then
// renames or moves the entry (a file may cross to another file system, a
// folder may not) or copies the regular file. True when the operation was
// done. Throws Exception("Unknown batch mode (%d)") for another mode, before
// anything is created.
bool ExecuteFileOperation(TBatchMode mode, const std::string& source, const std::string& target);

}  // namespace brix
