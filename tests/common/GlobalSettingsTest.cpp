// Program and data folders chosen by the globalsettings file, and the path
// of every path kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/Exceptions.h"
#include "common/GlobalSettings.h"
#include "support/ExpectThrow.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using testing::ScopedEnv;

// Checks how the globalsettings file, HOME and XDG_CONFIG_HOME together decide where the data
// folder lies, and which path GetPath gives for a kind. The fixture points the program folder and
// HOME into a temporary tree, so expected paths can be built from its root. GetPath remembers the
// data folder across calls, so a test that changes the file or the environment after a request has
// to call ResetPathCaches before the change can show.
class GlobalSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTesting(tree_.Path("prog"));
    tree_.MakeDir("prog");
  }
  std::string Program() const { return tree_.Path("prog") + "/"; }
  std::string UserData() const { return tree_.Path("home") + "/.config/Tambolo/Brixley 4/Data/"; }

  // The tree is declared first because the initializer of home_ uses it; members are also
  // destroyed in reverse order, so the tree goes last.
  testing::TempTree tree_;
  ScopedEnv home_{"HOME", tree_.Path("home").c_str()};
  // Unset, so that a value from the tester's own environment cannot take the place of HOME in
  // UserData().
  ScopedEnv xdg_{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(GlobalSettingsTest, LocationChoosesTheDataFolder) {
  struct Case {
    const char* file;  // nullptr: no globalsettings file
    std::int32_t location;
    bool portable;
  };
  // Section and key names ignore case, and spaces around "=" and CRLF line ends are accepted. Only
  // location 1 is portable: 2 is kept as the Location read, yet gives the user's folder. Text that
  // is no number reads as 0.
  const Case cases[] = {
      {nullptr, 0, false},
      {"[globalsettings]\nlocation=1\n", 1, true},
      {"[GlobalSettings]\r\nLOCATION = 1\r\n", 1, true},
      {"[globalsettings]\nlocation=2\n", 2, false},
      {"[globalsettings]\nlocation=0\n", 0, false},
      {"[globalsettings]\nlocation=portable\n", 0, false},
      {"[other]\nlocation=1\n", 0, false},
      {"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    // A fresh tree for each case keeps a data folder made by an earlier case from satisfying the
    // Exists check below.
    testing::TempTree tree;
    ScopedEnv home("HOME", tree.Path("home").c_str());
    ResetPathCaches();
    SetProgramFolderForTesting(tree.Path("prog"));
    if (c.file != nullptr) tree.WriteFile("prog/globalsettings", c.file);

    // This object is loaded directly and never handed to GetPath, so the parsed value and the
    // folder chosen from the file are checked separately.
    TGlobalSettings settings;
    settings.EnsureLoaded();
    EXPECT_TRUE(settings.Loaded);
    EXPECT_EQ(settings.Location, c.location);

    std::string expected = c.portable ? tree.Path("prog") + "/BrixData/"
                                      : tree.Path("home") + "/.config/Tambolo/Brixley 4/Data/";
    EXPECT_EQ(GetPath(TPathKind::DataFolder), expected);
    // Exists takes a path relative to the tree, so the root and its "/" are cut off: with the root
    // "/tmp/t", "/tmp/t/prog/BrixData/" becomes "prog/BrixData/".
    EXPECT_TRUE(tree.Exists(expected.substr(tree.Root().size() + 1)));
    ResetPathCaches();
  }
}

TEST_F(GlobalSettingsTest, ConfigHomeComesFromXdgWhenAbsolute) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", tree_.Path("xdg").c_str());
    EXPECT_EQ(DataFolderFor(0), tree_.Path("xdg") + "/Tambolo/Brixley 4/Data/");
  }
  ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(DataFolderFor(0), UserData());
  EXPECT_EQ(DataFolderFor(1), Program() + "BrixData/");
  // A location out of range counts as the user's folder. DataFolderFor answers for its argument
  // each time, without a reset in between.
  EXPECT_EQ(DataFolderFor(-5), UserData());
}

