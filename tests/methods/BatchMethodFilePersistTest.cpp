// Method-list files: telling the INI form from the JSON form, decoding the
// file's text, the methods in file order, the collision rule and the header
// values, the errors, and the method factory's name lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "methods/BatchMethodFilePersist.h"
#include "support/ExpectThrow.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using json = nlohmann::json;

// Stands for a real method: remembers which id made it and what it read.
class TTestMethod : public TBatchMethod {
 public:
  explicit TTestMethod(std::string id) : Id(std::move(id)) {}
  // The id given by the constructor that made the object. GetMethodName returns it, so a test can
  // tell which entry of the factory was used.
  std::string Id;
  // Filled by a load from the INI form; the JSON form fills the member below instead.
  TKeyValueList Strings;
  json Json;

  std::string GetDisplayName() const override { return Id; }
  // These tests only load lists and never run them.
  void Apply(TRunContext&, TRenInfoList&) override {}
  // Keeps the pairs and sets nothing else. The Description and Active values that the INI tests
  // check therefore have to be set outside this override.
  void LoadFromStrings(const TKeyValueList& list) override { Strings = list; }
  void SaveToStrings(TKeyValueList&) const override {}
  std::string GetMethodName() const override { return Id; }
  std::string GetSummary() const override { return ""; }
  // The base class gets the object first, then the whole object is kept, so a test can look at
  // members that only a particular method would know.
  void LoadFromJSON(const json& object) override {
    TBatchMethod::LoadFromJSON(object);
    Json = object;
  }
};

// Each row holds the id, the older name and the display name, in that order; the tests pick them
// by index. Test constructors are registered under the id alone, so the other two names have to
// lead to it.
const std::vector<std::vector<std::string>> kMethodNames = {
    {"newname", "TRenMethod_NewName", "New Name"},
    {"newcase", "TRenMethod_NewCase", "New Case"},
    {"remove", "TRenMethod_Remove", "Remove"},
    {"replace", "TRenMethod_Replace", "Replace"},
    {"add", "TRenMethod_Add", "Add"},
    {"list", "TRenMethod_List", "List"},
    {"listreplace", "TRenMethod_ListReplace", "List replace"},
    {"timestamp", "TRenMethod_Timestamp", "Timestamp"},
    {"script", "TRenMethod_Script", "Script"},
    {"move", "TRenMethod_Move", "Move"},
    {"removepattern", "TRenMethod_RemovePattern", "Remove pattern"},
    {"trim", "TRenMethod_Trim", "Trim"},
    {"renumber", "TRenMethod_Renumber", "Renumber"},
    {"swap", "TRenMethod_Swap", "Swap"},
};

