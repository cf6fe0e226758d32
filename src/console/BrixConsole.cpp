// Command line, help texts and exit codes of brixc; see BrixConsole.h.
#include "console/BrixConsole.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>

#include "common/Column.h"
#include "common/FileNames.h"
#include "common/Process.h"
#include "common/ProgramVersion.h"
#include "common/StrUtils.h"

namespace brix {

namespace {

std::string FullPathOrEmpty(const std::string& value) {
  return value.empty() ? value : ExpandFileName(value);
}

// Short names keep each row of the table to a few lines.
using O = TConsoleOptions;
using V = const std::string&;

constexpr TSwitch kSwitches[] = {
    {"-h", "-help", false, "", "", "Display help.", 0, nullptr},
    {"-v", "-verify", false, "", "", "Verify results. Only test the batch.", 0,
     [](O& o, V) { o.Verify = true; }},
    {"-e", "-execute", true, "Invalid batch method list file", "<methodlist file>",
     "Execute batch method list file.", 1, [](O& o, V v) { o.MethodListFile = v; }},
    {"-t", "-type", true, "Invalid item type", "<files|folders>",
     "Perform batch on files or folders.\nDefault: files.", 2,
     [](O& o, V v) {
       const std::string type = LowerCaseASCII(v);
       if (type != "files" && type != "folders") throw EInvalidInputParam("Invalid item type: " + type);
       o.Folders = type == "folders";
     }},
    {"-p", "-path", true, "Invalid folder path", "<folder path>",
     "Folder to perform batch on. \nCannot be used with -i or -f.", 3,
     [](O& o, V v) { o.FolderPath = FullPathOrEmpty(v); }},
    {"-s", "-subs", false, "", "", "Also add items from sub folders. Only with -p.", 0,
     [](O& o, V) { o.Subs = true; }},
    {"-i", "-items", true, "Invalid items file", "<items file>",
     "File containing files or folders to execute\nbatch on. Cannot be used with -p or -f.", 4,
     [](O& o, V v) { o.ItemsFile = v; }},
    {"-f", "-files", true, "Invalid list of files", "<file1;file2...>",
     "List of files (separated by ;) to perform the \nbatch on. Cannot be used with -i or -p.", 6,
     [](O& o, V v) { o.FilesList = v; }},
    {"-o", "-order", true, "Invalid order column", "<column>",
     "Column to sort items by. Default: filename\nFor more info type: brixc -help order", 11,
     [](O& o, V v) { o.OrderColumn = v; }},
    {"-od", "-orderdesc", false, "", "", "Order in reverse order", 0, [](O& o, V) { o.OrderDesc = true; }},
    {"-l", "-log", true, "Invalid log file", "<log file>", "File to output batch result to.", 5,
     [](O& o, V v) { o.LogFile = FullPathOrEmpty(v); }},
    {"-m", "-mode", true, "Invalid batch mode", "<rename|copy|move>", "Batch mode. Default: rename.", 9,
     [](O& o, V v) {
       const std::string mode = LowerCaseASCII(v);
       if (mode != "rename" && mode != "copy" && mode != "move")
         throw EInvalidInputParam("Invalid batch mode: " + mode);
       o.BatchMode = BatchModeFromText(mode);
       o.ModeText = mode;
     }},
    {"-d", "-destination", true, "Invalid destination folder", "<dest folder>",
     "Destination folder when using -m copy or \n-m move.", 10,
     [](O& o, V v) { o.DestinationFolder = FullPathOrEmpty(v); }},
    {"-msk", "-mask", true, "Invalid file mask", "<mask1;mask2...>",
     "Only perform batch on files matching this mask\nOnly with -p.", 7,
     [](O& o, V v) { o.Mask = LowerCaseASCII(v); }},
    {"-r", "-regex", true, "Invalid regular expression mask", "",
     "Only perform batch on files matching this\nregular expression. Only with -p.", 8,
     [](O& o, V v) { o.Regex = v; }},
};

// The positions of the switches in the order their values are read.
constexpr auto kReadOrder = [] {
  std::array<std::size_t, std::size(kSwitches)> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [](std::size_t a, std::size_t b) { return kSwitches[a].ReadOrder < kSwitches[b].ReadOrder; });
  return order;
}();

// Where the descriptions of the general help begin.
constexpr std::size_t kHelpColumn = 33;

const TSwitch* FindSwitch(std::string_view argument) {
  for (const TSwitch& s : kSwitches)
    if (SameTextASCII(argument, s.Short) || SameTextASCII(argument, s.Long)) return &s;
  return nullptr;
}

// The position of the switch whose value is read: the first short form,
// else the first long one; npos when neither stands in the list.
std::size_t ReadPosition(const std::vector<std::string>& args, std::string_view shortForm,
                         std::string_view longForm) {
  for (const std::string_view form : {shortForm, longForm})
    for (std::size_t i = 0; i < args.size(); ++i)
      if (SameTextASCII(args[i], form)) return i;
  return std::string::npos;
}

// A typo must never be ignored: "-n" meant as a test run, "v" with its dash
// forgotten, or the second half of an unquoted path with a blank would
// otherwise rename for real, or on the wrong folder. The value read after a
// switch is no switch and no stray word. Of a switch given twice only one
// value would be read, so the second is refused too.
void RefuseStrayArguments(const std::vector<std::string>& typed) {
  const std::string hint = " (brixc -help lists the options)";
  std::vector<char> isValue(typed.size(), 0);
  std::vector<char> isRead(typed.size(), 0);
  for (const TSwitch& s : kSwitches) {
    if (!s.TakesValue) continue;
    const std::size_t at = ReadPosition(typed, s.Short, s.Long);
    if (at == std::string::npos) continue;
    isRead[at] = 1;
    if (at + 1 < typed.size()) isValue[at + 1] = 1;
  }
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (isValue[i] != 0 || typed[i].empty() || typed[i][0] != '-' || FindSwitch(typed[i]) != nullptr)
      continue;
    throw EInvalidInputParam("Unknown option: " + typed[i] + hint);
  }
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (isValue[i] != 0) continue;
    const TSwitch* s = typed[i].empty() || typed[i][0] != '-' ? nullptr : FindSwitch(typed[i]);
    // A first argument without a dash shows the help before options are read.
    if (s == nullptr && i > 0) throw EInvalidInputParam("Unknown argument: " + typed[i] + hint);
    if (s != nullptr && s->TakesValue && isRead[i] == 0)
      throw EInvalidInputParam("Option given twice: " + typed[i] + " (each option takes one value)");
  }
}

}  // namespace