TEST_F(GlobalSettingsTest, NoUsableHomeFolderFailsClearly) {
  // A relative HOME would scatter the data folder over whatever folder the
  // program runs in: it counts as none.
  const char* homes[] = {nullptr, "", "relhome", "./home", "~/home"};
  for (const char* value : homes) {
    SCOPED_TRACE(value != nullptr ? value : "(unset)");
    ResetPathCaches();
    // The previous round left a portable globalsettings file here, with which the request below
    // would succeed without a home. In the first round there is nothing to remove, and the result
    // is ignored.
    std::remove(tree_.Path("prog/globalsettings").c_str());
    ScopedEnv home("HOME", value);
    EXPECT_THROW_MSG(GetPath(TPathKind::DataFolder), Exception,
                     "Cannot find the user's configuration folder: HOME is not set to an absolute path");
    // An absolute XDG_CONFIG_HOME needs no home.
    {
      ScopedEnv xdg("XDG_CONFIG_HOME", tree_.Path("xdg").c_str());
      EXPECT_EQ(DataFolderFor(0), tree_.Path("xdg") + "/Tambolo/Brixley 4/Data/");
    }
    // Nor does the portable folder.
    tree_.WriteFile("prog/globalsettings", "[globalsettings]\nlocation=1\n");
    // No reset comes between the failed request and this one, so a request that throws must not
    // leave a location or folder remembered.
    EXPECT_EQ(GetPath(TPathKind::DataFolder), Program() + "BrixData/");
    EXPECT_THROW_MSG(GetPath(TPathKind::UserProfileFolder), Exception,
                     "Cannot find the user's home folder: HOME is not set to an absolute path");
  }
}

TEST_F(GlobalSettingsTest, GlobalSettingsFileFirstDoesNotCreateTheDataFolder) {
  EXPECT_EQ(GetPath(TPathKind::GlobalSettingsFile), Program() + "globalsettings");
  // The listing holds neither "home/" nor a data folder, so asking for this kind has created
  // nothing. The next request, for a file inside the data folder, does create it, along with its
  // missing parents.
  EXPECT_EQ(tree_.List(), (std::vector<std::string>{"prog/"}));
  EXPECT_EQ(GetPath(TPathKind::ConfigFile), UserData() + "config.json");
  EXPECT_TRUE(tree_.Exists("home/.config/Tambolo/Brixley 4/Data"));
}

TEST_F(GlobalSettingsTest, DataFolderIsFixedAfterTheFirstRequest) {
  EXPECT_EQ(GetPath(TPathKind::DataFolder), UserData());
  // Written after the first request, so it must have no effect until the reset; otherwise one run
  // could spread its files over two data folders.
  tree_.WriteFile("prog/globalsettings", "[globalsettings]\nlocation=1\n");
  EXPECT_EQ(GetPath(TPathKind::DataFolder), UserData());
  EXPECT_EQ(GetPath(TPathKind::ConfigFile), UserData() + "config.json");
  EXPECT_FALSE(tree_.Exists("prog/BrixData"));
  ResetPathCaches();
  // The reset forgets the data folder but keeps the program folder set in SetUp.
  EXPECT_EQ(GetPath(TPathKind::DataFolder), Program() + "BrixData/");
}

TEST_F(GlobalSettingsTest, EveryPathKind) {
  // The portable location puts the data kinds under the program folder, which leaves
  // UserProfileFolder as the one kind here that depends on HOME.
  tree_.WriteFile("prog/globalsettings", "[globalsettings]\nlocation=1\n");
  const std::string data = Program() + "BrixData/";
  const std::pair<TPathKind, std::string> cases[] = {
      {TPathKind::DataFolder, data},
      {TPathKind::UndoListsFolder, data + "UndoLists/"},
      {TPathKind::LanguageFolder, Program() + "Lang/"},
      {TPathKind::GlobalSettingsFile, Program() + "globalsettings"},
      {TPathKind::BatchMethodsFolder, Program() + "BatchMethods/"},
      {TPathKind::DefaultMethodListFile, data + "methods.brix"},
      {TPathKind::UpdateFile, data + "update"},
      {TPathKind::WriteTestFile, Program() + "writeable.txt"},
      {TPathKind::DataWriteTestFile, data + "wtst"},
      {TPathKind::ProgramFolder, Program()},
      {TPathKind::UserProfileFolder, tree_.Path("home") + "/"},
      {TPathKind::ConfigFile, data + "config.json"},
  };
  for (const auto& [kind, path] : cases) EXPECT_EQ(GetPath(kind), path) << static_cast<int>(kind);
  // Only the data folder itself is created on a request.
  EXPECT_FALSE(tree_.Exists("prog/BrixData/UndoLists"));

  // A value outside the enumeration has to throw rather than return some path.
  EXPECT_THROW_MSG(GetPath(static_cast<TPathKind>(99)), Exception, "Unknown file type");
}

TEST(GlobalSettingsProgramFolder, DefaultsToTheExecutablesFolder) {
  ResetPathCaches();
  // An empty name lifts the folder set for testing. HOME is not redirected in this test, so it
  // asks for GlobalSettingsFile, a kind that does not create the data folder in the real home.
  SetProgramFolderForTesting("");
  std::string folder = GetPath(TPathKind::GlobalSettingsFile);
  EXPECT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_TRUE(folder.ends_with("/globalsettings"));
  ResetPathCaches();
}

}  // namespace
}  // namespace brix
