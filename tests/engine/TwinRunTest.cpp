// A test run predicts the real run that follows it: the same batch is run
// in test mode and then for real on the same folders, and the statuses and
// new names must be equal, item for item. The shapes that once told apart
// are rows of a table; random batches (names that collide, pairs, folders
// inside folders, every collision rule, copy and move) look for new ones.
// BRIXC_TWIN_RUNS sets how many random batches run (tools/twin-runs.sh runs
// many); BRIXC_TWIN_SEED replays one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/GlobalSettings.h"
#include "engine/BatchMethod_OutputFolder.h"
#include "engine/BatchRunner.h"
#include "engine/ItemColumns.h"
#include "engine/NameCollisionRule.h"
#include "engine/PublishedRun.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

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
  void Apply(TRenInfoList& items, bool) override {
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
                      Relative(item.GetNewFullName()));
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

Lines RunOnce(const TempTree& tree, const TScenario& s, bool testMode) {
  Config().PairRename = s.PairRename;
  TBatchList list;
  for (const std::string& item : s.Items) {
    const std::string path = tree.Path(item.ends_with("/") ? item.substr(0, item.size() - 1) : item);
    if (s.Folders)
      list.AddFolder(path);
    else
      list.AddFile(path);
  }
  SortItemsByColumn(list.Items(), *TColumn::CreateWithType(TColumnType::Name), s.Descending);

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
  runner.Run(testMode);
  return runner.Results;
}

// Runs the batch in test mode, then for real, on a fresh tree; expects the
// same results, and no file lost. Returns the results of the real run.
Lines TwinRun(const TScenario& s) {
  TempTree tree;
  testing::ScopedEnv home("HOME", tree.Path("home").c_str());
  testing::ScopedEnv config("XDG_CONFIG_HOME", tree.Path("home/.config").c_str());
  testing::ResetProgramState();
  MakeEntries(tree, s.Entries);
  const std::multiset<std::string> before = Contents(tree);
  const Lines predicted = RunOnce(tree, s, true);
  EXPECT_EQ(Contents(tree), before) << "a test run changed the disk\n" << s.Describe();
  const Lines done = RunOnce(tree, s, false);
  EXPECT_EQ(predicted, done) << s.Describe();
  const std::multiset<std::string> after = Contents(tree);
  for (const std::string& content : before)
    EXPECT_GE(after.count(content), before.count(content)) << "lost " << content << "\n" << s.Describe();
  testing::ResetProgramState();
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
       {"s/a.txt 101 t/u/a.txt"}},
      {"a copy onto itself",
       {.Entries = {"s/a.txt"}, .Items = {"s/a.txt"}, .Mode = TBatchMode::Copy, .Destination = "s"},
       {"s/a.txt 101 s/a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TwinRun(c.scenario), c.expected);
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
  for (std::uint32_t seed = firstSeed; seed < firstSeed + runs; ++seed) {
    SCOPED_TRACE("BRIXC_TWIN_SEED=" + std::to_string(seed));
    TwinRun(ScenarioMaker(seed).Make());
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace brix
