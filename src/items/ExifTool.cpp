// The ExifTool integration; see ExifTool.h. The program is started without
// a shell, each name a full path (so none can pass for an option), and its
// temporary files live in a private folder that goes on every path.
#include "items/ExifTool.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "common/FileLauncher.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/FileReading.h"
#include "common/PrivateTempFolder.h"
#include "common/Process.h"
#include "common/StrUtils.h"
#include "common/Unicode.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "metadata/ExifToolMeta.h"

namespace brix {

namespace {

// The per-file time ExifTool is given on top of its start.
constexpr std::int64_t kBaseTimeoutMs = 7000;
constexpr std::int64_t kTimeoutPerItemMs = 750;

// Values of this kind are binary data that "-args" only describes.
constexpr std::string_view kBinaryValueNote = "use -b option to extract";
constexpr std::string_view kVersionLine = "-ExifToolVersion=";

// The options before the names. LargeFileSupport is an option of "-api",
// so the three are three arguments.
const std::vector<std::string>& OptionArgs() {
  static const std::vector<std::string> args = {"--UserComment", "-api", "LargeFileSupport"};
  return args;
}

bool HasControlChar(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 32 || b == 127;
  });
}

// The name as ExifTool gets it: a full path.
std::string NameForExifTool(const TRenInfo& item) {
  const std::string& name = item.ShortFilename();
  return !name.empty() && name[0] == '/' ? name : ExpandFileName(name);
}

}  // namespace

void TExifToolState::AcceptExtension(const std::string& extension) {
  const auto at = std::lower_bound(Extensions.begin(), Extensions.end(), extension);
  if (at == Extensions.end() || *at != extension) Extensions.insert(at, extension);
}

TExifToolUtil::TExifToolUtil(const TExifToolState& state) : extensions_(state.Extensions) {
  // Without the executable's own path nothing is looked for: a bare name
  // would be found in whatever folder the program runs in.
  const std::string folder = ExtractFilePath(ExecutablePath());
  if (!folder.empty()) ExePath = IncludeTrailingPathDelimiter(folder) + "exiftool";
}

bool TExifToolUtil::Accepts(const TRenInfo& item) const {
  if (!item.IsFile || item.Size() <= 0) return false;
  const std::string ext = item.LowerCaseExt();
  if (ext.empty() || !std::binary_search(extensions_.begin(), extensions_.end(), ext)) return false;
  const std::string name = ExtractFileName(item.Filename());
  if (name.empty() || name[0] == '-' || name[0] == '.') return false;
  return !HasControlChar(item.ShortFilename());
}

void TExifToolUtil::Execute(const std::vector<TRenInfo*>& items) {
  // Asked at every call: a program put in place later is found then.
  if (!FileExists(ExePath)) throw EExifToolError("ExifTool not found (" + ExePath + ")");

  std::vector<std::string> names;
  std::vector<TRenInfo*> accepted;
  for (TRenInfo* item : items) {
    if (item->MetaSoFar().ExifToolLoaded()) continue;
    if (Accepts(*item)) {
      names.push_back(NameForExifTool(*item));
      accepted.push_back(item);
    } else {
      item->MutableMeta().SetExifToolLoaded(true);
    }
  }
  Timeout = kBaseTimeoutMs + kTimeoutPerItemMs * static_cast<std::int64_t>(accepted.size());
  if (accepted.empty()) return;

  std::vector<std::string> args = {"-args", "-fast"};
  args.insert(args.end(), OptionArgs().begin(), OptionArgs().end());
  args.insert(args.end(), names.begin(), names.end());

  std::size_t length = 0;
  for (const std::string& arg : args) length += arg.size() + 2;  // each with CR LF
  if (length <= kMaxCommandLine) {
    Run(args, accepted, std::string());
    return;
  }

  // Too long for a command line: the arguments go into a file, and the
  // output into another, both in a folder of this call's own.
  TPrivateTempFolder folder("brixc-exiftool-");
  const std::string outPattern = GetOutFileName(folder.Path());
  std::string lines;
  for (const std::string& line :
       {std::string("-args"), std::string("-fast"), std::string("-w+!"), outPattern})
    lines += line + "\r\n";
  for (const std::string& option : OptionArgs()) lines += option + "\r\n";
  for (const std::string& name : names) lines += name + "\r\n";
  folder.WriteNewFile(kArgFileName, lines);
  // The output file's name is the pattern without its placeholder.
  Run({"-@", GetArgFileName(folder.Path())}, accepted, folder.FileName(kOutFileName));
}