std::span<const TSwitch> SwitchTable() { return kSwitches; }

std::vector<std::string> NormalizeArguments(const std::vector<std::string>& args) {
  std::vector<std::string> normalized;
  normalized.reserve(args.size());
  for (const std::string& a : args) normalized.push_back(!a.empty() && a[0] == '-' ? LowerCaseASCII(a) : a);
  return normalized;
}

std::string GetOptionValue(const std::vector<std::string>& args, std::string_view shortForm,
                           std::string_view longForm, std::string_view message) {
  const std::size_t found = ReadPosition(args, shortForm, longForm);
  if (found == std::string::npos) return "";
  if (found + 1 >= args.size() || args[found + 1].empty() || args[found + 1][0] == '-')
    throw EInvalidInputParam(std::string(message));
  return args[found + 1];
}

void ParseOptions(const std::vector<std::string>& typed, TConsoleOptions& o) {
  RefuseStrayArguments(typed);
  const std::vector<std::string> args = NormalizeArguments(typed);
  for (const std::size_t position : kReadOrder) {
    const TSwitch& s = kSwitches[position];
    if (s.Store == nullptr) continue;
    if (!s.TakesValue) {
      if (std::find_if(args.begin(), args.end(),
                       [&s](const std::string& a) { return a == s.Short || a == s.Long; }) != args.end())
        s.Store(o, std::string());
      continue;
    }
    const std::string value = GetOptionValue(args, s.Short, s.Long, s.Message);
    if (!value.empty()) s.Store(o, value);
  }
}

