// A test run predicts the real run that follows it: the same batch is run
// in test mode and then for real on the same folders, and the statuses and
// new names must be equal, item for item. The shapes that once told apart
// are rows of a table; random batches (names that collide, pairs, folders
// inside folders, every collision rule, copy and move) look for new ones.
// BRIXC_TWIN_RUNS sets how many random batches run (tools/twin-runs.sh runs
// many); BRIXC_TWIN_SEED replays one; BRIXC_TWIN_DUMP names a file that gets
// every random batch and the results of its real run (tools/compare-runs.sh
// compares two builds by it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/GlobalSettings.h"
#include "engine/BatchRunner.h"
#include "items/ItemColumns.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_OutputFolder.h"
#include "methods/NameCollisionRule.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"
#include "support/Unprivileged.h"

namespace brix {
namespace {

using testing::TempTree;
using Lines = std::vector<std::string>;

// A batch: the tree before the run, the items, and what the methods and
// the collision rule make of them. Paths are relative to the tree; a path
// that ends in "/" is a folder.
struct TScenario {
  std::vector<std::string> Entries = {};  // files get their own path as content
  std::vector<std::string> Items = {};
  bool Folders = false;
  std::map<std::string, std::string> NewNames = {};  // item -> new name
  std::string Rule = "fail";
  std::string Pattern = "";
  TBatchMode Mode = TBatchMode::Rename;
  // Relative to the tree, "" for none; with a leading "@" the output-folder
  // pattern as it stands (relative to each item's folder).
  std::string Destination = "";
  bool Descending = false;
  bool PairRename = true;
  // Permission bits by entry (without a trailing "/"); with them, or with
  // entries that stay another user's, the runs are made as an unprivileged
  // user that owns every other entry.
  std::map<std::string, unsigned> Modes = {};
  std::vector<std::string> Others = {};  // as listed: folders end in "/"

  std::string Describe() const {
    std::ostringstream out;
    out << "entries:";
    for (const std::string& e : Entries) out << ' ' << e;
    out << "\nitems:";
    for (const std::string& i : Items) out << ' ' << i;
    out << "\nnew names:";
    for (const auto& [item, name] : NewNames) out << ' ' << item << "->" << name;
    out << "\nrule " << Rule << " pattern '" << Pattern << "' mode " << BatchModeName(Mode)
        << " destination '" << Destination << "'" << (Descending ? " descending" : "")
        << (Folders ? " folders" : "") << (PairRename ? "" : " no pairs");
    for (const auto& [entry, mode] : Modes) out << "\nmode " << entry << " " << std::oct << mode << std::dec;
    for (const std::string& other : Others) out << "\nanother user's " << other;
    return out.str();
  }
};

class MapMethod : public TBatchMethod {
 public:
  std::map<std::string, std::string> NewNames;  // by old full path
  std::string GetDisplayName() const override { return "Map"; }
  std::string GetMethodName() const override { return "map"; }
  std::string GetSummary() const override { return ""; }
  void LoadFromStrings(const TKeyValueList&) override {}
  void SaveToStrings(TKeyValueList&) const override {}
  void Apply(TRunContext&, TRenInfoList& items) override {
    for (TRenInfo* item : items)
      if (auto it = NewNames.find(item->Filename()); it != NewNames.end()) item->NewName = it->second;
  }
};

class Recorder : public TBatchRunner {
 public:
  explicit Recorder(const std::string& root) : root_(root) {}
  Lines Results;

 protected:
  void ItemDone(TRenInfo& item) override {
    Results.push_back(Relative(item.Filename()) + " " + std::to_string(StatusNumber(item.ErrorCode)) + " " +
                      Relative(item.GetNewFullName()) +
                      (item.ErrorMessage.empty() ? "" : " " + item.ErrorMessage));
  }

