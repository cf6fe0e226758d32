// The settings file; see Config.h.
#include "common/Config.h"

#include <algorithm>
#include <type_traits>

#include "common/DiskChanges.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/FileReading.h"
#include "common/HttpClient.h"
#include "common/JsonValues.h"
#include "common/StrUtils.h"

namespace brix {

namespace {

using nlohmann::json;

constexpr std::int32_t kPopulationMin = 1000;
constexpr std::int32_t kPopulationMax = 1000000;
constexpr std::int32_t kServiceTimeoutMin = 1;
constexpr std::int32_t kServiceTimeoutMax = 300;

enum class TSettingKind { Boolean, Integer, Text };

// The text that replaces invalid characters in tag values. A run of the
// invalid characters themselves ("*", ":\"") loads as "_"; other texts stay,
// so one that only holds invalid characters fails the names it reaches. "/"
// or a control character would reach the disk as a folder separator or an
// unprintable byte, so a text holding one loads as "_" as well.
std::string LoadedReplaceChar(const std::string& text) {
  if (text.empty()) return text;
  if (kInvalidFileNameChars.find(text) != std::string_view::npos) return std::string(1, '_');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '/' || byte < 32 || byte == 127) return std::string(1, '_');
  }
  return text;
}

struct TWindowKey {
  const char* Key;
  TSettingKind Kind;
  std::int32_t Number;  // default of a Boolean (0/1) or an integer
  const char* Text;     // default of a text
};

// Settings of the window-based edition, in the order they are read; the
// first group comes before the metadata settings, the second after them.
constexpr TWindowKey kWindowKeysBefore[] = {
    {"main.list.grid", TSettingKind::Boolean, 0, ""},
    {"main.list.limit", TSettingKind::Integer, 0, ""},
    {"main.helpgettingstarted", TSettingKind::Boolean, 1, ""},
    {"main.checkforupdates", TSettingKind::Boolean, 1, ""},
    {"main.methodquickadd", TSettingKind::Boolean, 1, ""},
    {"main.startbuttonleft", TSettingKind::Boolean, 0, ""},
    {"main.skipprerenaming", TSettingKind::Boolean, 0, ""},
    {"main.addfilesafterbatch", TSettingKind::Boolean, 0, ""},
    {"main.dragdrop.sort", TSettingKind::Boolean, 1, ""},
    {"main.menu.groupnames", TSettingKind::Boolean, 1, ""},
    {"main.menu.position", TSettingKind::Integer, 0, ""},
    {"main.menu.sizing", TSettingKind::Integer, 0, ""},
    {"main.menu.sizing2", TSettingKind::Integer, 0, ""},
    {"main.leftpanel.width", TSettingKind::Integer, 250, ""},
    {"main.foldermode", TSettingKind::Boolean, 0, ""},
    {"main.methods.folder", TSettingKind::Text, 0, ""},
    {"main.folderpanel.path", TSettingKind::Text, 0, ""},
    {"main.folderpanel.showfiles", TSettingKind::Boolean, 0, ""},
    {"main.extensionchangewarning", TSettingKind::Boolean, 1, ""},
    // "colormode" has a field of its own.
    {"script.editor.tabsize", TSettingKind::Integer, 2, ""},
    {"script.editor.fontsize", TSettingKind::Integer, 10, ""},
    {"script.editor.scrollpasteol", TSettingKind::Boolean, 0, ""},
};