// "\xFF\xFE" or "\xFE\xFF" and the UTF-16 code units of the text.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Goes by code units, not characters: a character beyond U+FFFF arrives as two surrogates, whose
  // order stays the same while the bytes within each follow the byte order. The euro sign, U+20AC,
  // is written AC 20 in little-endian order and 20 AC in big-endian order.
  for (char16_t unit : text) {
    char hi = static_cast<char>(unit >> 8);
    char lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

class BatchMethodFilePersist : public ::testing::Test {
 protected:
  // What a load hands back; the caller's values start as move, "/keep/" and
  // pair renaming on, so that any change shows.
  struct Loaded {
    // Filled directly by the loader, so the methods made before an error can still be counted
    // after the exception.
    TBatchMethodList Methods;
    // Null until a load returns a rule. Tests use this to tell "no rule was set" from the default
    // rule "fail".
    std::unique_ptr<TNameCollisionRule> Rule;
    TBatchMode Mode = TBatchMode::Move;
    std::string OutputFolder = "/keep/";
    bool PairRename = true;

    // Casts to a reference, so a method that is not a TTestMethod throws and fails the test
    // instead of giving a null pointer.
    const TTestMethod& Method(size_t i) const { return dynamic_cast<const TTestMethod&>(*Methods.at(i)); }
    // Names the rule by its class. "newname" is what is left when no other class fits, so a new
    // rule class needs a line of its own here or it will pass for "newname".
    std::string RuleKey() const {
      if (Rule == nullptr) return "(none)";
      if (dynamic_cast<TNameCollisionRuleFail*>(Rule.get())) return "fail";
      if (dynamic_cast<TNameCollisionRuleIgnore*>(Rule.get())) return "ignore";
      if (dynamic_cast<TNameCollisionRuleAppendNumber*>(Rule.get())) return "append_number";
      if (dynamic_cast<TNameCollisionRuleAppendImgSubsec*>(Rule.get())) return "append_imgsubsec";
      if (dynamic_cast<TNameCollisionRuleAppendPattern*>(Rule.get())) return "append_pattern";
      return "newname";
    }
  };

  // The collision rule (by RuleKey), its separator and pattern, and the
  // header values a load leaves.
  struct Settings {
    // The tests fill this by position, so the order of the members matters. Rule holds what
    // RuleKey returns, not the text in the file.
    std::string Rule;
    std::string Separator;
    std::string Pattern;
    TBatchMode Mode;
    std::string OutputFolder;
    bool PairRename;
  };
  // The rule a file without one gives, and the caller's values untouched.
  static inline const Settings kUntouched = {"fail", "_", "", TBatchMode::Move, "/keep/", true};

  static void ExpectSettings(const Loaded& r, const Settings& expected) {
    // Comes before the null check so that a missing rule is reported as "(none)" along with the
    // rule that was expected.
    EXPECT_EQ(r.RuleKey(), expected.Rule);
    // Leaves only this helper, which is enough to keep the lines below from using a null rule; the
    // calling test goes on.
    ASSERT_NE(r.Rule, nullptr);
    EXPECT_EQ(r.Rule->Separator, expected.Separator);
    EXPECT_EQ(r.Rule->Pattern, expected.Pattern);
    EXPECT_EQ(r.Mode, expected.Mode);
    EXPECT_EQ(r.OutputFolder, expected.OutputFolder);
    EXPECT_EQ(r.PairRename, expected.PairRename);
  }

  void SetUp() override {
    for (const auto& names : kMethodNames) {
      const std::string id = names[0];
      // The id is captured by value because the constructor is called long after this loop has
      // ended.
      TBatchMethodPersist::SetMethodFactoryForTesting(id, [id] { return std::make_unique<TTestMethod>(id); });
    }
  }

  // Fills an object of the caller instead of returning one: when the load throws, the caller still
  // has the methods read so far. The settings are copied only after LoadFromFile returns, so an
  // error leaves them as they were.
  void Load(const std::string& bytes, Loaded& out) {
    tree_.WriteFile("list.brix", bytes);
    // What the file sets replaces the caller's values, as the console does.
    TMethodListSettings set = TBatchMethodPersist::LoadFromFile(tree_.Path("list.brix"), out.Methods);
    // Each setting is optional. One that the file does not give is skipped, so the caller's value
    // stays.
    if (set.Rule) out.Rule = std::move(set.Rule);
    if (set.BatchMode) out.Mode = *set.BatchMode;
    if (set.OutputFolder) out.OutputFolder = *set.OutputFolder;
    if (set.PairRename) out.PairRename = *set.PairRename;
  }

  testing::TempTree tree_;
};

TEST_F(BatchMethodFilePersist, FactoryTriesIdsLegacyNamesAndDisplayNamesExactly) {
  for (const auto& names : kMethodNames)
    for (const std::string& name : names) {
      // Each of the three names must give the same id, which shows that the older name and the
      // display name reach the constructor registered under the id.
      auto method = TBatchMethodPersist::CreateMethod(name);
      ASSERT_NE(method, nullptr) << name;
      EXPECT_EQ(method->GetMethodName(), names[0]) << name;
    }
  // Near misses of the valid names: other case, a space before or after, and the older prefix with
  // the new id. Names are neither trimmed nor case-folded, and the message repeats the name as it
  // was given.
  for (const std::string name : {"NewName", "newName", "New name", "NEWNAME", " newname", "newname ",
                                 "TRenMethod_newname", "TBatchMethodNewName", ""})
    EXPECT_THROW_MSG(TBatchMethodPersist::CreateMethod(name), Exception, "Unknown method (" + name + ")");
}

TEST_F(BatchMethodFilePersist, FactoryWithoutAConstructorIsUnknownAndResetRemovesTheSeam) {
  // Without its test constructor a method is made by its own class, or is
  // unknown while its class does not exist yet.
  const std::vector<std::string> available = TBatchMethodPersist::AvailableMethodIds();
  for (const auto& names : kMethodNames) {
    // A null constructor takes the test entry for this id away.
    TBatchMethodPersist::SetMethodFactoryForTesting(names[0], nullptr);
    // The list was fetched while the test constructors were in place. It must not count them, or
    // an id without a class would take the wrong branch.
    if (std::find(available.begin(), available.end(), names[0]) != available.end()) {
      // Asks by the older name, so the lookup of names is tested without a test constructor as
      // well.
      std::unique_ptr<TBatchMethod> method = TBatchMethodPersist::CreateMethod(names[1]);
      EXPECT_EQ(dynamic_cast<TTestMethod*>(method.get()), nullptr) << names[0];
      EXPECT_EQ(method->GetMethodName(), names[0]);
    } else {
      EXPECT_THROW_MSG(TBatchMethodPersist::CreateMethod(names[1]), Exception,
                       "Unknown method (" + names[1] + ")");
    }
    // Puts the test constructor back. The check after the loop needs the one for "swap", or the
    // reset would have nothing to remove.
    TBatchMethodPersist::SetMethodFactoryForTesting(
        names[0], [id = names[0]] { return std::make_unique<TTestMethod>(id); });
  }
  EXPECT_NE(dynamic_cast<TTestMethod*>(TBatchMethodPersist::CreateMethod("swap").get()), nullptr);
  TBatchMethodPersist::ResetMethodFactoriesForTesting();
  // "swap" has a class of its own, so after the reset it is still made, only no longer as a
  // TTestMethod.
  EXPECT_EQ(dynamic_cast<TTestMethod*>(TBatchMethodPersist::CreateMethod("swap").get()), nullptr);
  EXPECT_THROW_MSG(TBatchMethodPersist::CreateMethod("Nonsense"), Exception, "Unknown method (Nonsense)");
  // A constructor can be registered only under an id; the display name is refused here although
  // CreateMethod accepts it.
  EXPECT_THROW_MSG(TBatchMethodPersist::SetMethodFactoryForTesting("New Name", [] { return nullptr; }),
                   Exception, "Unknown method (New Name)");
}

// Every method class the factory holds is made by its id, its older name and
// its display name, and names itself by the same id and display name.
TEST(MethodFactory, EveryBuiltMethodIsMadeByEachOfItsNames) {
  const std::vector<std::string> available = TBatchMethodPersist::AvailableMethodIds();
  // These twelve must be there. The table has two more rows, "timestamp" and "script", which may
  // be missing from the list and are then passed over by the loop below.
  for (const std::string id : {"newname", "newcase", "remove", "replace", "add", "list", "listreplace",
                               "move", "removepattern", "trim", "renumber", "swap"})
    EXPECT_NE(std::find(available.begin(), available.end(), id), available.end()) << id;
  for (const auto& names : kMethodNames) {
    if (std::find(available.begin(), available.end(), names[0]) == available.end()) continue;
    for (const std::string& name : names) {
      std::unique_ptr<TBatchMethod> method = TBatchMethodPersist::CreateMethod(name);
      ASSERT_NE(method, nullptr) << name;
      EXPECT_EQ(method->GetMethodName(), names[0]) << name;
      // Checked for each name it was made by, so the display name must not depend on the name that
      // was asked for.
      EXPECT_EQ(method->GetDisplayName(), names[2]) << name;
      // A new method is active before anything has been loaded into it.
      EXPECT_TRUE(method->Active) << name;
    }
  }
}

TEST_F(BatchMethodFilePersist, IniFormLoadsMethodsInOrderAndTheSettings) {
  Loaded r;
  // Starts as the opposite of what the file says, so that the change to true can be seen.
  r.PairRename = false;
  Load(
      "[methods]\r\n"
      "m=methodname:\"New Name\";methoddescription:\"first; with a semicolon\";x:\"1\";\r\n"
      "m=methodname:\"TRenMethod_Add\";active:\"0\";\r\n"
      "other=methodname:\"swap\";\r\n"
      "[NameCollision]\r\n"
      "Rule=Append_Number\r\n"
      "separator=-\r\n"
      "pattern=<name>\r\n"
      "[HEADER]\r\n"
      "batchmode=COPY\r\n"
      "outputfolder=/out/<ext>/\r\n"
      "pairrename=1\r\n",
      r);
  // The key "m" occurs twice and "other" once, and all three entries count. The keys have no
  // meaning; the order of the lines decides.
  ASSERT_EQ(r.Methods.size(), 3u);
  EXPECT_EQ(r.Method(0).Id, "newname");
  // A semicolon inside the quotes belongs to the value and does not end it.
  EXPECT_EQ(r.Method(0).Description, "first; with a semicolon");
  EXPECT_EQ(r.Method(0).Strings.Value("x"), "1");
  EXPECT_EQ(r.Method(1).Id, "add");
  EXPECT_FALSE(r.Method(1).Active);
  EXPECT_EQ(r.Method(2).Id, "swap");
  // Section names, keys, the rule and the batch mode are read ignoring case. The tag in the output
  // folder is kept as text and not resolved during the load.
  ExpectSettings(r, {"append_number", "-", "<name>", TBatchMode::Copy, "/out/<ext>/", true});
}

TEST_F(BatchMethodFilePersist, IniFormDefaultsLeaveTheCallersValues) {
  Loaded r;
  // The unknown rule "overwrite" is no error and gives "fail", and an empty batch mode counts as
  // not given. An unknown batch mode that is not empty does throw.
  Load("[methods]\n[namecollision]\nrule=overwrite\n[header]\nbatchmode=\n", r);
  EXPECT_TRUE(r.Methods.empty());
  ExpectSettings(r, kUntouched);
}

TEST_F(BatchMethodFilePersist, IniPairRenameReadsTheFirstCharacter) {
  const std::vector<std::tuple<std::string, bool, bool>> cases = {
      // value, caller's value, result
      {"1", false, true},    {"10", false, true}, {"0", true, false}, {"yes", true, false},
      {"true", true, false}, {"", true, true},    {"", false, false}, {" 1", false, true},
  };
  // The first character decides, once blanks before it are gone: "10" and " 1" are on, "yes" and
  // "true" are off. An empty value leaves what the caller had, so it is tried with both.
  for (const auto& [value, before, after] : cases) {
    Loaded r;
    r.PairRename = before;
    Load("[header]\npairrename=" + value + "\n", r);
    EXPECT_EQ(r.PairRename, after) << "'" << value << "'";
  }
}

TEST_F(BatchMethodFilePersist, IniErrorsKeepTheMethodsLoadedBefore) {
  {
    Loaded r;
    // The second entry has no method name, so the factory is asked for an empty one. The method
    // made from the first entry stays in the list.
    EXPECT_THROW_MSG(Load("[methods]\n1=methodname:\"newname\";\n2=methoddescription:\"no name\";\n", r),
                     Exception, "Unknown method ()");
    ASSERT_EQ(r.Methods.size(), 1u);
    // The load never returned, so not even the default rule was set.
    EXPECT_EQ(r.Rule, nullptr);
  }
  {
    Loaded r;
    // The methods are read before the header, so "trim" is already in the list when the batch mode
    // fails. The message shows the mode in lower case.
    EXPECT_THROW_MSG(Load("[methods]\n1=methodname:\"trim\";\n[header]\nbatchmode=Shred\n", r), Exception,
                     "Batch mode not recognized (shred)");
    EXPECT_EQ(r.Methods.size(), 1u);
    EXPECT_EQ(r.Mode, TBatchMode::Move);
  }
}

TEST_F(BatchMethodFilePersist, JsonFormLoadsMethodsAndTheSettings) {
  Loaded r;
  r.PairRename = false;
  // The collision settings are members of the root whose names contain a dot, not an object of
  // their own. The rule and the batch mode are again read ignoring case.
  Load(R"({
    "methods": [
      {"methodname": "New Name", "description": "d1", "text": "abc"},
      {"methodname": "TRenMethod_NewName", "active": false},
      {"methodname": "renumber"}
    ],
    "namecollision.rule": "APPEND_PATTERN",
    "namecollision.separator": " - ",
    "namecollision.pattern": "<counter>",
    "batchmode": "Copy",
    "outputfolder": "/out/",
    "pairrename": true
  })",
       r);
  ASSERT_EQ(r.Methods.size(), 3u);
  EXPECT_EQ(r.Method(0).Id, "newname");
  EXPECT_EQ(r.Method(0).Description, "d1");
  // Members that only the method itself understands reach it unchanged.
  EXPECT_EQ(r.Method(0).Json.value("text", ""), "abc");
  // The same method may occur twice; each entry makes an object of its own.
  EXPECT_EQ(r.Method(1).Id, "newname");
  EXPECT_FALSE(r.Method(1).Active);
  EXPECT_EQ(r.Method(2).Id, "renumber");
  ExpectSettings(r, {"append_pattern", " - ", "<counter>", TBatchMode::Copy, "/out/", true});
}

