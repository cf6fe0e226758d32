// The program settings read once at start-up from "config.json" in the data
// folder. The file is shared with a window-based edition, whose settings are
// read and kept but used by nothing here. The program never writes the file.
// The console program loads it once; a run takes a copy of the settings that
// renaming uses (TRenameSettings), which its method list may change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "common/Column.h"
#include "common/GlobalSettings.h"

namespace brix {

struct TWindowSize {
  std::int32_t Width = -1;
  std::int32_t Height = -1;
  std::int32_t Left = -1;
  std::int32_t Top = -1;
  std::int32_t Monitors = 1;
  bool Maximized = false;
};

using TWindowSizeList = std::map<std::string, TWindowSize>;
// Method id -> JSON object of default method settings.
using TMethodDefaults = std::map<std::string, nlohmann::json>;
// A setting of the window-based edition: a Boolean, an integer or a text.
using TSettingValue = std::variant<bool, std::int32_t, std::string>;

// The settings that renaming uses, with their defaults.
struct TRenameSettings {
  // Renaming
  std::string ReplaceChar = "-";
  bool IncNrZeroPadding = true;
  bool IncNrSkipUnchecked = false;
  std::string WordSeparator = " .,_-()[]{}!";
  bool PairRename = true;
  // Metadata
  std::int32_t DateField = 0;  // see TConfig::DateFieldToName
  bool DontAnalyzeImage = false;
  bool DontAnalyzeVideo = false;
  bool DontAnalyzeMusic = false;
  bool DontAnalyzeDocument = false;
  std::int32_t GpsPopulationMin = 1000;
  // Base address of the reverse-geocoding service ("" when none is set):
  // https, or http to the loopback host (IsAcceptedServiceAddress).
  std::string GpsServiceUrl;
  std::int32_t GpsServiceTimeout = 30;  // seconds per request, 1 to 300
};

class TConfig {
 public:
  TRenameSettings Rename;

  std::unique_ptr<TGlobalSettings> GlobalSettings;
  std::unique_ptr<TColumnList> FileColumns;
  std::unique_ptr<TColumnList> FolderColumns;
  TWindowSizeList WindowSizes;
  TMethodDefaults MethodDefaults;
  std::vector<std::string> RecentMethods;  // the other edition compares these ignoring case
  std::vector<std::string> Patterns;
  std::vector<std::string> FavTags;

  std::string Language;
  std::string ColorMode;
  // Every other setting of the window-based edition, by its JSON key.
  std::map<std::string, TSettingValue, std::less<>> WindowSettings;

  bool Loaded = false;
  // Why no undo list could be kept in the data folder when the settings were
  // loaded (UndoListsFolderProblem): "" when one can.
  std::string DataFolderProblem;

  TConfig();
  TConfig(const TConfig&) = delete;
  TConfig& operator=(const TConfig&) = delete;

  void SetDefaults();
  // EnsureLoaded on the global settings, creates the data and undo-lists
  // folders (keeping in DataFolderProblem why they cannot be used), then
  // reads config.json. Throws EJSONError for a file that is not
  // JSON, EInvalidCast for a root or structured value of the wrong type,
  // Exception for an invalid column type and EFileError for a file that
  // exists and cannot be read.
  void Load();
  // The root object of config.json; an empty object when the file does not
  // exist or holds nothing but white space.
  static nlohmann::json ReadConfigFile();

  // "datetaken" for 0 and any number outside 0 to 6.
  static std::string DateFieldToName(std::int32_t field);
  // Exact comparison; 0 for any text not in the table.
  static std::int32_t DateFieldFromName(const std::string& name);
  // Empties the list, then adds each element as text; null (absent) adds
  // nothing. A value that is not an array raises EInvalidCast.
  static void LoadStringList(std::vector<std::string>& list, const nlohmann::json* array);

 private:
  void LoadScalars(const nlohmann::json& root);
  void LoadStructured(const nlohmann::json& root);
};

}  // namespace brix