TBrixConsole::TBrixConsole(std::vector<std::string> args, std::ostream& out)
    : args_(std::move(args)), out_(out) {}

int TBrixConsole::DoRun() {
  try {
    RunCommandLine();
  } catch (const std::exception& e) {
    // Only the controller's constructor (the settings) can get here.
    ShowException(e);
    exitCode_ = 1;
  }
  if (!KeepStateAfterRun) controller_.reset();
  out_.flush();
  return exitCode_;
}

void TBrixConsole::ShowException(const std::exception& e) {
  const auto* own = dynamic_cast<const Exception*>(&e);
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&e));
  std::string text = std::string("Exception at ") + address + ": " +
                     (own != nullptr ? own->ClassName() : "Exception") + ":\n" + EscapeControlChars(e.what());
  if (text.back() != '.') text += '.';
  if (text.size() > 255) text.resize(255);
  out_ << text << '\n';
}

void TBrixConsole::RunCommandLine() {
  // Created before the command line is read: a settings error is reported
  // by DoRun, whatever the arguments say.
  controller_ = std::make_unique<TConsoleController>(out_);
  TConsoleController& controller = *controller_;
  std::vector<std::string> args = NormalizeArguments(args_);

  if (args.empty() || args[0].empty() || args[0][0] != '-') {
    WriteHelp();
    return;
  }
  if (args[0] == "-help" || args[0] == "-h") {
    if (args.size() >= 2 && args[1] == "order")
      WriteHelpOrder();
    else
      WriteHelp();
    return;
  }

  try {
    ParseOptions(args_, controller.Options);
  } catch (const EInvalidInputParam& e) {
    // The argument as typed may hold control characters: shown as escapes,
    // as every other line is.
    out_ << EscapeControlChars(e.what()) << '\n';
    exitCode_ = 2;
    return;
  } catch (const std::exception& e) {
    out_ << "Error: " << EscapeControlChars(e.what()) << '\n';
    exitCode_ = 1;
    return;
  }
  controller.Run();
  exitCode_ = controller.ExitCode();
}

void TBrixConsole::WriteHelp() {
  out_ << kProgramVersionText << '\n'
       << '\n'
       << "Syntax: brixc [options]" << '\n'
       << '\n'
       << "Example: brixc -e batch.brix -p \"c:\\temp\" " << '\n'
       << '\n';
  for (const TSwitch& s : kSwitches) {
    // Appended piece by piece: GCC 12 at -O3 warns (falsely) of overlapping
    // copies in the chained operator+ form.
    std::string forms(" ");
    forms.append(s.Short).append(", ").append(s.Long);
    if (!s.Placeholder.empty()) forms.append(" ").append(s.Placeholder);
    forms.resize(std::max(kHelpColumn, forms.size() + 1), ' ');
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = std::min(s.Help.find('\n', start), s.Help.size());
      out_ << (start == 0 ? forms : std::string(kHelpColumn, ' ')) << s.Help.substr(start, end - start)
           << '\n';
      if (end == s.Help.size()) break;
      start = end + 1;
    }
  }
  out_ << '\n' << "More information in " << kUserGuide << '\n';
}

void TBrixConsole::WriteHelpOrder() {
  out_ << kProgramVersionText << '\n' << "Sorting columns." << '\n' << '\n';
  std::unique_ptr<TColumnList> columns = TColumnList::CreateDefault(false);
  for (std::size_t i = 0; i < columns->Count(); ++i) {
    const TColumn& column = columns->Item(i);
    if (!column.Orderable) continue;
    out_ << OrderColumnKey(column.Caption) << '\n';
  }
  out_ << "Or use any metadata field" << '\n';
}

int ProgramMain(int argc, char** argv) {
  IgnoreBrokenPipe();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The console lives until the process ends: freeing a large batch item by
  // item would cost as much as a good part of the run.
  auto* app = new TBrixConsole(std::move(args), std::cout);
  app->KeepStateAfterRun = true;
  const int code = app->DoRun();
  std::cout.flush();
  ExitProcess(code);
}

}  // namespace brix
