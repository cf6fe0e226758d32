// The user's guide, docs/guide.md, run as it is printed, so that it cannot
// drift from the program. A word in the info string of a fenced block says
// what the block is:
// - "brixc-example": a shell session in the guide's demo folder. "cat > file
//   <<'EOF'" writes a method list, "brixc ..." runs the program and the lines
//   after it are what it printed, and "echo $?" shows its exit code;
// - "brixc-method": one method, a JSON object or an INI line; a JSON block
//   followed by an INI block shows one method in both forms;
// - "brixc-list": a whole method list; "brixc-config": a config.json;
// - "brixc-undo": the undo script; "brixc-undo-list": the undo list that the
//   tour's first job leaves.
// The demo folder is built here from the metadata fixtures; the guide calls
// it /home/me/demo, which stands for the test's folder in arguments and
// output alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/ProgramVersion.h"
#include "methods/BatchMethodFilePersist.h"
#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDemoFolder = "/home/me/demo";

struct GuideBlock {
  int Line = 0;      // of the opening fence, counted from 1
  std::string Info;  // the info string after the fence
  std::vector<std::string> Lines;
};

// Test names show where the block stands.
void PrintTo(const GuideBlock& block, std::ostream* out) { *out << "docs/guide.md:" << block.Line; }

std::string GuideText() {
  std::ifstream in(std::string(BRIXC_SOURCE_DIR) + "/docs/guide.md", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasWord(const std::string& text, const std::string& word) {
  std::istringstream words(text);
  std::string w;
  while (words >> w)
    if (w == word) return true;
  return false;
}

// The fenced blocks whose info string holds the word.
std::vector<GuideBlock> GuideBlocks(const std::string& word) {
  std::vector<GuideBlock> blocks;
  const std::vector<std::string> lines = Lines(GuideText());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("```") || !HasWord(lines[i].substr(3), word)) continue;
    GuideBlock block;
    block.Line = static_cast<int>(i) + 1;
    block.Info = lines[i].substr(3);
    for (++i; i < lines.size() && !lines[i].starts_with("```"); ++i) block.Lines.push_back(lines[i]);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The bytes with the one occurrence of from replaced by to (of the same
// length, so no offset inside the file moves).
std::string Patched(const std::string& bytes, const std::string& from, const std::string& to) {
  const std::size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(bytes.find(from, at + 1), std::string::npos) << from;
  EXPECT_EQ(from.size(), to.size());
  std::string patched = bytes;
  if (at != std::string::npos) patched.replace(at, from.size(), to);
  return patched;
}

// The demo folder of the guide.
void BuildDemoFolder(const TempTree& tree) {
  const std::string photo = ReadMetadataFixture("jpeg_exif_mm.jpg");  // taken 2021-07-04 13:45:10
  const std::string song = ReadMetadataFixture("a.mp3");              // Band, Song, track 3/12
  tree.WriteFile("demo/photos/IMG_0001.jpg", photo);
  tree.WriteFile("demo/photos/IMG_0002.jpg", Patched(ReadMetadataFixture("bench_date.jpg"),
                                                     "2000:01:01 00:00:00", "2023:12:24 18:30:05"));
  tree.WriteFile("demo/music/track03.mp3", song);
  tree.WriteFile("demo/music/track04.mp3", Patched(Patched(song, "Song", "Rain"), "3/12", "4/12"));
  tree.WriteFile("demo/raw/DSC_0417.jpg", photo);
  tree.WriteFile("demo/raw/DSC_0417.orf", ReadMetadataFixture("t.orf"));  // taken 2021-07-04 13:45:10
  tree.WriteFile("demo/raw/DSC_0417.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>\n");
  tree.WriteFile("demo/scans/invoice 20240315.pdf", "%PDF-1.4\n");
  tree.WriteFile("demo/scans/letter 20231102 bank.pdf", "%PDF-1.4\n");
  tree.WriteFile("demo/scans/notes.txt", "notes\n");
}

// A command line split as the shell splits it: blanks separate words,
// quotes group (double quotes take \" and \\ as escapes), quotes go.
std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const std::size_t end = line.find('\'', i + 1);
      word += line.substr(i + 1, end - i - 1);
      i = end == std::string::npos ? line.size() : end;
      inWord = true;
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        word += line[i];
      }
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// The lines of a run between its header and its footer (the frame).
bool IsFrameLine(const std::string& line) {
  static const char* const kFrame[] = {"Running batch", "Items: ",          "Methods: ", "Batch mode: ",
                                       "Batch ended",   "Test batch ended", "OK: ",      "Failed: "};
  if (line.empty() || line.starts_with(kProgramVersionText)) return true;
  return std::any_of(std::begin(kFrame), std::end(kFrame),
                     [&line](const char* frame) { return line.starts_with(frame); });
}

void DropTrailingEmptyLines(std::vector<std::string>& lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// What the guide shows after a command against what the program printed:
// the whole output when the guide shows the header (whose date is not
// compared), else the lines between header and footer.
void ExpectShown(std::vector<std::string> shown, const CliResult& r, const std::string& demo) {
  std::vector<std::string> printed = Lines(ReplaceAll(r.Output, demo, kDemoFolder));
  DropTrailingEmptyLines(printed);
  DropTrailingEmptyLines(shown);
  const std::string header = std::string(kProgramVersionText) + " - ";
  if (!shown.empty() && shown[0].starts_with(header)) {
    ASSERT_FALSE(printed.empty());
    EXPECT_TRUE(printed[0].starts_with(header)) << printed[0];
    shown[0] = printed[0] = header;
  } else {
    std::erase_if(printed, IsFrameLine);
    std::erase_if(shown, [](const std::string& line) { return line.empty(); });
  }
  EXPECT_EQ(Joined(shown), Joined(printed)) << "printed:\n" << r.Output;
}

void RunExample(const GuideBlock& block) {
  TempTree tree;
  BuildDemoFolder(tree);
  const std::string demo = tree.Path("demo");
  CliOptions options;
  options.WorkDir = "demo";
  std::optional<CliResult> last;
  bool ran = false;
  const std::vector<std::string>& lines = block.Lines;
  for (std::size_t i = 0; i < lines.size();) {
    ASSERT_TRUE(lines[i].starts_with("$ ")) << "a command must come first: " << lines[i];
    const std::string command = lines[i++].substr(2);
    if (command.starts_with("cat > ")) {
      const std::vector<std::string> words = ShellWords(command);
      ASSERT_EQ(words.size(), 4u) << command;
      ASSERT_TRUE(command.ends_with(" <<'EOF'")) << "only quoted here-documents (<<'EOF'): " << command;
      std::string content;
      for (; i < lines.size() && lines[i] != "EOF"; ++i) content += lines[i] + "\n";
      ASSERT_LT(i, lines.size()) << "no EOF after " << command;
      ++i;
      tree.WriteFile("demo/" + words[2], content);
      continue;
    }
    std::vector<std::string> shown;
    while (i < lines.size() && !lines[i].starts_with("$ ")) shown.push_back(lines[i++]);
    if (command == "echo $?") {
      ASSERT_TRUE(last.has_value()) << "echo $? before any brixc";
      EXPECT_EQ(shown, std::vector<std::string>{std::to_string(last->ExitCode)}) << last->Output;
    } else if (command.starts_with("brixc ")) {
      std::vector<std::string> args = ShellWords(command.substr(6));
      for (std::string& arg : args) arg = ReplaceAll(arg, kDemoFolder, demo);
      last = RunBrixc(tree, args, options);
      ran = true;
      SCOPED_TRACE(command);
      ExpectShown(shown, *last, demo);
    } else {
      FAIL() << "not a command the examples may use: " << command;
    }
  }
  EXPECT_TRUE(ran) << "the example runs no brixc";
}

class GuideExample : public ::testing::TestWithParam<GuideBlock> {};

TEST_P(GuideExample, PrintsWhatTheGuideShows) {
  SCOPED_TRACE("docs/guide.md, the example at line " + std::to_string(GetParam().Line));
  RunExample(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideExample, ::testing::ValuesIn(GuideBlocks("brixc-example")),
                         [](const ::testing::TestParamInfo<GuideBlock>& block) {
                           return "Line" + std::to_string(block.param.Line);
                         });

// The tour alone has five jobs; fewer blocks means the marker was lost.
TEST(GuideExamples, TheGuideHasItsExamples) { EXPECT_GE(GuideBlocks("brixc-example").size(), 5u); }

// ---- Methods, method lists and settings -----------------------------------

// A test run of the method list over every file of the demo folder.
CliResult RunOverDemo(const TempTree& tree, const std::string& list) {
  tree.WriteFile("m.brix", list);
  CliOptions options;
  options.WorkDir = "demo";
  return RunBrixc(tree, {"-v", "-e", "../m.brix", "-p", ".", "-s"}, options);
}

// The run read its method list and reported every item.
void ExpectRanOverDemo(const CliResult& r, std::size_t items = 10) {
  EXPECT_TRUE(r.ExitCode == 0 || r.ExitCode == 3) << r.Output;
  EXPECT_EQ(r.Output.find("Error"), std::string::npos) << r.Output;
  EXPECT_EQ(ResultLines(r).size(), items) << r.Output;
}

// Some item of the run gets a new path.
bool ChangesAName(const CliResult& r) {
  for (const std::string& line : ResultLines(r)) {
    const std::size_t arrow = line.find("\" -> \"");
    const std::size_t old = line.find(", \"");
    if (arrow == std::string::npos || old == std::string::npos) continue;
    if (line.substr(old + 2, arrow + 1 - old - 2) != line.substr(arrow + 4)) return true;
  }
  return false;
}

std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

// A method as the reference shows it: a JSON block, and the INI block of
// the same method when one follows.
struct MethodExample {
  GuideBlock Json;
  std::optional<GuideBlock> Ini;
};

void PrintTo(const MethodExample& example, std::ostream* out) { PrintTo(example.Json, out); }

std::vector<MethodExample> MethodExamples() {
  std::vector<MethodExample> examples;
  for (const GuideBlock& block : GuideBlocks("brixc-method")) {
    if (HasWord(block.Info, "json"))
      examples.push_back({block, std::nullopt});
    else if (!examples.empty() && !examples.back().Ini)
      examples.back().Ini = block;
  }
  return examples;
}

// The output of a test run of one method over the demo folder and a few
// names that the reference's own examples speak of, with the folder called
// as the guide calls it.
std::string RunMethod(const std::string& list) {
  TempTree tree;
  BuildDemoFolder(tree);
  for (const char* name : {"--report_.pdf", "Artist - Title.mp3", "banana.txt", "a_b_c.txt", "track 09.txt"})
    tree.WriteFile(std::string("demo/more/") + name);
  const CliResult r = RunOverDemo(tree, list);
  ExpectRanOverDemo(r, 15);
  // Every method but the one that sets dates shows in some name.
  EXPECT_TRUE(ChangesAName(r) || r.Output.find("Methods: 1 - timestamp") != std::string::npos) << r.Output;
  return WithoutFirstLine(ReplaceAll(r.Output, tree.Path("demo"), kDemoFolder));
}

class GuideMethod : public ::testing::TestWithParam<MethodExample> {};

// The method loads, and its two forms give the same results.
TEST_P(GuideMethod, ReadsTheSameInBothForms) {
  const MethodExample& example = GetParam();
  SCOPED_TRACE("docs/guide.md, the method at line " + std::to_string(example.Json.Line));
  const std::string json = RunMethod("{\"methods\": [" + Joined(example.Json.Lines) + "]}");
  if (example.Ini) {
    EXPECT_EQ(RunMethod("[methods]\n" + Joined(example.Ini->Lines)), json);
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideMethod, ::testing::ValuesIn(MethodExamples()),
                         [](const ::testing::TestParamInfo<MethodExample>& example) {
                           return "Line" + std::to_string(example.param.Json.Line);
                         });

// Each of the fourteen methods is shown in both forms, and every INI form
// follows the JSON form of its method.
TEST(GuideMethods, EveryMethodIsShownInBothForms) {
  std::vector<std::string> shown;
  std::size_t ini = 0;
  for (const GuideBlock& block : GuideBlocks("brixc-method")) ini += HasWord(block.Info, "ini") ? 1 : 0;
  for (const MethodExample& example : MethodExamples()) {
    const std::string text = Joined(example.Json.Lines);
    const std::string key = "\"methodname\": \"";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t from = at + key.size();
    if (example.Ini) shown.push_back(text.substr(from, text.find('"', from) - from));
  }
  EXPECT_EQ(shown.size(), ini);
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> methods = TBatchMethodPersist::AvailableMethodIds();
  std::sort(methods.begin(), methods.end());
  EXPECT_EQ(shown, methods);
}

TEST(GuideMethods, WholeMethodListsLoad) {
  const std::vector<GuideBlock> blocks = GuideBlocks("brixc-list");
  EXPECT_EQ(blocks.size(), 2u);
  for (const GuideBlock& block : blocks) {
    SCOPED_TRACE("docs/guide.md, the method list at line " + std::to_string(block.Line));
    TempTree tree;
    BuildDemoFolder(tree);
    ExpectRanOverDemo(RunOverDemo(tree, Joined(block.Lines)));
  }
}

TEST(GuideSettings, TheSettingsFileIsRead) {
  const std::vector<GuideBlock> blocks = GuideBlocks("brixc-config");
  ASSERT_EQ(blocks.size(), 1u);
  TempTree tree;
  BuildDemoFolder(tree);
  fs::create_directories(DefaultDataFolder(tree));
  TempTree::WriteAt(DefaultDataFolder(tree) + "config.json", Joined(blocks[0].Lines));
  const CliResult r = RunOverDemo(tree, NewNameList("<ext>"));
  ExpectRanOverDemo(r);
  // Read: with pair renaming off the sidecar is named on its own.
  const std::string raw = tree.Path("demo/raw/");
  EXPECT_TRUE(HasLine(r, "Result: , \"" + raw + "DSC_0417.xmp\" -> \"" + raw + "xmp.xmp\"")) << r.Output;
}

// ---- Undo -----------------------------------------------------------------

// The path of the one undo list in the tree's data folder ("" when there is
// not exactly one).
std::string TheUndoList(const TempTree& tree) {
  std::vector<std::string> lists;
  for (const auto& entry : fs::directory_iterator(DefaultDataFolder(tree) + "UndoLists"))
    lists.push_back(entry.path().string());
  EXPECT_EQ(lists.size(), 1u);
  return lists.size() == 1 ? lists[0] : std::string();
}

// The undo list shown is the one the tour's first job leaves, but for the
// time it was written.
TEST(GuideUndoList, IsTheListOfTheFirstJob) {
  const std::vector<GuideBlock> blocks = GuideBlocks("brixc-undo-list");
  ASSERT_EQ(blocks.size(), 1u);
  TempTree tree;
  BuildDemoFolder(tree);
  tree.WriteFile("demo/by-date.brix", R"({
  "batchmode": "move",
  "outputfolder": "<img dateoriginal:yyyy>/<img dateoriginal:mm>",
  "methods": [
    { "methodname": "newname", "mask": "<img dateoriginal:yyyy-mm-dd_hhnnss>" }
  ]
})");
  CliOptions options;
  options.WorkDir = "demo";
  const CliResult r = RunBrixc(tree, {"-e", "by-date.brix", "-p", "photos"}, options);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  std::ifstream in(TheUndoList(tree), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const auto dateless = [](std::vector<std::string> lines) {
    for (std::string& line : lines) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("  \"datetime\" : ")) line = "  \"datetime\" : ...,";
    }
    return Joined(lines);
  };
  EXPECT_EQ(dateless(Lines(ReplaceAll(text.str(), tree.Path("demo"), kDemoFolder))),
            dateless(blocks[0].Lines));
}

std::string Python() {
  for (const char* path : {"/usr/bin/python3", "/usr/local/bin/python3", "/bin/python3"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// Runs a program to its end; its exit code, or -1.
int RunProgram(const std::vector<std::string>& args, std::string& errors) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(errPipe[1]);
  char buffer[4096];
  for (ssize_t n; rc == 0 && (n = read(errPipe[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) errors.append(buffer, static_cast<std::size_t>(n));
  close(errPipe[0]);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> FilesBelow(const TempTree& tree, const std::string& folder) {
  std::vector<std::string> files;
  for (const std::string& entry : tree.List())
    if (entry.starts_with(folder + "/") && !entry.ends_with("/")) files.push_back(entry);
  return files;
}

struct UndoCase {
  const char* Name;
  const char* List;
  std::vector<std::string> Args;
  const char* Changed;  // a file the run made, relative to demo/
  const char* Said;     // the line the script prints for it: "words|path below demo/"
};

void PrintTo(const UndoCase& c, std::ostream* out) { *out << c.Name; }

const UndoCase kUndoCases[] = {
    {"Rename",
     R"({"methods": [{"methodname": "replace", "replace": "track", "replacewith": "t"}]})",
     {"-p", "music"},
     "music/t03.mp3",
     "restored|music/track03.mp3"},
    {"Move",
     R"({"batchmode": "move", "outputfolder": "<img dateoriginal:yyyy>/<img dateoriginal:mm>"})",
     {"-p", "photos"},
     "photos/2021/07/IMG_0001.jpg",
     "restored|photos/IMG_0001.jpg"},
    {"Copy",
     R"({"methods": [{"methodname": "add", "add": " copy", "position": "99"}]})",
     {"-m", "copy", "-d", "backup", "-p", "scans"},
     "backup/notes copy.txt",
     "removed the copy|backup/notes copy.txt"},
    {"NameNotUtf8",
     R"({"methods": [{"methodname": "newname", "mask": "<inc nr> <name>"}]})",
     {"-p", "odd"},
     "odd/1 caf\xE9.txt",
     "restored|odd/caf\xE9.txt"},
};

class GuideUndoScript : public ::testing::TestWithParam<UndoCase> {};

// A real run, then the guide's script on its undo list: every file is back
// under its old name, with its old bytes, and the copies are gone. A name
// that is not UTF-8 comes back byte for byte.
TEST_P(GuideUndoScript, PutsEveryFileBack) {
  const std::string python = Python();
  if (python.empty()) GTEST_SKIP() << "no python3";
  const std::vector<GuideBlock> scripts = GuideBlocks("brixc-undo");
  ASSERT_EQ(scripts.size(), 1u);
  const UndoCase& c = GetParam();
  TempTree tree;
  BuildDemoFolder(tree);
  tree.WriteFile("demo/odd/caf\xE9.txt", "latin-1 name");
  tree.WriteFile("brixc-restore.py", Joined(scripts[0].Lines));
  const std::vector<std::string> before = FilesBelow(tree, "demo");
  tree.WriteFile("demo/m.brix", c.List);
  std::vector<std::string> args = {"-e", "m.brix"};
  args.insert(args.end(), c.Args.begin(), c.Args.end());
  CliOptions options;
  options.WorkDir = "demo";
  const CliResult r = RunBrixc(tree, args, options);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  ASSERT_TRUE(tree.Exists(std::string("demo/") + c.Changed)) << r.Output;

  std::string errors;
  EXPECT_EQ(RunProgram({python, tree.Path("brixc-restore.py"), TheUndoList(tree)}, errors), 0) << errors;
  // It says what it put back, each path as its bytes.
  const std::string said = c.Said;
  const std::size_t bar = said.find('|');
  const std::vector<std::string> lines = Lines(errors);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      said.substr(0, bar) + " " + tree.Path("demo/" + said.substr(bar + 1))),
            lines.end())
      << errors;
  std::vector<std::string> after = FilesBelow(tree, "demo");
  std::erase(after, "demo/m.brix");
  EXPECT_EQ(after, before);
  EXPECT_EQ(tree.ReadFile("demo/odd/caf\xE9.txt"), "latin-1 name");
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideUndoScript, ::testing::ValuesIn(kUndoCases),
                         [](const ::testing::TestParamInfo<UndoCase>& undoCase) {
                           return undoCase.param.Name;
                         });

}  // namespace
}  // namespace brix::testing
