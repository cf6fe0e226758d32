// The settings file: defaults, load rules, structured keys and the errors of
// a malformed config.json.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>

#include "common/Config.h"
#include "common/Exceptions.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using testing::ScopedEnv;

// Writes config.json texts into a temporary program folder, loads them into TConfig objects and
// compares the fields. The fixture's SetUp must point the program at that folder first, since Load
// finds the file through it; WriteConfig and LoadFrom then supply the text. The scalar keys tested
// here fall back to a default when their value has the wrong type, while structured keys of the
// wrong shape make Load throw and leave Loaded false. The program folder is shared by the whole
// process, so the test that moves it puts it back at its end.
std::vector<std::string> Captions(const TColumnList& list) {
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < list.Count(); ++i) captions.push_back(list.Item(i).Caption);
  return captions;
}

// What both column lists of a new TConfig hold; StructuredKeys uses it again to show that an
// absent key leaves its list alone.
const std::vector<std::string> kBasicCaptions = {"Filename", "New Filename", "Path", "Error"};

// The data folder is the portable one in a temporary program folder.
class ConfigTest : public ::testing::Test {
 protected:
  // Runs before each test body. With location=1 in globalsettings the data folder is BrixData
  // inside the program folder, which is where WriteConfig puts its file.
  void SetUp() override {
    SetProgramFolderForTesting(tree_.Path("prog"));
    tree_.WriteFile("prog/globalsettings", "[globalsettings]\nlocation=1\n");
  }
  void WriteConfig(const std::string& text) { tree_.WriteFile("prog/BrixData/config.json", text); }
  // A fresh settings object loaded from the given config.json text.
  std::unique_ptr<TConfig> LoadFrom(const std::string& text) {
    WriteConfig(text);
    auto config = std::make_unique<TConfig>();
    // An exception from Load passes to the caller and frees the object on the way, so a test that
    // looks at the settings after a failed load has to call Load itself.
    config->Load();
    return config;
  }

  // Must stay above home_: members are constructed in the order of declaration, and home_ asks the
  // tree for a path.
  testing::TempTree tree_;
  // The string behind c_str() lasts only until ScopedEnv is constructed. HOME points into the
  // tree, so a lookup through it does not reach the real home folder.
  ScopedEnv home_{"HOME", tree_.Path("home").c_str()};
};

TEST_F(ConfigTest, MissingFileKeepsDefaultsAndCreatesTheFolders) {
  TConfig config;
  // Loaded is false before the call, so the true below can only come from Load, even though there
  // is no file to read.
  EXPECT_FALSE(config.Loaded);
  config.Load();
  EXPECT_TRUE(config.Loaded);
  EXPECT_TRUE(config.GlobalSettings->Loaded);
  EXPECT_EQ(config.GlobalSettings->Location, 1);
  // Load makes the folders down to UndoLists but must not create the settings file beside them.
  EXPECT_TRUE(tree_.Exists("prog/BrixData/UndoLists"));
  EXPECT_FALSE(tree_.Exists("prog/BrixData/config.json"));  // never written

  EXPECT_EQ(config.Rename.ReplaceChar, "-");
  EXPECT_TRUE(config.Rename.IncNrZeroPadding);
  EXPECT_FALSE(config.Rename.IncNrSkipUnchecked);
  EXPECT_EQ(config.Rename.WordSeparator, " .,_-()[]{}!");
  EXPECT_TRUE(config.Rename.PairRename);
  EXPECT_EQ(config.Rename.DateField, 0);
  // One flag that is true fails this line; the message does not tell which of the four it was.
  EXPECT_FALSE(config.Rename.DontAnalyzeImage || config.Rename.DontAnalyzeVideo ||
               config.Rename.DontAnalyzeMusic || config.Rename.DontAnalyzeDocument);
  EXPECT_EQ(config.Rename.GpsPopulationMin, 1000);
  EXPECT_EQ(config.Language, "en");
  EXPECT_EQ(config.ColorMode, "auto");
  EXPECT_EQ(Captions(*config.FileColumns), kBasicCaptions);
  EXPECT_EQ(Captions(*config.FolderColumns), kBasicCaptions);
  EXPECT_TRUE(config.WindowSizes.empty() && config.MethodDefaults.empty());
  EXPECT_TRUE(config.RecentMethods.empty() && config.Patterns.empty() && config.FavTags.empty());
}