TEST_F(BatchMethodFilePersist, JsonMembersOfTheWrongTypeOrCaseCountAsAbsent) {
  Loaded r;
  // Member names must match in case, unlike INI keys: "BatchMode" is ignored, so its "copy" does
  // not replace Move. The text "false" is not a boolean and leaves pair renaming on.
  Load(R"({"namecollision.rule": 2, "namecollision.separator": null, "namecollision.pattern": ["p"],
           "batchmode": 1, "outputfolder": {}, "pairrename": "false", "BatchMode": "copy",
           "Namecollision.rule": "ignore"})",
       r);
  EXPECT_TRUE(r.Methods.empty());
  ExpectSettings(r, kUntouched);

  Loaded off;
  // The number 1 would mean on, which is also the starting value. What shows is that it causes no
  // error; the load of a real false below is the one that changes the value.
  Load(R"({"pairrename": 1, "batchmode": "", "methods": []})", off);
  EXPECT_TRUE(off.PairRename);
  EXPECT_EQ(off.Mode, TBatchMode::Move);
  Load(R"({"pairrename": false})", off);
  EXPECT_FALSE(off.PairRename);
}

TEST_F(BatchMethodFilePersist, JsonErrors) {
  // Every error leaves the methods created before it in the list and sets no rule.
  struct Case {
    std::string content;
    // How many methods were made before the error and must still be in the list.
    size_t methodsKept;
  };
  // The expected exception differs in type and message, so each caller passes its own check; what
  // has to hold after any error is tested here once.
  auto check = [&](const Case& c, auto expect) {
    // Adds the file's content to each failure message, since many cases go through the same lines.
    SCOPED_TRACE(c.content);
    Loaded r;
    expect(r);
    EXPECT_EQ(r.Methods.size(), c.methodsKept);
    EXPECT_EQ(r.Rule, nullptr);
  };

  // A root, a method list or a method of another JSON type.
  const Case casts[] = {
      {"[{\"methodname\":\"newname\"}]", 0},
      {"[1]", 0},
      {"\"text\"", 0},
      {R"({"methods": {"methodname": "newname"}})", 0},
      {R"({"methods": "newname"})", 0},
      {R"({"methods": [{"methodname": "newname"}, 7]})", 1},
  };
  // The last case keeps one method: the list is worked through in order, and the first entry was
  // made before the 7 was reached. A list that is not an array fails before anything is made.
  for (const Case& c : casts)
    check(c, [&](Loaded& r) { EXPECT_THROW_MSG(Load(c.content, r), EInvalidCast, "Invalid type cast"); });

  // Text that is no JSON: the file, where and what (JsonValuesTest has the
  // words for each fault).
  const std::pair<Case, std::string> unparsable[] = {
      {{R"({"methods": [{"methodname": "newname"})", 0},
       "line 1, column 39: the file ends before the JSON value is complete"},
      {{"{\"a\":", 0}, "line 1, column 6: the file ends before the JSON value is complete"},
      {{"  \n", 0}, "line 2, column 1: the file holds no JSON value"},
      {{"[ methods]\nx=1\n", 0},
       "line 1, column 3: a word that is no JSON value (texts are written in double quotes; true, false and "
       "null in lower case)"},
      {{"{\"a\":1} x", 0}, "line 1, column 9: more text after the end of the JSON value"},
  };
  // No methods are kept, even where a complete one stands before the fault, because the whole text
  // is parsed before the first method is made. Where the text ends too early, the column is one
  // past its last character: five characters give column 6.
  for (const auto& [c, where] : unparsable)
    check(c, [&](Loaded& r) {
      EXPECT_THROW_MSG(Load(c.content, r), EJSONError,
                       "Method list file " + tree_.Path("list.brix") + ": " + where);
    });

  // A method name the factory does not know.
  const std::pair<Case, std::string> unknown[] = {
      {{R"({"methods": [{"methodname": "newname"}, {"methodname": "NewName"}]})", 1},
       "Unknown method (NewName)"},
      {{R"({"methods": [{"methodname": 5}]})", 0}, "Unknown method ()"},
      {{R"({"methods": [{}]})", 0}, "Unknown method ()"},
  };
  // A missing name and a name that is a number both count as empty. "NewName" is refused because
  // the factory compares names exactly.
  for (const auto& [c, message] : unknown)
    check(c, [&](Loaded& r) { EXPECT_THROW_MSG(Load(c.content, r), Exception, message); });
}

