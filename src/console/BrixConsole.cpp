// Command line, help texts and exit codes of brixc; see BrixConsole.h.
#include "console/BrixConsole.h"

#include <cstdio>
#include <iostream>

#include "common/Column.h"
#include "common/PlatformUtils.h"
#include "common/ProgramVersion.h"
#include "common/StrUtils.h"
#include "tags/TagParser.h"

namespace brix {

namespace {

bool HasSwitch(const std::vector<std::string>& args, const char* shortForm, const char* longForm) {
  for (const std::string& a : args)
    if (a == shortForm || a == longForm) return true;
  return false;
}

std::string FullPathOrEmpty(const std::string& value) {
  return value.empty() ? value : TPlatformUtils::ExpandFileName(value);
}

}  // namespace

std::vector<std::string> NormalizeArguments(const std::vector<std::string>& args) {
  std::vector<std::string> normalized;
  normalized.reserve(args.size());
  for (const std::string& a : args) normalized.push_back(!a.empty() && a[0] == '-' ? LowerCaseASCII(a) : a);
  return normalized;
}

std::string GetOptionValue(const std::vector<std::string>& args, const std::string& shortForm,
                           const std::string& longForm, const std::string& message) {
  std::size_t found = args.size();
  for (const std::string& form : {shortForm, longForm}) {
    for (std::size_t i = 0; i < args.size() && found == args.size(); ++i)
      if (SameTextASCII(args[i], form)) found = i;
    if (found != args.size()) break;
  }
  if (found == args.size()) return "";
  if (found + 1 >= args.size() || args[found + 1].empty() || args[found + 1][0] == '-')
    throw EInvalidInputParam(message);
  return args[found + 1];
}

void ParseOptions(const std::vector<std::string>& args, TConsoleOptions& o) {
  o.Verify = HasSwitch(args, "-v", "-verify");
  o.Subs = HasSwitch(args, "-s", "-subs");

  o.MethodListFile = GetOptionValue(args, "-e", "-execute", "Invalid batch method list file");

  std::string type = LowerCaseASCII(GetOptionValue(args, "-t", "-type", "Invalid item type"));
  if (!type.empty() && type != "files" && type != "folders")
    throw EInvalidInputParam("Invalid item type: " + type);
  o.Folders = type == "folders";

  o.FolderPath = FullPathOrEmpty(GetOptionValue(args, "-p", "-path", "Invalid folder path"));
  o.ItemsFile = GetOptionValue(args, "-i", "-items", "Invalid items file");
  o.LogFile = FullPathOrEmpty(GetOptionValue(args, "-l", "-log", "Invalid log file"));
  o.FilesList = GetOptionValue(args, "-f", "-files", "Invalid list of files");
  o.Mask = LowerCaseASCII(GetOptionValue(args, "-msk", "-mask", "Invalid file mask"));
  o.Regex = GetOptionValue(args, "-r", "-regex", "Invalid regular expression mask");

  std::string mode = LowerCaseASCII(GetOptionValue(args, "-m", "-mode", "Invalid batch mode"));
  if (!mode.empty()) {
    if (mode != "rename" && mode != "copy" && mode != "move")
      throw EInvalidInputParam("Invalid batch mode: " + mode);
    o.BatchMode = BatchModeFromText(mode);
    o.ModeText = mode;
  }

  o.DestinationFolder =
      FullPathOrEmpty(GetOptionValue(args, "-d", "-destination", "Invalid destination folder"));
  o.OrderColumn = GetOptionValue(args, "-o", "-order", "Invalid order column");
  o.OrderDesc = HasSwitch(args, "-od", "-orderdesc");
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
                     (own != nullptr ? own->ClassName() : "Exception") + ":\n" + e.what();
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
    ParseOptions(args, controller.Options);
  } catch (const EInvalidInputParam& e) {
    out_ << e.what() << '\n';
    exitCode_ = 2;
    return;
  } catch (const std::exception& e) {
    out_ << "Error: " << e.what() << '\n';
    exitCode_ = 1;
    return;
  }
  controller.Run();
  exitCode_ = controller.ExitCode();
}

void TBrixConsole::WriteHelp() {
  static const char* const kLines[] = {
      "",
      "Syntax: brixc [options]",
      "",
      "Example: brixc -e batch.brix -p \"c:\\temp\" ",
      "",
      " -h, -help                       Display help.",
      " -v, -verify                     Verify results. Only test the batch.",
      " -e, -execute <methodlist file>  Execute batch method list file.",
      " -t, -type <files|folders>       Perform batch on files or folders.",
      "                                 Default: files.",
      " -p, -path <folder path>         Folder to perform batch on. ",
      "                                 Cannot be used with -i or -f.",
      " -s, -subs                       Also add items from sub folders. Only with -p.",
      " -i, -items <items file>         File containing files or folders to execute",
      "                                 batch on. Cannot be used with -p or -f.",
      " -f, -files <file1;file2...>     List of files (separated by ;) to perform the ",
      "                                 batch on. Cannot be used with -i or -p.",
      " -o, -order <column>             Column to sort items by. Default: filename",
      "                                 For more info type: brixc -help order",
      " -od, -orderdesc                 Order in reverse order",
      " -l, -log <log file>             File to output batch result to.",
      " -m, -mode <rename|copy|move>    Batch mode. Default: rename.",
      " -d, -destination <dest folder>  Destination folder when using -m copy or ",
      "                                 -m move.",
      " -msk, -mask <mask1;mask2...>    Only perform batch on files matching this mask",
      "                                 Only with -p.",
      " -r, -regex                      Only perform batch on files matching this",
      "                                 regular expression. Only with -p.",
      "",
  };
  out_ << kProgramVersionText << '\n';
  for (const char* line : kLines) out_ << line << '\n';
  out_ << "More information in docs/guide.md" << '\n';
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
  TPlatformUtils::IgnoreBrokenPipe();
  InstallTagLanguage();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The console lives until the process ends: freeing a large batch item by
  // item would cost as much as a good part of the run.
  auto* app = new TBrixConsole(std::move(args), std::cout);
  app->KeepStateAfterRun = true;
  const int code = app->DoRun();
  std::cout.flush();
  TPlatformUtils::ExitProcess(code);
}

}  // namespace brix