TEST_F(ConfigTest, BlankFileCountsAsMissing) {
  // The three bytes EF BB BF are the UTF-8 byte order mark. A file with nothing but the mark or
  // white space has no JSON value in it, yet it must load like a missing file and not end in a
  // parse error.
  for (const char* text : {"", "  \r\n\t\n", "\xEF\xBB\xBF", "\xEF\xBB\xBF \n"}) {
    auto config = LoadFrom(text);
    EXPECT_TRUE(config->Loaded);
    EXPECT_EQ(config->Rename.ReplaceChar, "-");
  }
}

// For the replacement text, a run means neighbouring characters in the order of the case that
// lists all nine. A colon and a double quote stand next to each other there, so that text loads as
// "_"; "?*" stays, because the list has these two the other way round. The slash is stricter: "a/"
// is no run, but loads as "_" all the same.
TEST_F(ConfigTest, ScalarLoadRules) {
  struct Case {
    const char* json;
    // Each case brings its own check, so one table can cover fields of different types.
    std::function<void(const TConfig&)> check;
  };
  // 5000000 is clamped to the upper limit of 1000000, but 5000000000 does not fit 32 bits and is
  // ignored, which gives the default of 1000. That default equals the lower limit, so 50 and -5
  // end at 1000 as well. A date field that is unknown or no text gives 0.
  const Case cases[] = {
      // Population limits.
      {R"({"image.gps.population.min": 50})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 1000); }},
      {R"({"image.gps.population.min": -5})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 1000); }},
      {R"({"image.gps.population.min": 5000000})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 1000000); }},
      {R"({"image.gps.population.min": 1000})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 1000); }},
      {R"({"image.gps.population.min": 1000000})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 1000000); }},
      {R"({"image.gps.population.min": 25000.9})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 25000); }},  // fraction truncated
      {R"({"image.gps.population.min": 3e12})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 1000); }},  // out of range: ignored
      {R"({"image.gps.population.min": 5000000000})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 1000); }},
      {R"({"image.gps.population.min": "20000"})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.GpsPopulationMin, 1000); }},
      // Date field: lower-cased, then looked up.
      {R"({"image.datefield": "DateTimeOriginal"})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.DateField, 2); }},
      {R"({"image.datefield": "exiftool_gpsdatetime"})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.DateField, 3); }},
      {R"({"image.datefield": "TIMEDIGITIZED"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.DateField, 1); }},
      {R"({"image.datefield": "createdate"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.DateField, 6); }},
      {R"({"image.datefield": "lunarphase"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.DateField, 0); }},
      {R"({"image.datefield": 4})", [](const TConfig& c) { EXPECT_EQ(c.Rename.DateField, 0); }},
      // Replacement text: a run of the invalid characters loads as "_", other
      // texts stay; "/" or a control character anywhere also loads as "_".
      {R"({"rename.replacechar": "*"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": ":\""})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "<>"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "<>:\"/\\|*?"})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "\\"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "\"<"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "\"<"); }},
      {R"({"rename.replacechar": "?*"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "?*"); }},
      {R"({"rename.replacechar": "x?y"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "x?y"); }},
      {R"({"rename.replacechar": "x"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "x"); }},
      {R"({"rename.replacechar": "~~"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "~~"); }},
      {R"({"rename.replacechar": ""})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, ""); }},
      {R"({"rename.replacechar": "a/"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "/<"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "a\tb"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "\n"})", [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "x\u007f"})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "_"); }},
      {R"({"rename.replacechar": "\u00e9"})",
       [](const TConfig& c) { EXPECT_EQ(c.Rename.ReplaceChar, "\u00e9"); }},
      // Booleans take true/false only; keys are case-sensitive.
      {R"({"rename.incnr.zeropadding": 0})",
       [](const TConfig& c) { EXPECT_TRUE(c.Rename.IncNrZeroPadding); }},
      {R"({"rename.incnr.zeropadding": false})",
       [](const TConfig& c) { EXPECT_FALSE(c.Rename.IncNrZeroPadding); }},
      {R"({"Rename.PairRename": false})", [](const TConfig& c) { EXPECT_TRUE(c.Rename.PairRename); }},
      {R"({"rename.pairrename": "false"})", [](const TConfig& c) { EXPECT_TRUE(c.Rename.PairRename); }},
      {R"({"rename.pairrename": false})", [](const TConfig& c) { EXPECT_FALSE(c.Rename.PairRename); }},
      {R"({"rename.incnr.skipunchecked": true, "image.dontanalyze": true, "video.dontanalyze": true,
           "music.dontanalyze": true, "document.dontanalyze": true})",
       [](const TConfig& c) {
         // These five flags are false by default, as the first test shows, so a true here comes
         // from the file.
         EXPECT_TRUE(c.Rename.IncNrSkipUnchecked && c.Rename.DontAnalyzeImage && c.Rename.DontAnalyzeVideo &&
                     c.Rename.DontAnalyzeMusic && c.Rename.DontAnalyzeDocument);
       }},
      {R"({"rename.wordseparator": " -", "language": "de", "colormode": "dark"})",
       [](const TConfig& c) {
         EXPECT_EQ(c.Rename.WordSeparator, " -");
         EXPECT_EQ(c.Language, "de");
         EXPECT_EQ(c.ColorMode, "dark");
       }},
      {R"({"language": 7, "colormode": null})",
       [](const TConfig& c) {
         // A null is treated like a number here: neither is a text, so both defaults stay.
         EXPECT_EQ(c.Language, "en");
         EXPECT_EQ(c.ColorMode, "auto");
       }},
      // Settings of the window-based edition are kept by type.
      {R"({"main.leftpanel.width": 320, "adddir.mask": "*.jpg", "main.list.grid": "yes",
           "jsconsole.filter.matchindex": 2})",
       [](const TConfig& c) {
         // std::get throws when the value is held as another type, so these lines check the type
         // along with the value. The type belongs to the key: "yes" is not kept as a text for
         // main.list.grid, which reads as the boolean false.
         EXPECT_EQ(std::get<std::int32_t>(c.WindowSettings.at("main.leftpanel.width")), 320);
         EXPECT_EQ(std::get<std::string>(c.WindowSettings.at("adddir.mask")), "*.jpg");
         EXPECT_FALSE(std::get<bool>(c.WindowSettings.at("main.list.grid")));
         EXPECT_EQ(std::get<std::int32_t>(c.WindowSettings.at("jsconsole.filter.matchindex")), 2);
       }},
  };
  for (const Case& c : cases) {
    // Names the JSON text in a failure, which the checks inside the lambdas do not do themselves.
    SCOPED_TRACE(c.json);
    // The loaded object is a temporary that lives until the end of this statement, so the
    // reference given to check is valid throughout the call.
    c.check(*LoadFrom(c.json));
  }
}

// The place-name service: an accepted address, and a time-out of 1 to 300
// seconds.
TEST_F(ConfigTest, GpsServiceSettings) {
  struct Case {
    const char* json;
    const char* url;
    std::int32_t timeout;
  };
  const Case cases[] = {
      {"{}", "", 30},
      {R"({"image.gps.service.url": "https://geo.example.com/", "image.gps.service.timeout": 5})",
       "https://geo.example.com/", 5},
      {R"({"image.gps.service.url": "http://127.0.0.1:8080"})", "http://127.0.0.1:8080", 30},
      {R"({"image.gps.service.url": "http://[::1]:8080/x"})", "http://[::1]:8080/x", 30},
      {R"({"image.gps.service.url": "http://localhost"})", "http://localhost", 30},
      // Refused addresses leave no service set.
      {R"({"image.gps.service.url": "http://geo.example.com"})", "", 30},
      {R"({"image.gps.service.url": "geo.example.com"})", "", 30},
      {R"({"image.gps.service.url": "https://geo.example.com/?k=1"})", "", 30},
      {R"({"image.gps.service.url": "https://geo.example.com\u0000.evil"})", "", 30},
      {R"({"image.gps.service.url": 7})", "", 30},
      // The time-out stays within 1 to 300 seconds.
      {R"({"image.gps.service.timeout": 0})", "", 1},
      {R"({"image.gps.service.timeout": -4})", "", 1},
      {R"({"image.gps.service.timeout": 301})", "", 300},
      {R"({"image.gps.service.timeout": 300})", "", 300},
      {R"({"image.gps.service.timeout": 1})", "", 1},
      {R"({"image.gps.service.timeout": "10"})", "", 30},
      {R"({"image.gps.service.timeout": 9e15})", "", 30},
  };
  for (const Case& c : cases) {
    const auto config = LoadFrom(c.json);
    // Both fields are checked in each case, so a refused address must not disturb the time-out,
    // nor a bad time-out the address.
    EXPECT_EQ(config->Rename.GpsServiceUrl, c.url) << c.json;
    EXPECT_EQ(config->Rename.GpsServiceTimeout, c.timeout) << c.json;
  }
}

TEST_F(ConfigTest, DateFieldNames) {
  // 0 to 6 are the known fields. 7 and -1 lie just outside and fall back to the name of field 0.
  const std::pair<std::int32_t, const char*> names[] = {
      {0, "datetaken"},   {1, "datedigitized"}, {2, "datetimeoriginal"},
      {3, "gpsdatetime"}, {4, "modifydate"},    {5, "datecreated"},
      {6, "createdate"},  {7, "datetaken"},     {-1, "datetaken"},
  };
  for (const auto& [field, name] : names) EXPECT_EQ(TConfig::DateFieldToName(field), name) << field;
  // More names are read than are written: this one and the prefixed one below give 2, which
  // DateFieldToName turns into "datetimeoriginal".
  EXPECT_EQ(TConfig::DateFieldFromName("dateoriginal"), 2);
  EXPECT_EQ(TConfig::DateFieldFromName("exiftool_datetimeoriginal"), 2);
  EXPECT_EQ(TConfig::DateFieldFromName("DateOriginal"), 0);  // exact: the loader lower-cases first
}

TEST_F(ConfigTest, StructuredKeys) {
  // "columns.folders" is left out on purpose, and "left" and "methods.recent" hold values of mixed
  // types for the checks below.
  auto config = LoadFrom(R"({
    "columns.files": [{"type": 9, "width": 80, "align": "right"}, {"type": 3, "field": "artist"}],
    "windowsizes": {"main": {"width": 800, "height": 600, "maximized": true, "left": "x"}},
    "methods.defaults": {"replace": {"find": "a"}},
    "methods.recent": ["Replace", 5, true],
    "patterns": ["<Name>"],
    "fav_tags": []
  })");
  // ASSERT ends the test here on a wrong count, because Item(0) and Item(1) below need two
  // columns.
  ASSERT_EQ(config->FileColumns->Count(), 2u);
  EXPECT_EQ(config->FileColumns->Item(0).Caption, "Size");
  // 80 lies within the limits of 30 and 1000 and is therefore kept as written.
  EXPECT_EQ(config->FileColumns->Item(0).Width, 80);
  EXPECT_EQ(config->FileColumns->Item(0).Align, taRightJustify);
  EXPECT_EQ(config->FileColumns->Item(1).Caption, "artist");
  EXPECT_EQ(Captions(*config->FolderColumns), kBasicCaptions);  // absent: unchanged

  const TWindowSize& main = config->WindowSizes.at("main");
  EXPECT_EQ(main.Width, 800);
  EXPECT_EQ(main.Height, 600);
  EXPECT_EQ(main.Left, -1);  // wrong type: default
  // "top" and "monitors" are absent from the file, so this line and the next show their defaults.
  EXPECT_EQ(main.Top, -1);
  EXPECT_EQ(main.Monitors, 1);
  EXPECT_TRUE(main.Maximized);

  // Two levels: the method's name, then the name of its setting.
  EXPECT_EQ(config->MethodDefaults.at("replace").at("find"), "a");
  // Elements that are no texts are turned into text, neither dropped nor refused.
  EXPECT_EQ(config->RecentMethods, (std::vector<std::string>{"Replace", "5", "true"}));
  EXPECT_EQ(config->Patterns, (std::vector<std::string>{"<Name>"}));
  EXPECT_TRUE(config->FavTags.empty());
}

TEST_F(ConfigTest, MalformedFileRaises) {
  struct Case {
    const char* json;
    // Compared with what ClassName() returns, so one table can expect different exception classes.
    const char* className;
    const char* message;  // @ stands for the file
  };
  // Columns count from 1. In the second text the comma is at column 8 and the "}" that makes it
  // wrong at 9, which is the one reported. Text that is no JSON gives EJSONError with the
  // position; valid JSON of the wrong shape gives EInvalidCast without one. A column type written
  // as "5" is no number and is reported as -1, like a missing one.
  const Case cases[] = {
      {"not json", "EJSONError",
       "Settings file @: line 1, column 2: a word that is no JSON value (texts are written in double quotes; "
       "true, false and null in lower case)"},
      {"{\"a\": 1,}", "EJSONError",
       "Settings file @: line 1, column 9: a comma after the last member or element (JSON allows none before "
       "\"}\" or \"]\")"},
      {"{\"language\": \"\xFF\"}", "EJSONError",
       "Settings file @: line 1, column 15: a byte that is not UTF-8 (the file must be saved as UTF-8)"},
      {"{\"a\": \"C:\\dir\"}", "EJSONError",
       "Settings file @: line 1, column 10: a backslash starts an escape that JSON does not know (JSON "
       "writes a "
       "backslash as \"\\\\\", a line break as \"\\n\")"},
      {"[1, 2]", "EInvalidCast", "Invalid type cast"},
      {"\"text\"", "EInvalidCast", "Invalid type cast"},
      {R"({"columns.files": "Filename"})", "EInvalidCast", "Invalid type cast"},
      {R"({"columns.folders": {"type": 5}})", "EInvalidCast", "Invalid type cast"},
      {R"({"columns.files": [5]})", "EInvalidCast", "Invalid type cast"},
      {R"({"columns.files": [{"type": 16}]})", "Exception", "Invalid column type: 16"},
      {R"({"columns.files": [{"width": 100}]})", "Exception", "Invalid column type: -1"},
      {R"({"columns.files": [{"type": "5"}]})", "Exception", "Invalid column type: -1"},
      {R"({"windowsizes": []})", "EInvalidCast", "Invalid type cast"},
      {R"({"windowsizes": {"main": 5}})", "EInvalidCast", "Invalid type cast"},
      {R"({"methods.defaults": {"replace": [1]}})", "EInvalidCast", "Invalid type cast"},
      {R"({"methods.recent": "Replace"})", "EInvalidCast", "Invalid type cast"},
      {R"({"fav_tags": {}})", "EInvalidCast", "Invalid type cast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    WriteConfig(c.json);
    // Declared outside the try block, so that Loaded can still be read after the exception.
    TConfig config;
    try {
      config.Load();
      // Reached only when Load returns normally. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
      EXPECT_STREQ(e.ClassName(), c.className);
      std::string message = c.message;
      // The tree's path is known only at run time, so it is filled in here; messages without an @
      // stay as they are.
      if (const std::size_t at = message.find('@'); at != std::string::npos)
        message.replace(at, 1, tree_.Path("prog/BrixData/config.json"));
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_FALSE(config.Loaded);
  }
}

TEST_F(ConfigTest, ConfigFileThatIsAFolderRaises) {
  // Something with the file's name exists but cannot be read as a file. That must raise an error
  // and not pass for a missing file, which would silently give the defaults.
  tree_.MakeDir("prog/BrixData/config.json");
  TConfig config;
  EXPECT_THROW(config.Load(), EFileError);
}

// Settings load without the data folders, and the reason why they cannot be
// made is kept for a run that needs its undo list: the step that failed, the
// folder the program wanted.
TEST_F(ConfigTest, DataFoldersThatCannotBeMadeAreKeptWithTheReason) {
  struct Case {
    const char* name;
    std::string line;  // @ stands for the data folder
  };
  // The first case expects no problem line. In the other two the line names the folder whose
  // creation failed: the data folder itself, or UndoLists below it.
  const Case cases[] = {
      {"usable", ""},
      {"disk full", "Unable to create folder \"@\": No space left on device"},
      {"undo lists a file", "Unable to create folder \"@UndoLists/\": Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempTree tree;
    SetProgramFolderForTesting(tree.Path("prog"));
    // Paths worked out for the previous program folder must be forgotten, or this case would go on
    // using the folder of the one before.
    ResetPathCaches();
    // Ends in a slash, as the folder does in the messages; the fake below is given the same folder
    // without it.
    const std::string data = tree.Path("prog/BrixData/");
    testing::FakeSystemCalls fake;
    if (std::string(c.name) == "disk full")
      fake.Fail(testing::SysCall::MakeDir, ENOSPC, tree.Path("prog/BrixData"));
    // A plain file takes the place of the folder. BrixData itself exists then, so only the step
    // for UndoLists fails.
    if (std::string(c.name) == "undo lists a file") tree.WriteFile("prog/BrixData/UndoLists", "a file");
    tree.WriteFile("prog/globalsettings", "[globalsettings]\nlocation=1\n");
    TConfig config;
    {
      // The inner block keeps the fake calls to Load alone; the files above are written and the
      // tree is removed with the real ones.
      testing::SystemCallsGuard guard(fake);
      config.Load();
    }
    std::string line = c.line;
    if (const std::size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, data);
    EXPECT_EQ(config.DataFolderProblem, line);
    EXPECT_TRUE(config.Loaded);
  }
  // The trees of the loop are gone by now, so cached paths into them are dropped and the fixture's
  // folder is set again.
  ResetPathCaches();
  SetProgramFolderForTesting(tree_.Path("prog"));
}

}  // namespace
}  // namespace brix