TEST_F(BatchMethodFilePersist, FormIsChosenByTheFirstTwoCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // content, the rule it selects (INI and JSON forms name it differently)
      {"[methods]\n[namecollision]\nrule=ignore\n", "ignore"},
      {"\xEF\xBB\xBF[header]\nbatchmode=copy\n[namecollision]\nrule=ignore\n", "ignore"},
      {"[_odd]\n[namecollision]\nrule=ignore\n", "ignore"},  // "_" lies between "Z" and "a"
      {"[z]\n[namecollision]\nrule=ignore\n", "ignore"},
      {"{\"namecollision.rule\": \"ignore\"}", "ignore"},
      {"\xEF\xBB\xBF{\"namecollision.rule\": \"newname\"}", "newname"},
      {"{}", "fail"},
  };
  // A "[" followed by a letter, or by "_", means INI; the errors above show that "[ methods]" and
  // "[1]" are read as JSON. A byte order mark is dropped before the two characters are looked at.
  // "{}" sets no rule and still gives "fail".
  for (const auto& [content, rule] : cases) {
    Loaded r;
    Load(content, r);
    EXPECT_EQ(r.RuleKey(), rule) << content;
  }
}

TEST_F(BatchMethodFilePersist, FilesWithoutContentLoadNothing) {
  for (const std::string& content :
       {std::string(), std::string("["), std::string("\xEF\xBB\xBF"), std::string("\xFF\xFE"),
        std::string("\xFE\xFF"), std::string("\xFF\xFE[")}) {
    // Less than two characters are left once a mark is taken off; the last one has only half a
    // UTF-16 unit after its mark.
    Loaded r;
    r.PairRename = false;
    // Too short to choose a form, so nothing is parsed. A file of two blanks and a line break is
    // long enough and gets a JSON error instead.
    EXPECT_NO_THROW(Load(content, r));
    EXPECT_TRUE(r.Methods.empty());
    // Stays null, whereas a file that was parsed but names no rule gives "fail".
    EXPECT_EQ(r.Rule, nullptr);
    EXPECT_EQ(r.Mode, TBatchMode::Move);
    EXPECT_EQ(r.OutputFolder, "/keep/");
    EXPECT_FALSE(r.PairRename);
  }
}

