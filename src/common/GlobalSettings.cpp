// Program and data folders and the globalsettings file; see GlobalSettings.h.
#include "common/GlobalSettings.h"

#include <cerrno>

#include "common/DiskChanges.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/IniFile.h"
#include "common/Process.h"

namespace brix {

namespace {

constexpr const char* kGlobalSettingsSection = "globalsettings";
constexpr const char* kLocationKey = "location";

// Filled on first use and kept until the process ends (or a test resets them).
std::string gProgramFolder;
std::string gDataFolder;
std::string gProgramFolderOverride;

const std::string& ProgramFolder() {
  if (gProgramFolder.empty()) {
    gProgramFolder = gProgramFolderOverride.empty() ? ExtractFilePath(ExecutablePath())
                                                    : IncludeTrailingPathDelimiter(gProgramFolderOverride);
  }
  return gProgramFolder;
}

std::string UserProfileFolder() {
  std::string home = HomeDir();
  if (home.empty())
    throw Exception("Cannot find the user's home folder: HOME is not set to an absolute path");
  home = IncludeTrailingPathDelimiter(home);
  CreateFolders(home);
  return home;
}

std::string FolderText(const char* what, const std::string& folder, int error) {
  return std::string(what) + " \"" + folder + "\": " + SystemErrorText(error);
}

// What making the folder (with every missing folder above it) would meet,
// asked without making anything: ENOTDIR when an entry on its way is no
// folder, else the access error of the nearest existing folder.
int FolderCreationError(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == kPathDelim) path.pop_back();
  // Each step drops one name, so the walk ends at "/" at the latest.
  while (!path.empty()) {
    switch (StateOf(path)) {
      case TPathState::Folder: return AccessError(path, kAccessWrite | kAccessSearch);
      case TPathState::File: return ENOTDIR;
      case TPathState::Missing: break;
    }
    const std::size_t slash = path.rfind(kPathDelim);
    if (slash == std::string::npos) break;
    path.resize(slash);
  }
  return AccessError("/", kAccessWrite | kAccessSearch);
}

}  // namespace

std::string UndoListsFolderProblem(bool make) {
  // Without make, the data folder is not made either when this is the first
  // time it is asked for.
  std::string data = gDataFolder;
  if (make) {
    data = GetPath(TPathKind::DataFolder);
  } else if (data.empty()) {
    TIniFile ini(GetPath(TPathKind::GlobalSettingsFile));
    data = DataFolderFor(ini.ReadInteger(kGlobalSettingsSection, kLocationKey, 0));
  }
  const std::string undo = data + "UndoLists/";
  for (const std::string& folder : {data, undo}) {
    if (DirectoryExists(folder)) continue;
    const int error = make ? CreateFolders(folder) : FolderCreationError(folder);
    if (error != 0) return FolderText("Unable to create folder", folder, error);
    // A folder that can be made can hold the one to be made in it.
    if (!make) return std::string();
  }
  const int error = AccessError(undo, kAccessWrite | kAccessSearch);
  return error == 0 ? std::string() : FolderText("Unable to write to folder", undo, error);
}

std::string DataFolderFor(std::int32_t location) {
  if (location == 1) return ProgramFolder() + "BrixData/";
  std::string base = ConfigHome();
  // Building the folder from an empty base would scatter the settings
  // relative to whatever the current folder happens to be.
  if (base.empty())
    throw Exception("Cannot find the user's configuration folder: HOME is not set to an absolute path");
  return IncludeTrailingPathDelimiter(base) + "Tambolo/Brixley 4/Data/";
}

std::string GetDataFolder() {
  TIniFile ini(GetPath(TPathKind::GlobalSettingsFile));
  std::string folder = DataFolderFor(ini.ReadInteger(kGlobalSettingsSection, kLocationKey, 0));
  CreateFolders(folder);
  return folder;
}

std::string GetPath(TPathKind kind) {
  const std::string& program = ProgramFolder();
  // GetDataFolder asks for the globalsettings file itself: that request must
  // not compute the data folder again.
  if (gDataFolder.empty() && kind != TPathKind::GlobalSettingsFile) gDataFolder = GetDataFolder();
  switch (kind) {
    case TPathKind::DataFolder: return gDataFolder;
    case TPathKind::UndoListsFolder: return gDataFolder + "UndoLists/";
    case TPathKind::LanguageFolder: return program + "Lang/";
    case TPathKind::GlobalSettingsFile: return program + "globalsettings";
    case TPathKind::BatchMethodsFolder: return program + "BatchMethods/";
    case TPathKind::DefaultMethodListFile: return gDataFolder + "methods.brix";
    case TPathKind::UpdateFile: return gDataFolder + "update";
    case TPathKind::WriteTestFile: return program + "writeable.txt";
    case TPathKind::DataWriteTestFile: return gDataFolder + "wtst";
    case TPathKind::ProgramFolder: return program;
    case TPathKind::UserProfileFolder: return UserProfileFolder();
    case TPathKind::ConfigFile: return gDataFolder + "config.json";
  }
  throw Exception("Unknown file type");
}

void ResetPathCaches() {
  gProgramFolder.clear();
  gDataFolder.clear();
}

void SetProgramFolderForTesting(const std::string& folder) {
  gProgramFolderOverride = folder;
  gProgramFolder.clear();
}

void TGlobalSettings::EnsureLoaded() {
  if (!Loaded) Load();
}

void TGlobalSettings::Load() {
  TIniFile ini(GetPath(TPathKind::GlobalSettingsFile));
  Location = ini.ReadInteger(kGlobalSettingsSection, kLocationKey, 0);
  Loaded = true;
}

}  // namespace brix
