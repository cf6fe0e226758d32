// Method-list file loading and the method factory; see BatchMethodFilePersist.h.
#include "methods/BatchMethodFilePersist.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "common/Exceptions.h"
#include "common/FileReading.h"
#include "common/IniFile.h"
#include "common/JsonValues.h"
#include "common/StrUtils.h"
#include "common/Unicode.h"
#include "methods/BatchMethod_Add.h"
#include "methods/BatchMethod_ListReplace.h"
#include "methods/BatchMethod_Move.h"
#include "methods/BatchMethod_NameList.h"
#include "methods/BatchMethod_NewCase.h"
#include "methods/BatchMethod_NewName.h"
#include "methods/BatchMethod_Remove.h"
#include "methods/BatchMethod_RemovePattern.h"
#include "methods/BatchMethod_Renumber.h"
#include "methods/BatchMethod_Replace.h"
#include "methods/BatchMethod_Script.h"
#include "methods/BatchMethod_Swap.h"
#include "methods/BatchMethod_Timestamp.h"
#include "methods/BatchMethod_Trim.h"

namespace brix {

namespace {

using json = nlohmann::json;

// ---- Decoding -------------------------------------------------------------

// A leading "{%encoding NAME}" header: the name and the length of the header
// with the line end after it; false when the text has none.
bool ParseEncodingHeader(std::string_view text, std::string& name, size_t& length) {
  // For "{%encoding utf-8}" followed by CR LF, the prefix takes 11 bytes and the brace is found at
  // 16, so the name is "utf-8" and the length 17, then 19 with the line end.
  constexpr std::string_view kPrefix = "{%encoding ";
  constexpr size_t kMaxNameLength = 64;
  if (!StartsWith(text, kPrefix)) return false;
  size_t close = text.find('}', kPrefix.size());
  if (close == std::string_view::npos || close - kPrefix.size() > kMaxNameLength) return false;
  std::string_view raw = text.substr(kPrefix.size(), close - kPrefix.size());
  // The header has to stand on one line; a brace found on a later line does not close it.
  if (raw.find_first_of("\r\n") != std::string_view::npos) return false;
  name = TrimText(raw);
  length = close + 1;
  // Only one line end is removed, and CR LF is tested first: taking the CR alone would leave an LF
  // in front of the body, and IsIniText needs the "[" as the very first character.
  if (text.substr(length, 2) == "\r\n")
    length += 2;
  else if (length < text.size() && (text[length] == '\n' || text[length] == '\r'))
    ++length;
  return true;
}

// The order matters: Latin-1 gives a meaning to each possible byte, so it can only serve as the
// fallback after the UTF-8 check has failed. Plain ASCII passes as UTF-8 unchanged.
std::string DecodeUnmarked(std::string_view bytes) {
  if (UTF8IsValid(bytes)) return std::string(bytes);
  return Latin1ToUtf8(bytes);
}

// The whole file in UTF-8.
std::string DecodeMethodFile(std::string_view bytes) {
  // A byte-order mark takes precedence; an encoding header is looked for only in bytes without
  // one.
  if (ByteOrderMark(bytes)) return DecodeByByteOrderMark(bytes);
  std::string name;
  size_t headerLength = 0;
  if (ParseEncodingHeader(bytes, name, headerLength)) {
    // The header is a note to the reader, not part of either form: without
    // removing it no INI file could carry one.
    std::string_view body = bytes.substr(headerLength);
    // The lower-cased copy serves the comparison only; the conversion gets the name as written. An
    // empty name is treated like UTF-8.
    std::string lower = LowerCaseASCII(name);
    if (lower != "utf8" && lower != "utf-8" && !lower.empty()) {
      if (std::optional<std::string> converted = CodePageToUtf8(body, name)) return std::move(*converted);
    }
    // UTF-8, or an encoding the system does not know.
    return DecodeUnmarked(body);
  }
  return DecodeUnmarked(bytes);
}

// Tells the two forms apart by the first two characters. "[methods]" counts as INI, while "[{"
// does not, because "{" comes just after "z" in ASCII. Text that starts with a space or "{" goes
// to the JSON parser.
bool IsIniText(std::string_view text) {
  if (text.size() < 2 || text[0] != '[') return false;
  auto second = static_cast<unsigned char>(text[1]);
  return second >= 'A' && second <= 'z';
}

// ---- Method factory -------------------------------------------------------

using TMethodClass = std::unique_ptr<TBatchMethod> (*)();

// A method can be named in a file by any of these three texts; FindMethodEntry tries them in this
// order of rank.
struct TMethodEntry {
  std::string_view Id;
  std::string_view LegacyName;
  std::string_view DisplayName;
  // Null until the method's class exists; adding a class sets its entry to
  // &ConstructMethod<TBatchMethodXxx>.
  TMethodClass Construct;
};

// Gives each class a plain function whose address fits TMethodClass, so that the table can be
// constexpr.
template <class TMethod>
std::unique_ptr<TBatchMethod> ConstructMethod() {
  return std::make_unique<TMethod>();
}

// The size is stated by hand and must grow with the rows: too many rows do not compile, while too
// few would leave blank entries with a null Construct. The row order is also the order of
// AvailableMethodIds.
constexpr std::array<TMethodEntry, 14> kMethodTable{{
    {"newname", "TRenMethod_NewName", "New Name", &ConstructMethod<TBatchMethodNewName>},
    {"newcase", "TRenMethod_NewCase", "New Case", &ConstructMethod<TBatchMethodNewCase>},
    {"remove", "TRenMethod_Remove", "Remove", &ConstructMethod<TBatchMethodRemove>},
    {"replace", "TRenMethod_Replace", "Replace", &ConstructMethod<TBatchMethodReplace>},
    {"add", "TRenMethod_Add", "Add", &ConstructMethod<TBatchMethodAdd>},
    {"list", "TRenMethod_List", "List", &ConstructMethod<TBatchMethodNameList>},
    {"listreplace", "TRenMethod_ListReplace", "List replace", &ConstructMethod<TBatchMethodListReplace>},
    {"timestamp", "TRenMethod_Timestamp", "Timestamp", &ConstructMethod<TBatchMethodTimestamp>},
    {"script", "TRenMethod_Script", "Script", &ConstructMethod<TBatchMethodScript>},
    {"move", "TRenMethod_Move", "Move", &ConstructMethod<TBatchMethodMove>},
    {"removepattern", "TRenMethod_RemovePattern", "Remove pattern",
     &ConstructMethod<TBatchMethodRemovePattern>},
    {"trim", "TRenMethod_Trim", "Trim", &ConstructMethod<TBatchMethodTrim>},
    {"renumber", "TRenMethod_Renumber", "Renumber", &ConstructMethod<TBatchMethodRenumber>},
    {"swap", "TRenMethod_Swap", "Swap", &ConstructMethod<TBatchMethodSwap>},
}};

// Replacement constructors by Id, shared by the whole process and created at the first call. The
// transparent comparison std::less<> lets CreateMethod search with the entry's string_view without
// building a string.
std::map<std::string, TBatchMethodPersist::TMethodConstructor, std::less<>>& TestConstructors() {
  static std::map<std::string, TBatchMethodPersist::TMethodConstructor, std::less<>> constructors;
  return constructors;
}

// Three full passes make an Id match in any row win over a legacy name, and that over a display
// name. The comparison is case-sensitive: "newname" and "New Name" are found, "NewName" is not.
// The pointer refers to the static table and stays valid.
const TMethodEntry* FindMethodEntry(const std::string& name) {
  for (const TMethodEntry& e : kMethodTable)
    if (e.Id == name) return &e;
  for (const TMethodEntry& e : kMethodTable)
    if (e.LegacyName == name) return &e;
  for (const TMethodEntry& e : kMethodTable)
    if (e.DisplayName == name) return &e;
  return nullptr;
}

[[noreturn]] void ThrowUnknownMethod(const std::string& name) {
  throw Exception("Unknown method (" + name + ")");
}

// ---- Shared loading steps -------------------------------------------------

struct TFileSettings {
  // These initial values are what a JSON file without the key ends up with; LoadFromIni passes the
  // same fallbacks to its reads, so keep both in step.
  std::string RuleKey = "fail";
  std::string Separator = "_";
  std::string Pattern;
  std::string BatchMode;
  // Optional, so that a key that is absent stays distinct from one that is there with an empty or
  // false value.
  std::optional<std::string> OutputFolder;
  std::optional<bool> PairRename;
};

// The common last step of both loaders. It runs after the methods have been read, so an unknown
// method throws before any rule is created.
TMethodListSettings ApplySettings(const TFileSettings& s) {
  TMethodListSettings result;
  TNameCollisionRuleManager manager;
  result.Rule = manager.CreateRule(manager.SelectRule(s.RuleKey));
  result.Rule->Separator = s.Separator;
  result.Rule->Pattern = s.Pattern;
  // An empty text keeps the batch mode that TMethodListSettings starts with.
  if (!s.BatchMode.empty()) result.BatchMode = BatchModeFromText(s.BatchMode);
  result.OutputFolder = s.OutputFolder;
  result.PairRename = s.PairRename;
  return result;
}

}  // namespace

// Methods are appended to the caller's list, which is not cleared here. A file of fewer than two
// bytes adds none and gives default settings, without an error.
TMethodListSettings TBatchMethodPersist::LoadFromFile(const std::string& fileName,
                                                      TBatchMethodList& methods) {
  const std::string bytes = ReadFile(fileName);
  if (bytes.size() < 2) return {};
  const std::string text = DecodeMethodFile(bytes);
  // Only a byte-order mark (or an encoding header): a file without content.
  if (text.empty()) return {};
  return IsIniText(text) ? LoadFromIni(text, methods)
                         : LoadFromJson(text, methods, "Method list file " + fileName);
}

TMethodListSettings TBatchMethodPersist::LoadFromIni(const std::string& text, TBatchMethodList& methods) {
  TIniFile ini;
  ini.LoadFromText(text);
  // Only the value of each entry is used; its key plays no part in choosing the method.
  for (const auto& entry : ini.ReadSectionValues("methods")) {
    TKeyValueList values;
    // This decoding serves only to learn the method's name, since the object must exist before it
    // can load. LoadFromText then decodes the same text again for itself.
    DecodeKeyValueText(values, entry.second);
    std::unique_ptr<TBatchMethod> method = CreateMethod(values.Value("methodname"));
    method->LoadFromText(entry.second);
    // Added only after loading has succeeded, so a method whose settings throw never enters the
    // list.
    methods.push_back(std::move(method));
  }

  TFileSettings s;
  s.RuleKey = ini.ReadString("namecollision", "rule", "fail");
  s.Separator = ini.ReadString("namecollision", "separator", "_");
  s.Pattern = ini.ReadString("namecollision", "pattern", "");
  s.BatchMode = ini.ReadString("header", "batchmode", "");
  s.OutputFolder = ini.FindString("header", "outputfolder");
  std::string pair = ini.ReadString("header", "pairrename", "");
  // Only the first character counts: "1" gives true, "0" gives false, and an empty or absent value
  // leaves the setting unset.
  if (!pair.empty()) s.PairRename = pair[0] == '1';
  return ApplySettings(s);
}

TMethodListSettings TBatchMethodPersist::LoadFromJson(const std::string& text, TBatchMethodList& methods,
                                                      const std::string& source) {
  const json root = ParseJSONObject(text, source);

  // A root without "methods" is a method list without methods.
  auto list = root.find("methods");
  if (list != root.end()) {
    if (!list->is_array()) throw EInvalidCast("Invalid type cast");
    for (const json& element : *list) {
      if (!element.is_object()) throw EInvalidCast("Invalid type cast");
      const std::string* name = JSONString(element, "methodname");
      // A missing name becomes "", which no table entry carries, so CreateMethod throws "Unknown
      // method ()".
      std::unique_ptr<TBatchMethod> method = CreateMethod(name != nullptr ? *name : std::string());
      method->LoadFromJSON(element);
      methods.push_back(std::move(method));
    }
  }

  TFileSettings s;
  // A null result leaves the default of TFileSettings in place, here and for the keys below.
  if (const std::string* v = JSONString(root, "namecollision.rule")) s.RuleKey = *v;
  if (const std::string* v = JSONString(root, "namecollision.separator")) s.Separator = *v;
  if (const std::string* v = JSONString(root, "namecollision.pattern")) s.Pattern = *v;
  if (const std::string* v = JSONString(root, "batchmode")) s.BatchMode = *v;
  if (const std::string* v = JSONString(root, "outputfolder")) s.OutputFolder = *v;
  auto pair = root.find("pairrename");
  // A value of another type is ignored rather than converted: the number 1 leaves the setting
  // unset.
  if (pair != root.end() && pair->is_boolean()) s.PairRename = pair->get<bool>();
  return ApplySettings(s);
}

// The name is resolved to its table entry first, so a replacement registered under an Id also
// applies when a file uses the legacy or display name. A replacement that returns null falls back
// to the table's own constructor.
std::unique_ptr<TBatchMethod> TBatchMethodPersist::CreateMethod(const std::string& name) {
  const TMethodEntry* entry = FindMethodEntry(name);
  if (entry == nullptr) ThrowUnknownMethod(name);
  auto& overrides = TestConstructors();
  if (auto it = overrides.find(entry->Id); it != overrides.end()) {
    std::unique_ptr<TBatchMethod> method = it->second();
    if (method != nullptr) return method;
  }
  // A method whose class does not exist yet is as unknown as a misspelt one.
  if (entry->Construct == nullptr) ThrowUnknownMethod(name);
  return entry->Construct();
}

std::vector<std::string> TBatchMethodPersist::AvailableMethodIds() {
  std::vector<std::string> ids;
  for (const TMethodEntry& e : kMethodTable)
    if (e.Construct != nullptr) ids.emplace_back(e.Id);
  return ids;
}

// Accepts only an Id from the table, not a legacy or display name, because CreateMethod searches
// the replacements by Id. An empty constructor removes the replacement.
void TBatchMethodPersist::SetMethodFactoryForTesting(const std::string& id, TMethodConstructor constructor) {
  bool known = false;
  for (const TMethodEntry& e : kMethodTable) known = known || e.Id == id;
  if (!known) ThrowUnknownMethod(id);
  if (constructor)
    TestConstructors()[id] = std::move(constructor);
  else
    TestConstructors().erase(id);
}

void TBatchMethodPersist::ResetMethodFactoriesForTesting() { TestConstructors().clear(); }

}  // namespace brix