TEST_F(BatchMethodFilePersist, Utf16FilesInBothFormsAndByteOrders) {
  // Holds characters that take two, three and four bytes in UTF-8. The one in the folder name lies
  // beyond U+FFFF and needs two UTF-16 units, so a decoder that went unit by unit would break it.
  const std::u16string ini =
      u"[methods]\r\nm=methodname:\"Remove\";methoddescription:\"caf\u00E9 \u20AC\";\r\n"
      u"[header]\r\noutputfolder=/\u00FC/\U0001F600/\r\n";
  const std::u16string js =
      u"{\"methods\":[{\"methodname\":\"Remove\",\"description\":\"caf\u00E9 \u20AC\"}],"
      u"\"outputfolder\":\"/\u00FC/\U0001F600/\"}";
  // Runs both forms in both byte orders; all four must give the same UTF-8 texts.
  for (bool bigEndian : {false, true})
    for (const std::u16string* text : {&ini, &js}) {
      Loaded r;
      Load(Utf16(*text, bigEndian), r);
      ASSERT_EQ(r.Methods.size(), 1u);
      EXPECT_EQ(r.Method(0).Id, "remove");
      EXPECT_EQ(r.Method(0).Description, "caf\xC3\xA9 \xE2\x82\xAC");
      // The two units D83D DE00 have to be joined into U+1F600, which is F0 9F 98 80 in UTF-8.
      EXPECT_EQ(r.OutputFolder, "/\xC3\xBC/\xF0\x9F\x98\x80/");
    }
}

