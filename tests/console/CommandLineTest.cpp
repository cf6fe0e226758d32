// Black-box tests of the command line: help texts, input checks, exit codes,
// the log file and start-up with good and bad settings files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/CliHarness.h"

namespace brix::testing {
namespace {

const char* const kGeneralHelp =
    "Brixley 4.08\n"
    "\n"
    "Syntax: brixc [options]\n"
    "\n"
    "Example: brixc -e batch.brix -p \"c:\\temp\" \n"
    "\n"
    " -h, -help                       Display help.\n"
    " -v, -verify                     Verify results. Only test the batch.\n"
    " -e, -execute <methodlist file>  Execute batch method list file.\n"
    " -t, -type <files|folders>       Perform batch on files or folders.\n"
    "                                 Default: files.\n"
    " -p, -path <folder path>         Folder to perform batch on. \n"
    "                                 Cannot be used with -i or -f.\n"
    " -s, -subs                       Also add items from sub folders. Only with -p.\n"
    " -i, -items <items file>         File containing files or folders to execute\n"
    "                                 batch on. Cannot be used with -p or -f.\n"
    " -f, -files <file1;file2...>     List of files (separated by ;) to perform the \n"
    "                                 batch on. Cannot be used with -i or -p.\n"
    " -o, -order <column>             Column to sort items by. Default: filename\n"
    "                                 For more info type: brixc -help order\n"
    " -od, -orderdesc                 Order in reverse order\n"
    " -l, -log <log file>             File to output batch result to.\n"
    " -m, -mode <rename|copy|move>    Batch mode. Default: rename.\n"
    " -d, -destination <dest folder>  Destination folder when using -m copy or \n"
    "                                 -m move.\n"
    " -msk, -mask <mask1;mask2...>    Only perform batch on files matching this mask\n"
    "                                 Only with -p.\n"
    " -r, -regex                      Only perform batch on files matching this\n"
    "                                 regular expression. Only with -p.\n"
    "\n"
    "More information in docs/guide.md\n";

const char* const kOrderHelp =
    "Brixley 4.08\n"
    "Sorting columns.\n"
    "\n"
    "filename\n"
    "path\n"
    "extension\n"
    "createddate\n"
    "modifieddate\n"
    "index\n"
    "size\n"
    "Or use any metadata field\n";

// The program's own help: 31 whole lines, continuation lines indented by 33
// blanks to sit under the descriptions.
TEST(CommandLine, GeneralHelpHasThirtyOneLines) {
  TempTree tree;
  CliResult r = RunBrixc(tree, {"-h"});
  ASSERT_EQ(r.ExitCode, 0);
  EXPECT_EQ(std::count(r.Output.begin(), r.Output.end(), '\n'), 31) << r.Output;
  EXPECT_TRUE(r.Output.ends_with("\n"));
  EXPECT_EQ(r.Output.find('\r'), std::string::npos);
  const std::vector<std::string> lines = Lines(r.Output);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines.front(), "Brixley 4.08");
  int continuations = 0;
  for (const std::string& line : lines) {
    if (!line.starts_with("  ")) continue;
    ++continuations;
    EXPECT_EQ(line.find_first_not_of(' '), 33u) << line;
  }
  EXPECT_EQ(continuations, 8);
}

// The README shows the help as brixc prints it: the first block under
// "## Command line".
TEST(CommandLine, TheReadmeShowsTheHelpAsPrinted) {
  std::ifstream in(std::string(BRIXC_SOURCE_DIR) + "/README.md", std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t section = readme.find("\n## Command line\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t open = readme.find("\n```\n", section);
  ASSERT_NE(open, std::string::npos);
  const std::size_t close = readme.find("\n```\n", open + 5);
  ASSERT_NE(close, std::string::npos);
  TempTree tree;
  CliResult r = RunBrixc(tree, {"-h"});
  EXPECT_EQ(readme.substr(open + 5, close + 1 - (open + 5)), r.Output);
  EXPECT_EQ(r.Output, kGeneralHelp);
}

TEST(CommandLine, HelpTexts) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  const Case cases[] = {
      {{}, kGeneralHelp},
      {{"-h"}, kGeneralHelp},
      {{"-HELP"}, kGeneralHelp},
      {{"-help", "order"}, kOrderHelp},
      {{"-H", "order", "-e", "x.brix"}, kOrderHelp},
      {{"-h", "ORDER"}, kGeneralHelp},  // values keep their case: no match
      {{"help"}, kGeneralHelp},         // not an option: the first argument must start with "-"
      {{"batch.brix", "-e", "x.brix", "-p", "."}, kGeneralHelp},
      {{"/h", "order"}, kGeneralHelp},  // "/" starts a path, never an option
      {{"-v", "-h"}, nullptr},          // "-h" anywhere but first is ignored
  };
  for (const Case& c : cases) {
    TempTree tree;
    CliResult r = RunBrixc(tree, c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    if (c.expected != nullptr) {
      EXPECT_EQ(r.Output, c.expected) << shown;
      EXPECT_EQ(r.ExitCode, 0) << shown;
    } else {
      EXPECT_EQ(r.Output, "No method list file\n") << shown;
      EXPECT_EQ(r.ExitCode, 2) << shown;
    }
  }
}

TEST(CommandLine, InputErrorsGiveTheirMessageAndExitCode) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
    int exitCode;
  };
  // "m.brix" exists, "photos" is a folder, "items.txt" a file.
  const Case cases[] = {
      {{"-x"}, "Unknown option: -x (brixc -help lists the options)", 2},
      {{"-e"}, "Invalid batch method list file", 2},
      {{"-e", "-v"}, "Invalid batch method list file", 2},
      {{"-e", ""}, "Invalid batch method list file", 2},
      {{"-t", "dirs"}, "Invalid item type: dirs", 2},
      {{"-t", "BadWord", "-e", "m.brix"}, "Invalid item type: badword", 2},
      {{"-t"}, "Invalid item type", 2},
      {{"-p"}, "Invalid folder path", 2},
      {{"-i", "-p", "x"}, "Invalid items file", 2},
      {{"-l"}, "Invalid log file", 2},
      {{"-f"}, "Invalid list of files", 2},
      {{"-msk"}, "Invalid file mask", 2},
      {{"-r"}, "Invalid regular expression mask", 2},
      {{"-m", "Delete"}, "Invalid batch mode: delete", 2},
      {{"-m"}, "Invalid batch mode", 2},
      {{"-d"}, "Invalid destination folder", 2},
      {{"-o"}, "Invalid order column", 2},
      {{"-e", "missing.brix"}, "Method list file not found: missing.brix", 2},
      {{"-e", "photos", "-p", "photos"}, "Method list file not found: photos", 2},
      {{"-e", "m.brix"}, "No items file, folder path, or files list supplied", 2},
      {{"-e", "m.brix", "-i", "nope.txt"}, "Items file not found: nope.txt", 2},
      {{"-e", "m.brix", "-i", "photos"}, "Items file not found: photos", 2},
      {{"-e", "m.brix", "-p", "items.txt"}, "Folder path not found: @/items.txt", 2},
      {{"-e", "m.brix", "-p", "photos", "-m", "copy"},
       "Destination folder needed when using the copy or move batch mode",
       2},
      {{"-E", "m.brix", "-P", "photos", "-M", "MOVE"},
       "Destination folder needed when using the copy or move batch mode",
       2},
      // Both forms of one switch: only one of the values would be read.
      {{"-execute", "m.brix", "-e", "other.brix"},
       "Option given twice: -execute (each option takes one value)",
       2},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.WriteFile("m.brix", "{}");
    tree.WriteFile("items.txt", "a\n");
    tree.MakeDir("photos");
    CliResult r = RunBrixc(tree, c.args);
    std::string expected = c.expected;
    if (size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, tree.Root());
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(r.Output, expected + "\n") << shown;
    EXPECT_EQ(r.ExitCode, c.exitCode) << shown;
  }
}

// A switch that names no option ends the run before anything is read or
// changed: "-n" or "--verify" meant as a test run must never rename for
// real. Switches still ignore case, and values keep theirs.
TEST(CommandLine, UnknownSwitchesEndTheRunBeforeAnyChange) {
  struct Case {
    std::vector<std::string> extra;  // after -e m.brix -p photos
    std::string expected;            // "" for a test run that renames nothing
    int exitCode;
  };
  const std::string hint = " (brixc -help lists the options)";
  const Case cases[] = {
      {{"-n"}, "Unknown option: -n" + hint, 2},
      {{"--verify"}, "Unknown option: --verify" + hint, 2},
      {{"-verfy"}, "Unknown option: -verfy" + hint, 2},
      {{"-Verfy"}, "Unknown option: -Verfy" + hint, 2},  // shown as typed
      {{"--help"}, "Unknown option: --help" + hint, 2},
      {{"-"}, "Unknown option: -" + hint, 2},
      {{"-V"}, "", 0},
      {{"-VERIFY"}, "", 0},
      // A value that begins with "-" is refused as before.
      {{"-d", "-backup", "-v"}, "Invalid destination folder", 2},
      {{"-o", "-n"}, "Invalid order column", 2},
      // A switch given twice: only the first is read, so what follows the
      // second is no value, and the second is refused.
      {{"-e", "-n"}, "Unknown option: -n" + hint, 2},
      {{"-execute", "-n"}, "Unknown option: -n" + hint, 2},
      {{"-e", "other.brix", "-v"}, "Option given twice: -e (each option takes one value)", 2},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.extra) shown += a + " ";
    SCOPED_TRACE(shown);
    TempTree tree;
    tree.WriteFile("m.brix", NewNameList("<name>-new"));
    tree.WriteFile("photos/a.jpg", "a");
    tree.WriteFile("photos/b.jpg", "b");
    std::vector<std::string> args = {"-e", "m.brix", "-p", "photos"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CliResult r = RunBrixc(tree, args);
    if (c.expected.empty())
      EXPECT_TRUE(HasLine(r, "Running batch in test mode")) << r.Output;
    else
      EXPECT_EQ(r.Output, c.expected + "\n");
    EXPECT_EQ(r.ExitCode, c.exitCode);
    EXPECT_EQ(FilesIn(r, "photos/"), (std::vector<std::string>{"photos/a.jpg", "photos/b.jpg"}));
  }
  // The first argument decides about the help, as before.
  TempTree tree;
  CliResult r = RunBrixc(tree, {"--help"});
  EXPECT_EQ(r.Output, "Unknown option: --help" + hint + "\n");
  EXPECT_EQ(r.ExitCode, 2);
  // A folder path that begins with "-" is still refused as a value.
  tree.WriteFile("m.brix", "{}");
  tree.WriteFile("-photos/a.jpg", "a");
  r = RunBrixc(tree, {"-e", "m.brix", "-p", "-photos"});
  EXPECT_EQ(r.Output, "Invalid folder path\n");
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_TRUE(tree.Exists("-photos/a.jpg"));
}

// After the first argument, a word that is neither a switch nor the value
// read after one ends the run as an unknown switch does: "v" with its dash
// forgotten would otherwise rename for real, and an unquoted blank in a
// path would run the batch on the wrong folder.
TEST(CommandLine, StrayWordsEndTheRunBeforeAnyChange) {
  const std::string hint = " (brixc -help lists the options)";
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // "" for a test run of the folder "my photos"
    int exitCode;
  };
  const Case cases[] = {
      {{"-e", "m.brix", "-p", "photos", "v"}, "Unknown argument: v" + hint, 2},
      {{"-e", "m.brix", "-p", "photos", "verify"}, "Unknown argument: verify" + hint, 2},
      {{"-e", "m.brix", "-p", "photos", "/v"}, "Unknown argument: /v" + hint, 2},
      {{"-v", "-e", "m.brix", "-p", "my", "photos"}, "Unknown argument: photos" + hint, 2},
      {{"-e", "m.brix", "-p", "photos", "my"}, "Unknown argument: my" + hint, 2},
      {{"-e", "m.brix", "-s", "x", "-p", "photos"}, "Unknown argument: x" + hint, 2},
      {{"-e", "m.brix", "-p", "photos", ""}, "Unknown argument: " + hint, 2},
      // A word as typed reaches the terminal with its control characters
      // shown as escapes.
      {{"-e", "m.brix", "-p", "photos", "a\x1b[31mb"}, "Unknown argument: a\\x1b[31mb" + hint, 2},
      {{"-e", "m.brix", "-p", "photos", "-\x07"}, "Unknown option: -\\x07" + hint, 2},
      // The second folder would not be the one read.
      {{"-e", "m.brix", "-p", "photos", "-p", "my"},
       "Option given twice: -p (each option takes one value)",
       2},
      {{"-path", "my", "-e", "m.brix", "-P", "photos"},
       "Option given twice: -path (each option takes one value)",
       2},
      // A flag given twice asks for the same thing twice; "-h" after the
      // first argument is ignored, as before.
      {{"-v", "-V", "-e", "m.brix", "-p", "my photos"}, "", 0},
      {{"-v", "-e", "m.brix", "-p", "my photos", "-h"}, "", 0},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    TempTree tree;
    tree.WriteFile("m.brix", NewNameList("<name>-new"));
    tree.WriteFile("photos/a.jpg", "a");
    tree.WriteFile("my/b.jpg", "b");
    tree.WriteFile("my photos/c.jpg", "c");
    CliResult r = RunBrixc(tree, c.args);
    if (c.expected.empty())
      EXPECT_EQ(ResultLines(r),
                (std::vector<std::string>{"Result: , \"" + tree.Path("my photos/c.jpg") + "\" -> \"" +
                                          tree.Path("my photos/c-new.jpg") + "\""}))
          << r.Output;
    else
      EXPECT_EQ(r.Output, c.expected + "\n");
    EXPECT_EQ(r.ExitCode, c.exitCode);
    EXPECT_EQ(FilesIn(r, ""),
              (std::vector<std::string>{"m.brix", "my photos/c.jpg", "my/b.jpg", "photos/a.jpg"}));
  }
}