constexpr TWindowKey kWindowKeysAfter[] = {
    {"adddir.subfolders", TSettingKind::Boolean, 0, ""},
    {"adddir.path", TSettingKind::Text, 0, ""},
    {"adddir.mask", TSettingKind::Text, 0, "*.*"},
    {"adddir.regex", TSettingKind::Text, 0, ""},
    {"adddir.notmatching", TSettingKind::Boolean, 0, ""},
    {"inserttag.pageindex", TSettingKind::Integer, 0, ""},
    {"undo.listview.columns.width", TSettingKind::Text, 0, ""},
    {"addfolderchoice.files", TSettingKind::Boolean, 1, ""},
    {"addfolderchoice.subfolders", TSettingKind::Boolean, 0, ""},
    {"addfolderchoice.mask", TSettingKind::Text, 0, "*.*"},
    {"addfolderchoice.regex", TSettingKind::Text, 0, ""},
    {"addfolderchoice.notmatching", TSettingKind::Boolean, 0, ""},
    {"addfolderchoice.addrootfolders", TSettingKind::Boolean, 1, ""},
    {"addfolderchoice.addsubfolders", TSettingKind::Boolean, 0, ""},
    {"csvimport.basefolder", TSettingKind::Text, 0, ""},
    {"csvimport.separator", TSettingKind::Text, 0, ","},
    {"csvimport.header", TSettingKind::Boolean, 0, ""},
    {"csvimport.column.original", TSettingKind::Integer, 0, ""},
    {"csvimport.column.new", TSettingKind::Integer, 1, ""},
    {"csvimport.encoding", TSettingKind::Integer, 0, ""},
    {"csvsettings.encoding", TSettingKind::Integer, 0, ""},
    {"csvsettings.separator", TSettingKind::Text, 0, ","},
    {"csvsettings.header", TSettingKind::Boolean, 0, ""},
    {"csvsettings.quote", TSettingKind::Text, 0, "\""},
    {"csvsettings.quoteall", TSettingKind::Boolean, 0, ""},
    {"jsconsole.filter.index", TSettingKind::Integer, 0, ""},
    {"jsconsole.filter.match", TSettingKind::Text, 0, ""},
    {"jsconsole.filter.matchindex", TSettingKind::Integer, 0, ""},
    // "language" has a field of its own.
};

struct TDateFieldName {
  const char* Name;
  std::int32_t Field;
};

// The first name of each number is the one DateFieldToName gives.
constexpr TDateFieldName kDateFieldNames[] = {
    {"datetaken", 0},        {"datedigitized", 1},        {"timedigitized", 1},
    {"datetimeoriginal", 2}, {"dateoriginal", 2},         {"exiftool_datetimeoriginal", 2},
    {"gpsdatetime", 3},      {"exiftool_gpsdatetime", 3}, {"modifydate", 4},
    {"datecreated", 5},      {"createdate", 6},
};

// A scalar of another JSON type counts as absent: the value stays.
void ReadText(const json& root, const char* key, std::string& value) { value = JSONText(root, key, value); }
void ReadBool(const json& root, const char* key, bool& value) { value = JSONBool(root, key, value); }
void ReadInt(const json& root, const char* key, std::int32_t& value) {
  value = JSONIntTruncating(root, key, value);
}

TSettingValue DefaultOf(const TWindowKey& key) {
  switch (key.Kind) {
    case TSettingKind::Boolean: return key.Number != 0;
    case TSettingKind::Integer: return key.Number;
    case TSettingKind::Text: break;
  }
  return std::string(key.Text);
}

template <size_t N>
void SetWindowDefaults(const TWindowKey (&keys)[N],
                       std::map<std::string, TSettingValue, std::less<>>& values) {
  for (const TWindowKey& key : keys) values[key.Key] = DefaultOf(key);
}

template <size_t N>
void ReadWindowKeys(const json& root, const TWindowKey (&keys)[N],
                    std::map<std::string, TSettingValue, std::less<>>& values) {
  for (const TWindowKey& key : keys) {
    TSettingValue& value = values[key.Key];
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>)
            ReadBool(root, key.Key, v);
          else if constexpr (std::is_same_v<T, std::int32_t>)
            ReadInt(root, key.Key, v);
          else
            ReadText(root, key.Key, v);
        },
        value);
  }
}

bool IsJSONWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

TConfig::TConfig()
    : GlobalSettings(std::make_unique<TGlobalSettings>()),
      FileColumns(std::make_unique<TColumnList>()),
      FolderColumns(std::make_unique<TColumnList>()) {
  SetDefaults();
}

void TConfig::SetDefaults() {
  Rename = TRenameSettings();
  // Whole strings are moved in: assigning the literals trips a false
  // -Wrestrict of g++ 12 in optimised builds.
  Language = std::string("en");
  ColorMode = std::string("auto");
  SetWindowDefaults(kWindowKeysBefore, WindowSettings);
  SetWindowDefaults(kWindowKeysAfter, WindowSettings);
  FileColumns->ResetToDefault();
  FolderColumns->ResetToDefault();
  WindowSizes.clear();
  MethodDefaults.clear();
  RecentMethods.clear();
}

std::string TConfig::DateFieldToName(std::int32_t field) {
  for (const TDateFieldName& entry : kDateFieldNames)
    if (entry.Field == field) return entry.Name;
  return kDateFieldNames[0].Name;
}

std::int32_t TConfig::DateFieldFromName(const std::string& name) {
  for (const TDateFieldName& entry : kDateFieldNames)
    if (name == entry.Name) return entry.Field;
  return 0;
}

void TConfig::LoadStringList(std::vector<std::string>& list, const json* array) {
  JSONArrayToStrings(array, list);
}

