// Where the program keeps its files: the program folder (next to the
// executable) and the data folder, chosen once per process by the
// installation-wide "globalsettings" INI file. GetPath is the one place that
// builds these paths; TGlobalSettings holds the file's values.
#pragma once

#include <cstdint>
#include <string>

namespace brix {

enum class TPathKind {
  DataFolder,
  UndoListsFolder,
  LanguageFolder,
  GlobalSettingsFile,
  BatchMethodsFolder,
  DefaultMethodListFile,
  UpdateFile,
  WriteTestFile,
  DataWriteTestFile,
  ProgramFolder,
  UserProfileFolder,
  ConfigFile,
};

// The full path of a folder (with a trailing "/") or a file of the kind.
// The first request for any kind but GlobalSettingsFile decides and creates
// the data folder for the rest of the process. Throws Exception("Unknown file
// type") for a value outside the enumeration, and a clear Exception when the
// user's home folder is needed and unknown.
std::string GetPath(TPathKind kind);

// Reads "location" from the globalsettings file, creates the folder that it
// selects (with every missing folder above it) and returns it.
std::string GetDataFolder();

// Why an undo list cannot be kept in the undo-lists folder of the data
// folder: "" when it can. Else one line that names the folder and gives the
// system's reason for the step that failed: 'Unable to create folder
// "<folder>": Permission denied' for the data folder or its undo-lists folder
// when it is missing and cannot be made, 'Unable to write to folder
// "<undo-lists folder>": ...' when the user may not add files to it. With
// make, missing folders are made first; without, nothing changes and the
// answer is what making them would meet (a folder on their way that is none,
// or the nearest existing folder that the user may not write to).
std::string UndoListsFolderProblem(bool make);

// Location 1: "BrixData/" in the program folder; any other value: the per-user
// folder "$XDG_CONFIG_HOME/Tambolo/Brixley 4/Data/". Does not create it.
std::string DataFolderFor(std::int32_t location);

// Forgets the cached program and data folders (tests only).
void ResetPathCaches();
// Makes the program folder this folder instead of the executable's; "" goes
// back to the executable's folder. Kept across ResetPathCaches (tests only).
void SetProgramFolderForTesting(const std::string& folder);

class TGlobalSettings {
 public:
  std::int32_t Location = 0;  // 1 = data folder next to the executable
  bool Loaded = false;

  void EnsureLoaded();
  void Load();
};

}  // namespace brix