TEST(CommandLine, AbsolutePathsAreValues) {
  TempTree tree;
  tree.WriteFile("m.brix", "{}");
  tree.MakeDir("photos");
  CliResult r = RunBrixc(tree, {"-e", tree.Path("m.brix"), "-p", tree.Path("photos"), "-v"});
  EXPECT_EQ(Lines(r.Output).at(1), "Running batch in test mode") << r.Output;
  EXPECT_EQ(r.ExitCode, 0);
}

TEST(CommandLine, LogFileGetsTheLinesWithCrLf) {
  TempTree tree;
  CliResult r = RunBrixc(tree, {"-l", "run.log"});
  EXPECT_EQ(r.Output, "No method list file\n");
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(tree.ReadFile("run.log"), "No method list file\r\n");

  tree.WriteFile("m.brix", "{}");
  r = RunBrixc(tree, {"-e", "m.brix", "-log", "run.log"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(tree.ReadFile("run.log"),
            "No method list file\r\nNo items file, folder path, or files list supplied\r\n");
}

TEST(CommandLine, LogFileThatCannotBeOpenedEndsTheRun) {
  TempTree tree;
  tree.MakeDir("adir");
  struct Case {
    std::string log;
    std::string reason;
  };
  const Case cases[] = {
      {"missing/run.log", "No such file or directory"},
      {"adir", "Is a directory"},
  };
  for (const Case& c : cases) {
    CliResult r = RunBrixc(tree, {"-l", c.log});
    EXPECT_EQ(r.Output, "Error: Unable to open file \"" + tree.Path(c.log) + "\": " + c.reason + "\n");
    EXPECT_EQ(r.ExitCode, 1);
  }
  EXPECT_FALSE(tree.Exists("missing"));
}

TEST(CommandLine, StartUpCreatesTheDataFolders) {
  TempTree tree;
  CliResult r = RunBrixc(tree, {"-h"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(tree.Exists("home/.config/Tambolo/Brixley 4/Data/UndoLists"));
}

TEST(CommandLine, PortableDataFolderNextToTheProgram) {
  TempTree tree;
  tree.WriteFile("app/globalsettings", "[GlobalSettings]\nLocation=1\n");
  CliOptions options;
  options.ExecutableDir = "app";
  CliResult r = RunBrixc(tree, {"-h"}, options);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(tree.Exists("app/BrixData/UndoLists"));
  EXPECT_FALSE(tree.Exists("home/.config/Tambolo"));
}

TEST(CommandLine, BadSettingsAreReportedBeforeAnythingElse) {
  struct Case {
    std::string config;
    std::string className;
  };
  const Case cases[] = {
      {"{ not json", "EJSONError"},
      {"[1, 2]", "EInvalidCast"},
      {"{\"columns.files\": \"text\"}", "EInvalidCast"},
      {"{\"columns.files\": [{\"type\": 16}]}", "Exception"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"-e", "m.brix"}}) {
      TempTree tree;
      tree.WriteFile("home/.config/Tambolo/Brixley 4/Data/config.json", c.config);
      CliResult r = RunBrixc(tree, args);
      std::vector<std::string> lines = Lines(r.Output);
      ASSERT_EQ(lines.size(), 2u) << c.config << "\n" << r.Output;
      EXPECT_EQ(lines[0].rfind("Exception at ", 0), 0u) << lines[0];
      EXPECT_TRUE(lines[0].ends_with(": " + c.className + ":")) << lines[0];
      EXPECT_EQ(lines[1].back(), '.');
      EXPECT_EQ(r.ExitCode, 1) << c.config;
    }
  }
}

// A settings file that is not JSON is named, with where and what is wrong.
TEST(CommandLine, SettingsFileSyntaxErrorsSayWhereAndWhat) {
  struct Case {
    std::string config, message;
  };
  const Case cases[] = {
      {"{\n  \"rename.replacechar\": \"\\_\"\n}",
       "line 2, column 26: a backslash starts an escape that JSON does not know (JSON writes a backslash as "
       "\"\\\\\", a line break as \"\\n\")."},
      {"{\"rename.pairrename\": false,}",
       "line 1, column 29: a comma after the last member or element (JSON allows none before \"}\" or "
       "\"]\")."},
      {"{\"rename.replacechar\": \"\xE9\"}",
       "line 1, column 25: a byte that is not UTF-8 (the file must be saved as UTF-8)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    TempTree tree;
    tree.WriteFile("home/.config/Tambolo/Brixley 4/Data/config.json", c.config);
    CliResult r = RunBrixc(tree, {"-h"});
    const std::vector<std::string> lines = Lines(r.Output);
    ASSERT_EQ(lines.size(), 2u) << r.Output;
    EXPECT_TRUE(lines[0].ends_with(": EJSONError:")) << lines[0];
    EXPECT_EQ(lines[1], "Settings file " + DefaultDataFolder(tree) + "config.json: " + c.message);
    EXPECT_EQ(r.ExitCode, 1);
  }
}

TEST(CommandLine, ColumnTypeErrorNamesTheValue) {
  TempTree tree;
  tree.WriteFile("home/.config/Tambolo/Brixley 4/Data/config.json", "{\"columns.files\": [{\"type\": 16}]}");
  CliResult r = RunBrixc(tree, {"-h"});
  EXPECT_EQ(Lines(r.Output).at(1), "Invalid column type: 16.");
}

TEST(CommandLine, EmptySettingsFileCountsAsMissing) {
  TempTree tree;
  tree.WriteFile("home/.config/Tambolo/Brixley 4/Data/config.json", "  \n");
  CliResult r = RunBrixc(tree, {"-h"});
  EXPECT_EQ(r.Output, kGeneralHelp);
  EXPECT_EQ(r.ExitCode, 0);
}

TEST(CommandLine, NoUsableHomeFolderIsAClearStartUpError) {
  // Unset, empty or relative: a relative one would put the data folder
  // under the folder the program runs in.
  const std::vector<std::string> environments[] = {{}, {"HOME="}, {"HOME=relhome"}, {"HOME=./relhome"}};
  for (const std::vector<std::string>& environment : environments) {
    SCOPED_TRACE(environment.empty() ? "(unset)" : environment[0]);
    TempTree tree;
    CliOptions options;
    options.NoHome = true;
    options.Environment = environment;
    CliResult r = RunBrixc(tree, {"-h"}, options);
    EXPECT_EQ(r.Output.rfind("Exception at ", 0), 0u) << r.Output;
    EXPECT_NE(
        r.Output.find("Cannot find the user's configuration folder: HOME is not set to an absolute path"),
        std::string::npos)
        << r.Output;
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Files.empty()) << r.Files[0];
  }
}

}  // namespace
}  // namespace brix::testing