json TConfig::ReadConfigFile() {
  std::string path = GetPath(TPathKind::ConfigFile);
  // A folder of that name is not a missing file: ReadFile reports it.
  if (!FileExists(path) && !DirectoryExists(path)) return json::object();
  std::string text = ReadFile(path);
  std::string_view body = text;
  if (StartsWith(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
  // A file with no JSON value at all (left empty by an editor or a full
  // disk) is taken as no settings rather than as a broken start-up.
  bool blank = true;
  for (char c : body) blank = blank && IsJSONWhiteSpace(c);
  if (blank) return json::object();
  return ParseJSONObject(text, "Settings file " + path);
}

void TConfig::LoadScalars(const json& root) {
  ReadText(root, "language", Language);

  TRenameSettings& r = Rename;
  ReadText(root, "rename.replacechar", r.ReplaceChar);
  r.ReplaceChar = LoadedReplaceChar(r.ReplaceChar);
  ReadBool(root, "rename.incnr.zeropadding", r.IncNrZeroPadding);
  ReadBool(root, "rename.incnr.skipunchecked", r.IncNrSkipUnchecked);
  ReadText(root, "rename.wordseparator", r.WordSeparator);
  ReadBool(root, "rename.pairrename", r.PairRename);

  ReadWindowKeys(root, kWindowKeysBefore, WindowSettings);
  ReadText(root, "colormode", ColorMode);

  if (const std::string* v = JSONString(root, "image.datefield"))
    r.DateField = DateFieldFromName(LowerCaseASCII(*v));
  ReadBool(root, "image.dontanalyze", r.DontAnalyzeImage);
  ReadBool(root, "video.dontanalyze", r.DontAnalyzeVideo);
  ReadBool(root, "music.dontanalyze", r.DontAnalyzeMusic);
  ReadBool(root, "document.dontanalyze", r.DontAnalyzeDocument);
  ReadInt(root, "image.gps.population.min", r.GpsPopulationMin);
  r.GpsPopulationMin = std::clamp(r.GpsPopulationMin, kPopulationMin, kPopulationMax);
  // The positions of the user's photos go to this address: an address that
  // could send them in the clear over the network is not taken.
  if (const std::string* v = JSONString(root, "image.gps.service.url"); v && IsAcceptedServiceAddress(*v))
    r.GpsServiceUrl = *v;
  ReadInt(root, "image.gps.service.timeout", r.GpsServiceTimeout);
  r.GpsServiceTimeout = std::clamp(r.GpsServiceTimeout, kServiceTimeoutMin, kServiceTimeoutMax);

  ReadWindowKeys(root, kWindowKeysAfter, WindowSettings);
}

void TConfig::LoadStructured(const json& root) {
  FileColumns->LoadFromJSON(JSONMember(root, "columns.files"));
  FolderColumns->LoadFromJSON(JSONMember(root, "columns.folders"));

  if (const json* sizes = JSONMember(root, "windowsizes")) {
    if (!sizes->is_object()) throw EInvalidCast("Invalid type cast");
    for (const auto& [name, value] : sizes->items()) {
      if (!value.is_object()) throw EInvalidCast("Invalid type cast");
      TWindowSize& size = WindowSizes[name];
      ReadInt(value, "width", size.Width);
      ReadInt(value, "height", size.Height);
      ReadInt(value, "left", size.Left);
      ReadInt(value, "top", size.Top);
      ReadInt(value, "monitors", size.Monitors);
      ReadBool(value, "maximized", size.Maximized);
    }
  }

  if (const json* defaults = JSONMember(root, "methods.defaults")) {
    if (!defaults->is_object()) throw EInvalidCast("Invalid type cast");
    for (const auto& [id, value] : defaults->items()) {
      if (!value.is_object()) throw EInvalidCast("Invalid type cast");
      MethodDefaults[id] = value;
    }
  }

  LoadStringList(RecentMethods, JSONMember(root, "methods.recent"));
  LoadStringList(Patterns, JSONMember(root, "patterns"));
  LoadStringList(FavTags, JSONMember(root, "fav_tags"));
}

void TConfig::Load() {
  GlobalSettings->EnsureLoaded();
  // A run that needs its undo list stops with this line, the test run too;
  // brixc still starts without the folders (the help needs none).
  DataFolderProblem = UndoListsFolderProblem(true);
  json root = ReadConfigFile();
  LoadScalars(root);
  LoadStructured(root);
  Loaded = true;
}

}  // namespace brix