std::string TExifToolUtil::GetArgFileName(const std::string& folder) {
  return IncludeTrailingPathDelimiter(folder) + kArgFileName;
}

std::string TExifToolUtil::GetOutFileName(const std::string& folder) {
  return IncludeTrailingPathDelimiter(folder) + kOutFilePlaceholder + kOutFileName;
}

void TExifToolUtil::Run(const std::vector<std::string>& args, const std::vector<TRenInfo*>& accepted,
                        const std::string& outFileName) {
  std::string output = TFileLauncher::Run(ExePath, args, std::chrono::milliseconds(Timeout), false);
  if (!outFileName.empty() && FileExists(outFileName)) output = ReadFile(outFileName);
  if (!output.empty()) ParseOutput(OutputLines(output), accepted);
  for (TRenInfo* item : accepted) {
    if (item->MetaSoFar().ExifToolLoaded()) continue;
    item->MutableMeta().SetExifToolLoaded(true);
    item->SetErrorCode(TStatus::NoExifToolValue);
  }
}

void TExifToolUtil::ParseOutput(const std::vector<std::string>& lines,
                                const std::vector<TRenInfo*>& accepted) {
  TRenInfo* current = nullptr;
  std::size_t block = 0;
  for (const std::string& line : lines) {
    if (line.starts_with(kVersionLine)) {
      // A block beyond the items asked for has nobody to go to.
      current = block < accepted.size() ? accepted[block] : nullptr;
      ++block;
      if (current != nullptr) {
        current->MutableMeta().SetExifToolLoaded(true);
        current->MutableMeta().MutableExifToolValues() = TMetaDataDictionary();
      }
      continue;
    }
    if (current == nullptr || line.empty() || line[0] != '-') continue;
    const std::size_t eq = line.find('=');
    // A key of one character at least: an empty one could never be asked for.
    if (eq == std::string::npos || eq < 2) continue;
    if (line.find(kBinaryValueNote) != std::string::npos) continue;
    const std::string_view key = std::string_view(line).substr(1, eq - 1);
    std::string value = line.substr(eq + 1);
    TItemMetadata& meta = current->MutableMeta();
    if (TMetaData* reader = meta.Reader(); reader != nullptr && IsExifToolReader(*reader))
      reader->Values.AddValue(key, value);
    meta.MutableExifToolValues().AddValue(key, std::move(value));
  }
}

std::vector<std::string> TExifToolUtil::OutputLines(const std::string& bytes) {
  return SplitLinesAtLF(UTF8IsValid(bytes) || LocaleIsUtf8() ? bytes
                                                             : DecodeText(bytes, TTextEncoding::Ansi));
}

void LoadExifToolForRun(TRunContext& run, TRenInfo& item) {
  // Every item reads its own metadata first, as a format that ExifTool
  // alone reads asks ExifTool for that item by itself.
  for (TRenInfo* each : run.Items) each->LoadMetadata(run);
  TExifToolUtil util(run.ExifTool);
  util.Execute(run.Items);
  // An item asked outside the run's list still gets its answer.
  if (!item.MetaSoFar().ExifToolLoaded()) util.Execute({&item});
}

const TMetaDataDictionary& ExifToolValues(TRunContext& run, TRenInfo& item) {
  if (!item.Meta(run).ExifToolLoaded()) {
    // A copy: the loader may be replaced while it runs.
    if (const auto loader = run.ExifTool.Loader)
      loader(run, item);
    else
      LoadExifToolForRun(run, item);
  }
  return item.MetaSoFar().ExifToolValues();
}

std::string ExifToolValue(TRunContext& run, TRenInfo& item, const std::string& name) {
  const TFoundValue value = ExifToolValues(run, item).Find(LowerCaseASCII(name));
  return value != nullptr ? std::string(*value) : std::string();
}

void RunExifTool(const TExifToolState& state, TRenInfo& item) {
  TExifToolUtil util(state);
  util.Execute({&item});
}

}  // namespace brix