TEST_F(BatchMethodFilePersist, TextThatIsNotUtf8AndEncodingHeaders) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Not valid UTF-8, no mark: ISO-8859-1.
      {"[header]\noutputfolder=/caf\xE9/\x80/\n", "/caf\xC3\xA9/\xC2\x80/"},
      {"{\"outputfolder\": \"/caf\xE9/\"}", "/caf\xC3\xA9/"},
      // Valid UTF-8 stays as it is.
      {"[header]\noutputfolder=/caf\xC3\xA9/\n", "/caf\xC3\xA9/"},
      // A header names the encoding and is not part of the text.
      {"{%encoding cp1252}\r\n[header]\noutputfolder=/\x80/\n", "/\xE2\x82\xAC/"},
      {"{%encoding ISO-8859-1}\n{\"outputfolder\": \"/\xE9/\"}", "/\xC3\xA9/"},
      {"{%encoding utf-8}\n[header]\noutputfolder=/\xC3\xA9/\n", "/\xC3\xA9/"},
      {"{%encoding utf8}{\"outputfolder\": \"/x/\"}", "/x/"},
      // CP1258 holds a letter back to see whether an accent follows: the
      // last one of the file is kept too.
      {"{%encoding cp1258}\n[header]\noutputfolder=/x/a", "/x/a"},
      // An encoding the system does not know: as without a header.
      {"{%encoding no-such-code-page}\n[header]\noutputfolder=/\xC3\xA9/\n", "/\xC3\xA9/"},
  };
  // The byte 80 tells the encodings apart: as ISO-8859-1 it is U+0080, C2 80 in UTF-8, and as
  // CP1252 it is the euro sign, E2 82 AC. The header starts with "{", so it has to be removed
  // before the form is chosen, or the INI texts behind it would be taken for JSON. A line break
  // after it is optional.
  for (const auto& [content, folder] : cases) {
    Loaded r;
    Load(content, r);
    EXPECT_EQ(r.OutputFolder, folder) << content;
  }
}

}  // namespace
}  // namespace brix