 private:
  std::string Relative(const std::string& path) const {
    return path.starts_with(root_ + "/") ? path.substr(root_.size() + 1) : path;
  }
  std::string root_;
};

// "name/" is a folder, "name@" a link to a path that does not exist, any
// other entry a file holding its own path.
void MakeEntries(const TempTree& tree, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    if (entry.ends_with("/")) {
      tree.MakeDir(entry.substr(0, entry.size() - 1));
    } else if (entry.ends_with("@")) {
      const std::string path = tree.Path(entry.substr(0, entry.size() - 1));
      tree.MakeDir(path.substr(tree.Root().size() + 1, path.rfind('/') - tree.Root().size() - 1));
      ASSERT_EQ(symlink("/nonexistent/target", path.c_str()), 0) << path;
    } else {
      tree.WriteFile(entry, entry);
    }
  }
}

// The contents of every file below the tree's batch folders, counted.
std::multiset<std::string> Contents(const TempTree& tree) {
  std::multiset<std::string> contents;
  for (const std::string& entry : tree.List()) {
    struct stat st;
    if (entry.ends_with("/") || entry.starts_with("home/") || lstat(tree.Path(entry).c_str(), &st) != 0)
      continue;
    // A link counts by where it points.
    contents.insert(S_ISLNK(st.st_mode) ? "link" : tree.ReadFile(entry));
  }
  return contents;
}

// The entries outside the data folder.
Lines BatchEntries(const TempTree& tree) {
  Lines entries;
  for (const std::string& entry : tree.List())
    if (!entry.starts_with("home/")) entries.push_back(entry);
  return entries;
}

bool RunsUnprivileged(const TScenario& s) { return !s.Modes.empty() || !s.Others.empty(); }

// Hands the tree to the unprivileged user and sets the permissions; false
// when that cannot be done here (the batch is then skipped).
bool SetUpPermissions(const TempTree& tree, const TScenario& s) {
  if (!RunsUnprivileged(s)) return true;
  if (!s.Others.empty() && !testing::UnprivilegedUser::RunningAsRoot()) return false;
  tree.MakeDir("home");
  if (!testing::UnprivilegedUser::PrepareTree(tree, s.Others)) return false;
  for (const auto& [entry, mode] : s.Modes)
    if (chmod(tree.Path(entry).c_str(), static_cast<mode_t>(mode)) != 0) return false;
  return true;
}

// Every entry readable again, so that the contents can be compared.
void ReadableAgain(const TempTree& tree) {
  chmod(tree.Root().c_str(), 0755);
  for (const std::string& entry : tree.List()) {
    struct stat st;
    if (lstat(tree.Path(entry).c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
      chmod(tree.Path(entry).c_str(), (st.st_mode & 07777) | (S_ISDIR(st.st_mode) ? 0700 : 0600));
  }
}

Lines RunOnce(const TempTree& tree, const TScenario& s, bool testMode) {
  TRunContext run;
  run.Settings.PairRename = s.PairRename;
  TBatchList list;
  for (const std::string& item : s.Items) {
    const std::string path = tree.Path(item.ends_with("/") ? item.substr(0, item.size() - 1) : item);
    if (s.Folders)
      list.AddFolder(run, path);
    else
      list.AddFile(run, path);
  }
  SortItemsByColumn(run, list.Items(), *TColumn::CreateWithType(TColumnType::Name), s.Descending);

  TBatchMethodList methods;
  auto method = std::make_unique<MapMethod>();
  for (const auto& [item, name] : s.NewNames) {
    const std::string path = tree.Path(item.ends_with("/") ? item.substr(0, item.size() - 1) : item);
    method->NewNames[path] = name;
  }
  methods.push_back(std::move(method));

  TNameCollisionRuleManager manager;
  std::unique_ptr<TNameCollisionRule> rule = manager.CreateRule(manager.SelectRule(s.Rule));
  rule->Separator = "_";
  rule->Pattern = s.Pattern;
  TBatchMethodOutputFolder outputFolder;
  outputFolder.Folder = s.Destination.empty()            ? ""
                        : s.Destination.starts_with("@") ? s.Destination.substr(1)
                                                         : tree.Path(s.Destination);

  Recorder runner(tree.Root());
  runner.BatchList = &list;
  runner.Methods = &methods;
  runner.CollisionRule = rule.get();
  runner.OutputFolderMethod = &outputFolder;
  runner.BatchMode = s.Mode;
  runner.FilesMode = !s.Folders;
  runner.Run(run, testMode);
  return runner.Results;
}

// Runs the batch in test mode, then for real, on a fresh tree; expects the
// same results, and no file lost. Returns the results of the real run.
Lines TwinRun(const TScenario& s) {
  TempTree tree;
  testing::ScopedEnv home("HOME", tree.Path("home").c_str());
  testing::ScopedEnv config("XDG_CONFIG_HOME", tree.Path("home/.config").c_str());
  // Each twin run is a program of its own, with its own home folder.
  testing::ResetProgramState();
  MakeEntries(tree, s.Entries);
  const std::multiset<std::string> before = Contents(tree);
  if (!SetUpPermissions(tree, s)) {
    std::printf("skipped (permissions cannot be set up here):\n%s\n", s.Describe().c_str());
    return {};
  }
  const Lines listed = BatchEntries(tree);
  std::optional<testing::UnprivilegedUser> user;
  if (RunsUnprivileged(s)) user.emplace();
  const Lines predicted = RunOnce(tree, s, true);
  user.reset();
  EXPECT_EQ(BatchEntries(tree), listed) << "a test run changed the disk\n" << s.Describe();
  // Root reads every file; another user may not read those the batch may not.
  if (!RunsUnprivileged(s) || testing::UnprivilegedUser::RunningAsRoot()) {
    EXPECT_EQ(Contents(tree), before) << "a test run changed the disk\n" << s.Describe();
  }
  if (RunsUnprivileged(s)) user.emplace();
  const Lines done = RunOnce(tree, s, false);
  user.reset();
  EXPECT_EQ(predicted, done) << s.Describe();
  ReadableAgain(tree);
  const std::multiset<std::string> after = Contents(tree);
  for (const std::string& content : before)
    EXPECT_GE(after.count(content), before.count(content)) << "lost " << content << "\n" << s.Describe();
  return done;
}

TEST(TwinRun, ShapesThatOnceToldTheRunsApart) {
  struct Case {
    const char* name;
    TScenario scenario;
    Lines expected;  // of both runs
  };
  const Case cases[] = {
      {"a rule's name and a sidecar moved back",
       {.Entries = {"s/y.jpg", "s/y.xmp", "s/a.txt"},
        .Items = {"s/y.jpg", "s/y.xmp", "s/a.txt"},
        .NewNames = {{"s/a.txt", "y.xmp"}},
        .Rule = "newname",
        .Pattern = "<name>-n",
        .Descending = true},
       {"s/y.xmp 128 s/y.xmp", "s/y.jpg 100 s/y.jpg", "s/a.txt 115 s/a-n.xmp"}},
      {"a leader renamed to its follower's extension",
       {.Entries = {"s/y.jpg", "s/y.xmp"},
        .Items = {"s/y.jpg", "s/y.xmp"},
        .NewNames = {{"s/y.jpg", "y.xmp"}}},
       {"s/y.jpg 109 s/y.xmp", "s/y.xmp 109 s/y.xmp"}},
      {"copies do not vacate their sources",
       {.Entries = {"s/a.txt", "s/b.txt"},
        .Items = {"s/a.txt", "s/b.txt"},
        .NewNames = {{"s/a.txt", "b.txt"}, {"s/b.txt", "c.txt"}},
        .Mode = TBatchMode::Copy,
        .Destination = "s",
        .Descending = true},
       {"s/b.txt 100 s/c.txt", "s/a.txt 109 s/b.txt"}},
      {"a file onto a folder's name",
       {.Entries = {"s/a.txt", "s/b/"}, .Items = {"s/a.txt"}, .NewNames = {{"s/a.txt", "b"}}},
       {"s/a.txt 109 s/b"}},
      {"a folder onto a file's name",
       {.Entries = {"s/a/", "s/b"}, .Items = {"s/a/"}, .Folders = true, .NewNames = {{"s/a/", "b"}}},
       {"s/a 109 s/b"}},
      {"a file into a folder where a file stands",
       {.Entries = {"s/a.txt", "t"}, .Items = {"s/a.txt"}, .Mode = TBatchMode::Move, .Destination = "t/u"},
       {"s/a.txt 101 t/u/a.txt Error: Not a directory"}},
      {"a copy onto itself",
       {.Entries = {"s/a.txt"}, .Items = {"s/a.txt"}, .Mode = TBatchMode::Copy, .Destination = "s"},
       {"s/a.txt 101 s/a.txt Error: File exists"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TwinRun(c.scenario), c.expected);
  }
}

// As a user the permissions bind, a test run sees what the real run will
// be refused, with the same reason.
TEST(TwinRun, PermissionsRefuseAlikeInBothRuns) {
  const std::string denied = "Error: Permission denied";
  struct Case {
    const char* name;
    TScenario scenario;
    Lines expected;  // of both runs
  };
  const Case cases[] = {
      {"a read-only folder",
       {.Entries = {"s/a.txt", "s/b.txt", "s/c.txt"},
        .Items = {"s/a.txt", "s/b.txt", "s/c.txt", "s/gone.txt"},
        .NewNames = {{"s/a.txt", "x.txt"}, {"s/c.txt", "z.txt"}, {"s/gone.txt", "g.txt"}},
        .Modes = {{"s", 0555}}},
       {"s/a.txt 101 s/x.txt " + denied, "s/b.txt 100 s/b.txt", "s/c.txt 101 s/z.txt " + denied,
        "s/gone.txt 101 s/g.txt Error: No such file or directory"}},
      {"moved out of a read-only folder",
       {.Entries = {"s/a.txt", "t/"},
        .Items = {"s/a.txt"},
        .Mode = TBatchMode::Move,
        .Destination = "t",
        .Modes = {{"s", 0555}}},
       {"s/a.txt 101 t/a.txt " + denied}},
      {"a read-only target folder",
       {.Entries = {"s/a.txt", "s/b.txt", "t/"},
        .Items = {"s/a.txt", "s/b.txt"},
        .Mode = TBatchMode::Move,
        .Destination = "t",
        .Modes = {{"t", 0555}}},
       {"s/a.txt 101 t/a.txt " + denied, "s/b.txt 101 t/b.txt " + denied}},
      {"a folder to be made in a read-only one",
       {.Entries = {"s/a.txt", "t/"},
        .Items = {"s/a.txt"},
        .Mode = TBatchMode::Copy,
        .Destination = "t/new/deeper",
        .Modes = {{"t", 0555}}},
       {"s/a.txt 101 t/new/deeper/a.txt " + denied}},
      {"an unreadable source for a copy",
       {.Entries = {"s/a.txt", "s/b.txt"},
        .Items = {"s/a.txt", "s/b.txt"},
        .Mode = TBatchMode::Copy,
        .Destination = "t",
        .Modes = {{"s/a.txt", 0}}},
       {"s/a.txt 101 t/a.txt " + denied, "s/b.txt 100 t/b.txt"}},
      {"copies beside unreadable files",
       {.Entries = {"s/a.txt", "s/b.txt"},
        .Items = {"s/a.txt", "s/b.txt"},
        .NewNames = {{"s/a.txt", "a2.txt"}, {"s/b.txt", "b2.txt"}},
        .Mode = TBatchMode::Copy,
        .Destination = "s",
        .Modes = {{"s/b.txt", 0200}}},
       {"s/a.txt 100 s/a2.txt", "s/b.txt 101 s/b2.txt " + denied}},
      {"a sticky folder with another user's file",
       {.Entries = {"st/mine.txt", "st/theirs.txt"},
        .Items = {"st/mine.txt", "st/theirs.txt"},
        .NewNames = {{"st/mine.txt", "m.txt"}, {"st/theirs.txt", "t.txt"}},
        .Modes = {{"st", 01777}},
        .Others = {"st/", "st/theirs.txt"}},
       {"st/mine.txt 100 st/m.txt", "st/theirs.txt 101 st/t.txt Error: Operation not permitted"}},
      {"a sidecar that may not move holds its photo back",
       {.Entries = {"st/p.jpg", "st/p.xmp"},
        .Items = {"st/p.jpg", "st/p.xmp"},
        .NewNames = {{"st/p.jpg", "q.jpg"}},
        .Modes = {{"st", 01777}},
        .Others = {"st/", "st/p.xmp"}},
       {"st/p.jpg 101 st/q.jpg", "st/p.xmp 101 st/q.xmp Error: Operation not permitted"}},
      {"folders: a read-only one changes its parent",
       {.Entries = {"s/ro/", "s/ro/x.txt", "s/ok/", "t/"},
        .Items = {"s/ok/", "s/ro/"},
        .Folders = true,
        .Mode = TBatchMode::Move,
        .Destination = "t",
        .Modes = {{"s/ro", 0555}}},
       {"s/ok 100 t/ok", "s/ro 101 t/ro " + denied}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines results = TwinRun(c.scenario);
    if (!results.empty()) {
      EXPECT_EQ(results, c.expected);
    }
  }
}

TEST(TwinRun, FoldersInsideRenamedFoldersAreDoneFirst) {
  TScenario s;
  s.Folders = true;
  std::string path = "s";
  for (int depth = 0; depth < 20; ++depth) {
    path += "/f" + std::to_string(depth);
    s.Entries.push_back(path + "/");
    s.Items.push_back(path + "/");
    s.NewNames[path + "/"] = "g" + std::to_string(depth);
  }
  const Lines results = TwinRun(s);
  ASSERT_EQ(results.size(), 20u);
  for (const std::string& line : results) EXPECT_NE(line.find(" 100 "), std::string::npos) << line;
}

// Names from a small pool, so that they collide often.
class ScenarioMaker {
 public:
  explicit ScenarioMaker(std::uint32_t seed) : random_(seed) {}

  TScenario Make() {
    TScenario s;
    s.Folders = Chance(4);
    s.Descending = Chance(3);
    s.PairRename = !Chance(5);
    static const char* const kRules[] = {"fail",           "ignore", "append_number", "append_imgsubsec",
                                         "append_pattern", "newname"};
    s.Rule = kRules[Pick(6)];
    static const char* const kPatterns[] = {"<name>-n", "x", "", "<ext>", "<name>", "<inc nr>", "a<"};
    s.Pattern = kPatterns[Pick(7)];
    s.Mode = static_cast<TBatchMode>(Pick(3));
    static const char* const kDestinations[] = {"",     "s",   "t",     "s/sub", "t/deep/er",
                                                "@sub", "@..", "@../t", "s/a",   "s/a/b"};
    if (s.Mode != TBatchMode::Rename) s.Destination = kDestinations[Pick(10)];
    if (s.Folders)
      MakeFolders(s);
    else
      MakeFiles(s);
    if (Chance(3)) AddPermissions(s);
    return s;
  }

 private:
  bool Chance(int oneIn) { return Pick(static_cast<std::uint32_t>(oneIn)) == 0; }
  std::uint32_t Pick(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
  }
  std::string Stem() {
    static const char* const kStems[] = {"a", "b", "c", "A", "x", "y"};
    return kStems[Pick(6)];
  }
  std::string FileName() {
    static const char* const kExtensions[] = {".jpg", ".xmp", ".txt", "", ".JPG"};
    return Stem() + kExtensions[Pick(5)];
  }
  // Something else that stands where a target may go: a file or a folder.
  void AddObstacles(TScenario& s, const std::vector<std::string>& folders) {
    const std::uint32_t count = Pick(4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string entry = folders[Pick(static_cast<std::uint32_t>(folders.size()))] + FileName();
      s.Entries.push_back(Chance(3) ? entry + "/" : Chance(4) ? entry + "@" : entry);
    }
  }

  void MakeFiles(TScenario& s) {
    const std::vector<std::string> folders = {"s/", "s/sub/", "t/"};
    std::set<std::string> taken;
    const std::uint32_t count = 1 + Pick(7);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string path = (Chance(4) ? "s/sub/" : "s/") + FileName();
      if (!taken.insert(path).second) continue;
      if (!Chance(10)) s.Entries.push_back(path);  // else an item whose file is gone
      s.Items.push_back(path);
      if (!Chance(3)) s.NewNames[path] = FileName();
    }
    AddObstacles(s, folders);
    DropClashingEntries(s, taken);
  }

  void MakeFolders(TScenario& s) {
    std::vector<std::string> folders = {"s/"};
    const std::uint32_t count = 1 + Pick(7);
    std::set<std::string> taken;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string path = folders[Pick(static_cast<std::uint32_t>(folders.size()))] + Stem() + "/";
      if (!taken.insert(path).second) continue;
      folders.push_back(path);
      s.Entries.push_back(path);
      s.Items.push_back(path);
      if (!Chance(3)) s.NewNames[path] = Stem();
      if (Chance(2)) s.Entries.push_back(path + FileName());  // content that must travel along
    }
    AddObstacles(s, folders);
    DropClashingEntries(s, taken);
  }

  // Folders that may not be changed or searched, sticky folders with
  // another user's files in them, files that may not be read: the runs are
  // then made as a user these bind.
  void AddPermissions(TScenario& s) {
    std::vector<std::string> folders, files;
    for (const std::string& e : s.Entries) {
      const bool folder = e.ends_with("/"), link = e.ends_with("@");
      const std::string bare = folder || link ? e.substr(0, e.size() - 1) : e;
      for (std::size_t slash = bare.find('/'); slash != std::string::npos; slash = bare.find('/', slash + 1))
        folders.push_back(bare.substr(0, slash));
      if (folder) folders.push_back(bare);
      if (!folder && !link) files.push_back(bare);
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    const std::uint32_t count = 1 + Pick(2);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!files.empty() && Chance(3)) {
        s.Modes[files[Pick(static_cast<std::uint32_t>(files.size()))]] = Chance(2) ? 0 : 0200;
        continue;
      }
      if (folders.empty()) continue;
      const std::string folder = folders[Pick(static_cast<std::uint32_t>(folders.size()))];
      static const unsigned kFolderModes[] = {0555, 0666, 01777, 0333};
      const unsigned mode = kFolderModes[Pick(4)];
      s.Modes[folder] = mode;
      if (mode != 01777) continue;
      s.Others.push_back(folder + "/");
      for (const std::string& file : files)
        if (file.starts_with(folder + "/") && Chance(2)) s.Others.push_back(file);
    }
  }

  // An obstacle may name an item's path or stand above one: drop those.
  static void DropClashingEntries(TScenario& s, const std::set<std::string>& items) {
    std::vector<std::string> kept;
    std::set<std::string> names, nonFolders;
    for (const std::string& e : s.Entries) {
      const bool folder = e.ends_with("/");
      const std::string bare = folder || e.ends_with("@") ? e.substr(0, e.size() - 1) : e;
      bool clash = names.contains(bare) ||
                   (!items.contains(e) && (items.contains(bare) || items.contains(bare + "/")));
      for (std::size_t slash = bare.find('/'); slash != std::string::npos; slash = bare.find('/', slash + 1))
        if (nonFolders.contains(bare.substr(0, slash))) clash = true;
      if (clash) continue;
      names.insert(bare);
      if (!folder) nonFolders.insert(bare);
      kept.push_back(e);
    }
    s.Entries = kept;
  }

  std::mt19937 random_;
};

std::uint32_t EnvNumber(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10))
                                          : fallback;
}

TEST(TwinRun, RandomBatchesPredictTheirRealRun) {
  const std::uint32_t runs = EnvNumber("BRIXC_TWIN_RUNS", 150);
  const std::uint32_t firstSeed = EnvNumber("BRIXC_TWIN_SEED", 1);
  const char* dumpName = std::getenv("BRIXC_TWIN_DUMP");
  std::ofstream dump;
  if (dumpName != nullptr && *dumpName != '\0') dump.open(dumpName, std::ios::binary | std::ios::trunc);
  for (std::uint32_t seed = firstSeed; seed < firstSeed + runs; ++seed) {
    SCOPED_TRACE("BRIXC_TWIN_SEED=" + std::to_string(seed));
    const TScenario scenario = ScenarioMaker(seed).Make();
    const Lines done = TwinRun(scenario);
    if (dump.is_open()) {
      dump << "seed " << seed << "\n" << scenario.Describe() << "\n";
      for (const std::string& line : done) dump << "  " << line << "\n";
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace brix
