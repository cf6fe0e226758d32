// The script method: a table of scripts run in both stored forms, the item
// properties and the native functions scripts call, the source texts built
// around a script, the time, memory and stack limits (shortened here), the
// failures and the signal that end a run, new folders, names that are not
// UTF-8, and the stored forms with scripts of several lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Exceptions.h"
#include "common/Process.h"
#include "common/StrUtils.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_Script.h"
#include "methods/BatchMethod_Script_QuickJS.h"
#include "methods/ScriptText.h"
#include "support/AllocProbe.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/MethodTesting.h"
#include "tags/ItemTags.h"

namespace brix {
namespace {

using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Every test starts from the default limits (see TestMain.cpp).
class Script : public testing::MethodTest {
 protected:
  // The limits of the runs that follow: a shorter time, or less memory.
  static void SetLimits(std::int64_t timeMs, std::size_t memoryBytes = std::size_t{256} << 20) {
    TScriptLimits limits;
    limits.TimeBaseMs = timeMs;
    limits.TimePerItemMs = 0;
    limits.MemoryBaseBytes = memoryBytes;
    limits.MemoryPerItemBytes = 0;
    SetScriptLimitsForTesting(&limits);
  }
};

// Items "/photos/<name>" whose new name starts as the old one, owned here.
struct TItems {
  TRunContext Run;
  std::vector<std::unique_ptr<TRenInfo>> Owned;
  TRenInfoList List;
  explicit TItems(const std::vector<std::string>& names) {
    // No ExifTool program is asked unless a test says so.
    Run.ExifTool.Loader = [](TRunContext&, TRenInfo&) {};
    for (const std::string& name : names) {
      Owned.push_back(std::make_unique<TRenInfo>("/photos/" + name, true));
      Owned.back()->NewName = name;
      Owned.back()->ResetNewPath();
      List.push_back(Owned.back().get());
    }
  }
  TRenInfo& operator[](std::size_t i) { return *Owned[i]; }
};

void ApplyScript(TItems& items, const std::string& script, TApplyTo applyTo = kApplyToNameAndExtension,
                 const std::string& prescript = "") {
  TBatchMethodScript method;
  method.Script = script;
  method.Prescript = prescript;
  method.ApplyTo = applyTo;
  method.ApplyIfActive(items.Run, items.List);
}

// What an expression gives inside the item function, for the first item:
// its type and its text as "type:text", or the message of a failed run.
std::string Evaluate(const std::string& expression, TItems& items) {
  ApplyScript(items, "var r = (" + expression + "); return typeof r + ':' + String(r);");
  return items[0].ErrorCode == TStatus::Ok ? items[0].NewName : "status " + items[0].ErrorMessage;
}

TEST_F(Script, TableInBothStoredForms) {
  const std::vector<testing::TMethodCase> cases = {
      // The default script keeps the name; the result replaces the apply-to part.
      {R"({})", {{"a.jpg", "a.jpg"}, {"b", "b"}}},
      {R"({"script": ""})", {{"a.jpg", "a.jpg"}}},
      {R"({"script": "return 'photo';"})", {{"a.jpg", "photo.jpg"}, {"b", "photo"}}},
      {R"({"script": "return 'jpg';", "applyto": "extension"})", {{"a.png", "a.jpg"}, {"b", "b.jpg"}}},
      {R"({"script": "return '.jpg';", "applyto": "extension"})", {{"a.png", "a.jpg"}}},
      {R"({"script": "return '';", "applyto": "extension"})", {{"a.png", "a."}}},
      {R"({"script": "return 'x.y';", "applyto": "nameandextension"})", {{"a.png", "x.y"}}},
      // Nothing returned keeps the new name; other values become text.
      {R"({"script": "var x = 1;"})", {{"a.jpg", "a.jpg"}}},
      {R"({"script": "return null;"})", {{"a.jpg", "a.jpg"}}},
      {R"({"script": "return 42;"})", {{"a.jpg", "42.jpg"}}},
      {R"({"script": "return {};"})", {{"a.jpg", "[object Object].jpg"}}},
      {R"({"script": "return 1.5;"})", {{"a.jpg", "1.5.jpg"}}},
      // A zero character stays in the name (the run strips it later).
      {R"({"script": "return 'a\\0b';"})", {{"a.jpg", std::string("a\0b.jpg", 7)}}},
      // Index, item and this; the app object and its other names.
      {R"({"script": "return item.newBasename + '_' + index;"})",
       {{"a.jpg", "a_0.jpg"}, {"b.jpg", "b_1.jpg"}}},
      {R"({"script": "return (this === item) + '' + (items[index] === item);"})",
       {{"a.jpg", "truetrue.jpg"}}},
      {R"({"script": "return app.currentIndex + '/' + app.itemCount + (app.currentItem === item);"})",
       {{"a.jpg", "0/2true.jpg"}, {"b.jpg", "1/2true.jpg"}}},
      {R"({"script": "return app.prevItem == null ? 'first' : app.prevItem.name;"})",
       {{"a.jpg", "first.jpg"}, {"b.jpg", "a.jpg"}}},
      {R"({"script": "return app.getItem(1).name + (document === app) + (window === app);"})",
       {{"a.jpg", "btruetrue.jpg"}, {"b.jpg", "btruetrue.jpg"}}},
      {R"({"script": "return item.name + item.NEWNAME + item.Ext + item.index;"})",
       {{"a.jpg", "aa.jpg.jpg0.jpg"}}},
      // An earlier item's new name is seen by the later ones.
      {R"({"script": "return index == 0 ? 'z' : app.prevItem.newName;"})",
       {{"a.jpg", "z.jpg"}, {"b.jpg", "z.jpg.jpg"}}},
      // Global code of the prescript is seen by the item function.
      {R"({"prescript": "var n = 10; function f(i) { return 'p' + (n + i); }", "script": "return f(index);"})",
       {{"a.jpg", "p10.jpg"}, {"b.jpg", "p11.jpg"}}},
      // Writing another property changes nothing and raises nothing.
      {R"({"script": "item.title = 'x'; item.name = 'y'; return item.title + item.name;"})",
       {{"a.jpg", "a.jpg"}}},
      {R"({"script": "item.newName = 'w.txt';", "applyto": "nameandextension"})", {{"a.jpg", "w.txt"}}},
      {R"({"script": "return app.parseTags('<name>-<ext>') + parseTags(1, '<name>');"})",
       {{"a.jpg", "a-jpgb.jpg"}, {"b.jpg", "b-jpgb.jpg"}}},
      // Failures: every item fails with the engine's text; names the loop
      // already wrote stay.
      {R"({"script": "if (index == 1) throw new Error('x'); return 'n' + index;"})",
       {{"a.jpg", "n0.jpg", 124, "Error: x"},
        {"b.jpg", "b.jpg", 124, "Error: x"},
        {"c.jpg", "c.jpg", 124, "Error: x"}}},
      {R"({"script": "throw 'plain';"})", {{"a.jpg", "a.jpg", 124, "plain"}}},
      {R"({"script": "throw '';"})", {{"a.jpg", "a.jpg", 124, "Script error"}}},
      {R"({"script": "throw {toString: function() { throw 1; }};"})",
       {{"a.jpg", "a.jpg", 124, "Script error"}}},
      {R"({"script": "return Symbol();"})",
       {{"a.jpg", "a.jpg", 124, "TypeError: cannot convert symbol to string"}}},
      {R"({"script": "return 'x'.repeat(1e6);"})",
       {{"a.jpg", "a.jpg", 124, "RangeError: newName longer than 4096 bytes"}}},
      {R"({"script": "return 'x'.repeat(4092);"})", {{"a.jpg", std::string(4092, 'x') + ".jpg"}}},
      // A line comment at the end swallows the item function's closing brace.
      {R"({"script": "return 'a'; // note"})",
       {{"a.jpg", "a.jpg", 124, "SyntaxError: unexpected token in expression: ''"}}},
      {R"({"prescript": "var = 1;"})", {{"a.jpg", "a.jpg", 124, "SyntaxError: variable name expected"}}},
      {R"({"script": "return nothing;"})",
       {{"a.jpg", "a.jpg", 124, "ReferenceError: 'nothing' is not defined"}}},
      // Statuses before the run do not matter to the script; a failure
      // replaces them.
      {R"({"script": "return item.errorcode;"})",
       {{.OldName = "a.jpg", .NewName = "105.jpg", .Status = 105, .StatusBefore = 105}}},
  };
  testing::ExpectMethodCases("script", cases);
}

TEST_F(Script, PropertiesOfAnItem) {
  TItems items({"Holiday.JPG"});
  TRenInfo& item = items[0];
  item.SetSize(3221225472);
  item.IsImage = true;
  item.ErrorMessage = "note";
  item.SetModifiedDate(45000.5);  // 2023-03-15 12:00:00
  item.SetCreatedDate(0);
  item.NewName = "new.name.png";
  const std::pair<std::string, std::string> cases[] = {
      {"item.name", "string:Holiday"},
      {"item.newname", "string:new.name.png"},
      {"item.NewName", "string:new.name.png"},
      {"item.path", "string:/photos/"},
      {"item.newpath", "string:/photos/"},
      {"item.ext", "string:.JPG"},
      {"item.extension", "string:.JPG"},
      {"item.newext", "string:.png"},
      {"item.newbasename", "string:new.name"},
      {"item.filename", "string:/photos/Holiday.JPG"},
      {"item.errormessage", "string:note"},
      {"item.errorcode", "number:100"},
      {"item.size", "number:3221225472"},
      {"item.isimage", "boolean:true"},
      {"item.isvideo", "boolean:false"},
      {"item.isaudio", "boolean:false"},
      {"item.isdocument", "boolean:false"},
      {"item.mediatype", "string:image"},
      {"item.modifieddate", "string:2023-03-15 12:00:00"},
      {"item.createddate", "object:null"},
      {"item.mediadate", "object:null"},
      // Any other name is a metadata value, "" while the item has none.
      {"item.Artist", "string:"},
      {"item.metadata('artist')", "string:"},
      {"app.metadata('artist')", "string:"},
      {"item.index", "number:0"},
      {"item[Symbol.iterator]", "string:"},
  };
  for (const auto& [expression, expected] : cases) {
    item.NewName = "new.name.png";
    item.SetErrorCode(TStatus::Ok);
    item.ErrorMessage = "note";
    EXPECT_EQ(Evaluate(expression, items), expected) << expression;
  }
}

TEST_F(Script, NativeFunctions) {
  const std::pair<std::string, std::string> cases[] = {
      // The index is converted to a 32-bit integer; an index outside the
      // list, one that cannot be converted, or too few arguments give
      // undefined (the engine pads the arguments, so their count decides).
      {"parseTags(0, '<name>')", "string:a"},
      {"parseTags('0', '<ext>')", "string:jpg"},
      {"parseTags(4294967296, '<name>')", "string:a"},
      {"parseTags(1, '<name>')", "undefined:undefined"},
      {"parseTags(-1, '<name>')", "undefined:undefined"},
      {"parseTags(Symbol(), '<name>')", "undefined:undefined"},
      {"parseTags(0)", "undefined:undefined"},
      {"parseTags()", "undefined:undefined"},
      // A text that cannot be converted is "".
      {"parseTags(0, Symbol())", "string:"},
      {"parseTags(0, {toString: function() { throw 1; }})", "string:"},
      {"RenInfoProperty(0, 'NAME')", "string:a"},
      {"RenInfoProperty(0)", "undefined:undefined"},
      {"RenInfoProperty(0, {toString: function() { return 'ext'; }})", "string:.jpg"},
      {"metadata(0, 'title')", "string:"},
      {"metadata(0)", "undefined:undefined"},
      {"exifToolValue(0, 'make')", "string:"},
      {"exifToolValue(0)", "undefined:undefined"},
      {"SetRenInfoProperty(0, 'title', 'x')", "boolean:true"},
      {"SetRenInfoProperty(0, 'newname')", "undefined:undefined"},
      {"SetRenInfoProperty(1, 'newname', 'x')", "undefined:undefined"},
      {"appLog(0)", "undefined:undefined"},
      {"appLog(0, 'x')", "undefined:undefined"},
      {"appLog(5, 'x')", "undefined:undefined"},
      {"typeof appLog + appLog.length", "string:function1"},
  };
  for (const auto& [expression, expected] : cases) {
    TItems items({"a.jpg"});
    EXPECT_EQ(Evaluate(expression, items), expected) << expression;
  }

  // A caught failure of a conversion goes on as if nothing was thrown.
  TItems items({"a.jpg"});
  ApplyScript(items,
              "var t = parseTags(0, {toString: function() { throw new Error('e'); }}); "
              "return 'ok' + t;");
  EXPECT_EQ(items[0].NewName, "ok");
  EXPECT_EQ(items[0].ErrorCode, TStatus::Ok);
}

TEST_F(Script, SetRenInfoPropertySetsOnlyNameAndFolder) {
  TItems items({"a.jpg", "b.jpg"});
  ApplyScript(items, "SetRenInfoProperty(1, 'NewName', 42); SetRenInfoProperty(1, 'size', 1);");
  EXPECT_EQ(items[1].NewName, "42");
  EXPECT_EQ(items[1].Size(), -1);
  EXPECT_EQ(items[0].NewName, "a.jpg");
}

TEST_F(Script, NewFolders) {
  const std::pair<std::string, std::string> cases[] = {
      // Relative folders start at the item's old folder, steps folded.
      {"sub", "/photos/sub"},
      {"sub/deeper/", "/photos/sub/deeper/"},
      {"../other", "/other"},
      {"./x/../y", "/photos/y"},
      {"/elsewhere/z", "/elsewhere/z"},
      // "" keeps the old folder.
      {"", "/photos/"},
  };
  for (const auto& [folder, expected] : cases) {
    TItems items({"a.jpg"});
    ApplyScript(items, "item.newPath = " + json(folder).dump() + ";");
    EXPECT_EQ(items[0].NewPath(), expected) << folder;
    EXPECT_EQ(items[0].ErrorCode, TStatus::Ok) << folder;
  }

  TItems items({"a.jpg"});
  ApplyScript(items, "item.newPath = '/x'.repeat(2049);");
  EXPECT_EQ(items[0].ErrorCode, TStatus::ScriptError);
  EXPECT_EQ(items[0].ErrorMessage, "RangeError: newPath longer than 4096 bytes");
  EXPECT_EQ(items[0].NewPath(), "/photos/");
}

TEST_F(Script, Logs) {
  TItems items({"a.jpg", "b.jpg"});
  ApplyScript(items, "log('one'); console.log({k: [1]}); app.log(index); appLog(0, 'x', 2, null); return;",
              kApplyToName, "log('pre'); console.log('pre');");
  EXPECT_EQ(items[0].ScriptLog(), "one\r\n{\n  \"k\": [\n    1\n  ]\n}\r\n0\r\nx, 2, null\r\nx, 2, null\r\n");
  EXPECT_EQ(items[1].ScriptLog(), "one\r\n{\n  \"k\": [\n    1\n  ]\n}\r\n1\r\n");

  // An item's log keeps its first 64 KiB.
  TItems many({"a.jpg"});
  ApplyScript(many, "for (var i = 0; i < 100; i++) log('x'.repeat(1000));");
  EXPECT_EQ(many[0].ScriptLog().size(), std::size_t{64} << 10);
  EXPECT_EQ(many[0].ErrorCode, TStatus::Ok);
}

// The logs of a whole run share one bound (1 MiB): 20 items logging 64 KiB
// each keep 1 MiB together, and once it is reached a log call keeps nothing,
// in this method and in any later one of the run. A run's items keep what
// they had.
TEST_F(Script, LogsOfARunShareOneBound) {
  constexpr std::size_t kItemLog = std::size_t{64} << 10;
  EXPECT_EQ(TRunContext::kScriptLogLimit, std::size_t{1} << 20);
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("f" + std::to_string(i) + ".jpg");
  TItems items(names);
  ApplyScript(items, "log('x'.repeat(70000));");
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(items[i].ScriptLog().size(), kItemLog) << i;
  for (std::size_t i = 16; i < 20; ++i) EXPECT_EQ(items[i].ScriptLog(), "") << i;
  EXPECT_EQ(items.Run.ScriptLogBytes, std::size_t{1} << 20);
  ApplyScript(items, "log('more'); return 'new' + index;");
  EXPECT_EQ(items[19].ScriptLog(), "");
  EXPECT_EQ(items[19].NewName, "new19");
  EXPECT_EQ(items[19].ErrorCode, TStatus::Ok);
  EXPECT_EQ(items[0].ScriptLog().size(), kItemLog);

  // A line that meets the bound keeps what fits of it.
  TItems small({"a.jpg", "b.jpg"});
  small.Run.ScriptLogLimit = 10;
  ApplyScript(small, "log('abcdefgh');");
  EXPECT_EQ(small[0].ScriptLog(), "abcdefgh\r\n");
  EXPECT_EQ(small[1].ScriptLog(), "");
  small.Run.ScriptLogBytes = 4;
  ApplyScript(small, "appLog(index, index, 'xyz');");
  EXPECT_EQ(small[0].ScriptLog(), "abcdefgh\r\n0, xyz");
  EXPECT_EQ(small[1].ScriptLog(), "");
}

// The first n bytes of the unit repeated.
std::string RepeatTo(const std::string& unit, std::size_t n) {
  std::string text;
  while (text.size() < n) text += unit;
  text.resize(n);
  return text;
}

TEST_F(Script, LogConvertsOnlyWhatItKeeps) {
  // Huge values are logged as their first 64 KiB, exactly as converting the
  // whole value and then cutting it would: whatever the characters, wherever
  // a character or a surrogate pair meets the cut, over several arguments
  // and several calls. No copy of the value is made on the program's side,
  // and the engine's memory limit (40 MiB here, which the whole UTF-8 text
  // of the 20 MB string of "\u20ac" would pass) does not get in the way.
  constexpr std::size_t kLog = std::size_t{64} << 10;
  const std::string euro = "\xE2\x82\xAC";
  const std::string smile = "\xF0\x9F\x98\x80";
  std::vector<std::pair<std::string, std::string>> cases = {
      {"log('x'.repeat(2e7));", RepeatTo("x", kLog)},
      {"console.log('\\u00e9'.repeat(1e7));", RepeatTo("\xC3\xA9", kLog)},
      {"log('\\u20ac'.repeat(1e7));", RepeatTo(euro, kLog)},
      {"log('\\ud83d\\ude00'.repeat(5e6));", RepeatTo(smile, kLog)},
      // Lone surrogates: the low ones for bytes 80-FF are bytes, others U+FFFD.
      {"log('\\udce9'.repeat(1e7));", RepeatTo("\xE9", kLog)},
      {"log('\\ud800'.repeat(1e7));", RepeatTo("\xEF\xBF\xBD", kLog)},
      {"appLog(0, 'a'.repeat(40000), 'b'.repeat(1e7), 'c');",
       std::string(40000, 'a') + ", " + std::string(kLog - 40002, 'b')},
      {"log('a'.repeat(65000)); log('\\u20ac'.repeat(1e7)); log('more');",
       std::string(65000, 'a') + "\r\n" + RepeatTo(euro, kLog - 65002)},
      {"log({s: 'x'.repeat(1e6)});", RepeatTo("{\n  \"s\": \"" + std::string(kLog, 'x'), kLog)},
      {"log(12); log('\\u20ac');", "12\r\n" + euro + "\r\n"},
  };
  for (std::size_t xs = kLog - 4; xs <= kLog; ++xs)
    cases.push_back({"log('x'.repeat(" + std::to_string(xs) + ") + '\\ud83d\\ude00'.repeat(3));",
                     (std::string(xs, 'x') + smile + smile + smile + "\r\n").substr(0, kLog)});

  SetLimits(30000, std::size_t{40} << 20);
  for (const auto& [script, log] : cases) {
    TItems items({"a.jpg"});
    testing::AllocationProbe probe;
    ApplyScript(items, script + " return 'x';");
    EXPECT_LT(probe.Largest(), testing::kOneMiB) << script;
    EXPECT_EQ(items[0].ErrorMessage, "") << script;
    EXPECT_EQ(items[0].NewName, "x") << script;
    EXPECT_TRUE(items[0].ScriptLog() == log) << script << ": " << items[0].ScriptLog().size() << " bytes";
  }
}

TEST_F(Script, TimeLimitHoldsInsideNatives) {
  TRunContext run;
  // The engine asks for the time only every so many steps: a short script
  // whose native calls take long still ends with the time-out, which the
  // script cannot catch, and nothing after it runs.
  testing::FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);
  SetLimits(3000);
  for (const char* script : {"exifToolValue(index, 'make'); return 'x';",
                             "try { app.exifToolValue('make'); } catch (e) {} log('late'); return 'x';",
                             "try { app.exifToolValue('make'); } finally { log('late'); }"}) {
    TItems items({"a.jpg", "b.jpg", "c.jpg"});
    items.Run.ExifTool.Loader = [&fake](TRunContext&, TRenInfo&) { fake.SetMonotonicMs(6000); };
    fake.SetMonotonicMs(1000);
    ApplyScript(items, script);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i].ErrorCode, TStatus::ScriptError) << script;
      EXPECT_EQ(items[i].ErrorMessage, "Script timeout: Running time: 5000ms") << script;
      EXPECT_EQ(items[i].ScriptLog(), "") << script;
    }
    EXPECT_EQ(items[0].NewName, "a.jpg") << script;
  }

  // A log call once the time is up logs nothing and ends the run, in the
  // prescript as in the item function.
  SetLimits(0);
  for (const auto& [prescript, script] :
       {std::pair<const char*, const char*>{"log('x'.repeat(1e6));", "return 'x';"},
        {"", "try { log(index); } catch (e) {} return 'x';"}}) {
    TItems items({"a.jpg", "b.jpg"});
    ApplyScript(items, script, kApplyToName, prescript);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(items[i].ErrorCode, TStatus::ScriptError) << script;
      EXPECT_EQ(items[i].ErrorMessage, "Script timeout: Running time: 0ms") << script;
      EXPECT_EQ(items[i].ScriptLog(), "") << script;
      EXPECT_EQ(items[i].NewName, i == 0 ? "a.jpg" : "b.jpg") << script;
    }
  }
}

TEST_F(Script, ExifToolValues) {
  TItems items({"a.jpg", "b.jpg", "c.jpg"});
  items[0].MutableMeta().MutableExifToolValues().AddValue("make", "Canon/EOS");
  items[0].MutableMeta().SetExifToolLoaded(true);
  // A missing ExifTool program: as the tag does, the item gets 125 with the
  // reason (unless it had failed before) and the value is "".
  items.Run.ExifTool.Loader = [](TRunContext&, TRenInfo&) {
    throw EExifToolError("ExifTool not found (/opt/brixc/exiftool)");
  };
  items[2].SetErrorCode(TStatus::TagError);
  ApplyScript(items, "return app.exifToolValue('Make') + '|' + parseTags(index, '<exiftool:make>');");
  EXPECT_EQ(items[0].NewName, "Canon/EOS|Canon-EOS");
  EXPECT_EQ(items[0].ErrorCode, TStatus::Ok);
  EXPECT_EQ(items[1].NewName, "|");
  EXPECT_EQ(items[1].ErrorCode, TStatus::NoExifToolValue);
  EXPECT_EQ(items[1].ErrorMessage, "ExifTool not found (/opt/brixc/exiftool)");
  EXPECT_EQ(items[2].ErrorCode, TStatus::TagError);
}

TEST_F(Script, ProgramFailureInANativeEndsTheRunWithItsException) {
  // Caught by the script or not, the failure stops it and Apply raises it
  // once the engine is freed.
  for (const char* script :
       {"return exifToolValue(0, 'make');", "try { exifToolValue(0, 'make'); } catch (e) {} for (;;) {}",
        "try { exifToolValue(0, 'make'); } catch (e) {} return 'done';"}) {
    TItems items({"a.jpg"});
    items.Run.ExifTool.Loader = [](TRunContext&, TRenInfo&) { throw Exception("broken"); };
    EXPECT_THROW_MSG(ApplyScript(items, script), Exception, "broken") << script;
    EXPECT_EQ(items[0].ErrorCode, TStatus::Ok) << script;
  }
}

TEST_F(Script, TimeLimit) {
  SetLimits(150);
  const char* const scripts[] = {
      "for (;;) {}",
      // The interruption cannot be caught, and no later text replaces it.
      "for (;;) { try { for (;;) {} } catch (e) {} }",
      "try { for (;;) {} } finally { throw new Error('late'); }",
      // A match that backtracks for hours is stopped too.
      "return /(a+)+$/.test('a'.repeat(40) + '!');",
      "return ('a'.repeat(40) + '!').replace(/(a|aa)+$/g, 'x');",
      // So are the engine's loops over 2^53 missing elements.
      "var a = []; a.length = 4294967295; return a.indexOf(1);",
      "return Array.prototype.every.call({length: 2 ** 53 - 1}, function() { return true; });",
      "return Array.prototype.join.call({length: 2 ** 53 - 1}, '');",
      "return Array.prototype.lastIndexOf.call({length: 2 ** 53 - 1}, 1);",
      // A native whose conversion the limit stopped lets the stop go on.
      "var t = parseTags(index, {toString: function() { for (;;) {} }}); return 'x';",
      "try { app.log({toJSON: function() { for (;;) {} }}); } catch (e) {} return 'x';",
  };
  for (const char* script : scripts) {
    TItems items({"a.jpg", "b.jpg"});
    const std::int64_t start = MonotonicMs();
    ApplyScript(items, script);
    const std::int64_t elapsed = MonotonicMs() - start;
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(items[i].ErrorCode, TStatus::ScriptError) << script;
      EXPECT_THAT(items[i].ErrorMessage, MatchesRegex("Script timeout: Running time: [0-9]+ms")) << script;
      EXPECT_EQ(items[i].NewName, i == 0 ? "a.jpg" : "b.jpg") << script;
    }
    EXPECT_GE(elapsed, 150) << script;
    EXPECT_LT(elapsed, 2000) << script;
  }

  // The limit covers the prescript too.
  TItems items({"a.jpg"});
  ApplyScript(items, "return 'x';", kApplyToName, "while (true) {}");
  EXPECT_THAT(items[0].ErrorMessage, HasSubstr("Script timeout"));
  EXPECT_EQ(items[0].NewName, "a.jpg");
}

// Ctrl-C while a script runs, in its own code or in a native that expands
// tags: the script stops at once and the run ends, the items untouched.
TEST_F(Script, ASignalStopsTheScriptAndEndsTheRun) {
  SetLimits(30000);
  for (const char* script : {"for (;;) {}", "for (;;) { parseTags(index, '<name>'); }"}) {
    TItems items({"a.jpg"});
    const TInterruptCatcher interrupts;
    std::thread presser([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      kill(getpid(), SIGINT);
    });
    const std::int64_t start = MonotonicMs();
    EXPECT_THROW_MSG(ApplyScript(items, script), EInterrupted, "Batch interrupted before any change")
        << script;
    presser.join();
    EXPECT_LT(MonotonicMs() - start, 10000) << script;
    EXPECT_EQ(items[0].ErrorCode, TStatus::Ok) << script;
  }
}

// An interrupt raised inside a native (Ctrl-C while ExifTool runs for a tag
// or for the lookup of a value) passes every catch of the script: the run
// ends, and no item gets a name or a status.
TEST_F(Script, AnInterruptInsideANativePassesTheScriptsCatch) {
  SetLimits(30000);
  for (const char* call : {"parseTags(index, '<exiftool:Make>')", "exifToolValue(index, 'Make')"}) {
    SCOPED_TRACE(call);
    TItems items({"a.jpg", "b.jpg"});
    items.Run.ExifTool.Loader = [](TRunContext&, TRenInfo&) {
      std::raise(SIGINT);
      throw EInterrupted(kInterruptedBeforeAnyChange);
    };
    const TInterruptCatcher interrupts;
    EXPECT_THROW_MSG(ApplyScript(items, std::string("try { ") + call +
                                            "; } catch (e) {} for (;;) { try {} catch (e) {} }"),
                     EInterrupted, kInterruptedBeforeAnyChange);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(items[i].ErrorCode, TStatus::Ok);
      EXPECT_EQ(items[i].NewName, i == 0 ? "a.jpg" : "b.jpg");
    }
  }
}

TEST_F(Script, TimeLimitGrowsWithTheItems) {
  TScriptLimits limits;
  limits.TimeBaseMs = 100;
  limits.TimePerItemMs = 2;
  SetScriptLimitsForTesting(&limits);
  TItems items(std::vector<std::string>(100, "a.jpg"));
  ApplyScript(items, "for (;;) {}");
  const std::string& message = items[0].ErrorMessage;
  ASSERT_THAT(message, MatchesRegex("Script timeout: Running time: [0-9]+ms"));
  EXPECT_GE(std::stoll(message.substr(30)), 300);
}

TEST_F(Script, MemoryAndStackLimits) {
  // Time enough for an unoptimised build on a loaded machine: the natives
  // that set the new names see the time limit.
  SetLimits(50000, std::size_t{64} << 20);
  const std::pair<std::string, std::string> cases[] = {
      {"var a = []; for (;;) a.push('x'.repeat(1e7));", "InternalError: out of memory"},
      {"var s = 'x'; for (;;) s = s + s;", "InternalError: out of memory"},
      {"function f() { return f() + 1; } return f();", "InternalError: stack overflow"},
  };
  for (const auto& [script, message] : cases) {
    TItems items({"a.jpg"});
    ApplyScript(items, script);
    EXPECT_EQ(items[0].ErrorCode, TStatus::ScriptError) << script;
    EXPECT_EQ(items[0].ErrorMessage, message) << script;
  }
  // Garbage held in cycles is collected well before the limit. (Each string
  // is a copy of one made once: repeat() is slow in an unoptimised build.)
  TItems items({"a.jpg"});
  ApplyScript(items,
              "var x = 'x'.repeat(1e6); for (var i = 0; i < 200; i++) { var o = {s: x + i}; o.self = o; } "
              "return 'ok';");
  EXPECT_EQ(items[0].ErrorMessage, "");
  EXPECT_EQ(items[0].NewName, "ok");
}

TEST_F(Script, EngineThatCannotStartFailsEveryItem) {
  // Too little memory for the engine's own start.
  SetLimits(3000, 4096);
  TItems items({"a.jpg", "b.jpg"});
  ApplyScript(items, "return 'x';");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(items[i].ErrorCode, TStatus::ScriptError);
    EXPECT_EQ(items[i].ErrorMessage, "Script engine could not be started");
    EXPECT_EQ(items[i].NewName, i == 0 ? "a.jpg" : "b.jpg");
  }
}

TEST_F(Script, EachRunStartsAFreshEngine) {
  TItems items({"a.jpg"});
  ApplyScript(items, "return 'x';", kApplyToName, "var kept = 'first';");
  ApplyScript(items, "return typeof kept;", kApplyToName);
  EXPECT_EQ(items[0].NewName, "undefined.jpg");
}

TEST_F(Script, NamesThatAreNotUtf8KeepTheirBytes) {
  TItems items({"caf\xE9.txt", "\xFF\xFE.jpg"});
  ApplyScript(items, "return item.newBasename;", kApplyToName);
  EXPECT_EQ(items[0].NewName, "caf\xE9.txt");
  EXPECT_EQ(items[1].NewName, "\xFF\xFE.jpg");

  ApplyScript(items, "return item.name.length + '_' + item.name.toUpperCase();", kApplyToName);
  EXPECT_EQ(items[0].NewName, "4_CAF\xE9.txt");
  // Lone surrogates a script makes: the low ones for bytes 80-FF are bytes,
  // any other one is U+FFFD.
  ApplyScript(items, "return '\\udce9|\\ud800|\\udc41|\\ud83d\\ude00';", kApplyToName);
  EXPECT_EQ(items[0].NewName, "\xE9|\xEF\xBF\xBD|\xEF\xBF\xBD|\xF0\x9F\x98\x80.txt");
}

TEST(ScriptText, BytesTravelAsLoneSurrogates) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"caf\xE9", "caf\xED\xB3\xA9"},
      {"\x80", "\xED\xB2\x80"},
      {"\xFF", "\xED\xB3\xBF"},
      {"\xC3", "\xED\xB3\x83"},                                  // a lead byte without its continuation
      {"\xC0\xAF", "\xED\xB3\x80\xED\xB2\xAF"},                  // an over-long form
      {"\xED\xB3\xA9", "\xED\xB3\xAD\xED\xB2\xB3\xED\xB2\xA9"},  // an encoded surrogate is three bytes
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(BytesToScriptText(bytes), text) << bytes;
    EXPECT_EQ(ScriptTextToBytes(text), bytes) << bytes;
  }
  EXPECT_EQ(ScriptTextToBytes("\xED\xA0\x80"), "\xEF\xBF\xBD");  // U+D800
  EXPECT_EQ(ScriptTextToBytes("\xED\xB1\x81"), "\xEF\xBF\xBD");  // U+DC41
  EXPECT_EQ(ScriptTextToBytes("\xED\xB3"), "\xED\xB3");          // cut short
}

TEST(ScriptSources, TextsAroundTheScript) {
  EXPECT_EQ(TBatchMethod_Script_QuickJS::ItemFunctionText("return 1; // c"),
            "var _itemFunc = function(index, item) { return 1; // c}");
  const std::string loopStart =
      "for (var index=0; index<app.itemCount; index++ ) {\r\n"
      "var item = items[index];\r\n"
      "app.currentIndex = index;\r\n"
      "app.currentItem = item;\r\n"
      "var newName = _itemFunc.call(item, index, item);\r\n"
      "item.newName = (newName == undefined) ? item.newName : ";
  const std::string loopEnd = ";\r\napp.prevItem = item;\r\n}\r\n";
  EXPECT_EQ(TBatchMethod_Script_QuickJS::LoopText(kApplyToName), loopStart + "newName+item.ext" + loopEnd);
  EXPECT_EQ(TBatchMethod_Script_QuickJS::LoopText(kApplyToExtension),
            loopStart + "item.newBasename+((newName!='' && newName[0]=='.')?'':'.')+newName" + loopEnd);
  EXPECT_EQ(TBatchMethod_Script_QuickJS::LoopText(kApplyToNameAndExtension), loopStart + "newName" + loopEnd);

  const std::string prelude = TBatchMethod_Script_QuickJS::PreludeText(2);
  const std::vector<std::string> lines = SplitStrict(prelude, '\n');
  ASSERT_EQ(lines.size(), 9u);  // eight lines and the empty rest after the last line end
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(lines[i].ends_with("\r")) << i;
  EXPECT_EQ(lines[0],
            "var log = function(val) { var valType = typeof val; appLog(app.currentItem == null ? -1 : "
            "app.currentIndex, valType == \"object\" ? JSON.stringify(val, null, 2) : String(val)) };\r");
  EXPECT_EQ(lines[1],
            "function RenInfo(index) { this.index = index; this.metadata = function(field) { return "
            "metadata(index, field); } };\r");
  EXPECT_EQ(lines[2],
            "var renInfoHandler = {get: function(target, prop, receiver) { if (prop == 'index') { return "
            "target.index; } if (prop == 'metadata') { return target[prop].bind(target); } return "
            "RenInfoProperty(target.index, prop); }, set: function(target, prop, value) { return "
            "SetRenInfoProperty(target.index, prop, value); }};\r");
  EXPECT_EQ(lines[3],
            "var items = [new Proxy(new RenInfo(0), renInfoHandler),new Proxy(new RenInfo(1), "
            "renInfoHandler)];\r");
  EXPECT_EQ(lines[4],
            "var app = {parseTags: function(tags) { return parseTags(app.currentIndex, tags); }, "
            "exifToolValue: function(tags) { return exifToolValue(app.currentIndex, tags); }, log: log, "
            "currentIndex: 0, currentItem: null, itemCount: items.length, prevItem: null, getItem: "
            "function(index) { return items[index]; }, metadata: function(field) { return "
            "metadata(app.currentIndex, field); } };\r");
  EXPECT_EQ(lines[5], "var console = {log: log};\r");
  EXPECT_EQ(lines[6], "var document = app;\r");
  EXPECT_EQ(lines[7], "var window = app;\r");
  EXPECT_THAT(TBatchMethod_Script_QuickJS::PreludeText(0), HasSubstr("\r\nvar items = [];\r\n"));
}

TEST_F(Script, DefaultScriptSetsBackTheOldExtension) {
  TItems items({"a.jpg"});
  items[0].NewName = "b.png";
  ApplyScript(items, TBatchMethodScript::kDefaultScript, kApplyToName);
  EXPECT_EQ(items[0].NewName, "b.jpg");
}

TEST_F(Script, StoredForms) {
  TRunContext run;
  TBatchMethodScript method;
  method.LoadFromText(
      "methodname:\"script\";script:\"var a = 1;$?$13$:$$?$10$:$return a$?$59$:$\";"
      "prescript:\"// set up$?$10$:$var b = 2$?$59$:$\";applyto:\"nameandextension\";");
  EXPECT_EQ(method.Script, "var a = 1;\r\nreturn a;");
  EXPECT_EQ(method.Prescript, "// set up\nvar b = 2;");
  EXPECT_EQ(method.ApplyTo, kApplyToNameAndExtension);
  EXPECT_EQ(method.GetSummary(), "// set up\nvar b = 2;:var a = 1;\r\nreturn a;");

  TKeyValueList list;
  method.SaveToStrings(list);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"script", "var a = 1;$?$13$:$$?$10$:$return a;"},
      {"prescript", "// set up$?$10$:$var b = 2;"},
      {"applyto", "nameandextension"}};
  EXPECT_EQ(list.Pairs(), expected);

  const json saved = method.SaveToJSON();
  EXPECT_EQ(saved,
            json::parse(R"({"methodname": "script", "active": true, "script": "var a = 1;\r\nreturn a;",
      "prescript": "// set up\nvar b = 2;", "applyto": "nameandextension"})"));
  TBatchMethodScript reloaded;
  reloaded.LoadFromJSON(saved);
  EXPECT_EQ(reloaded.SaveToJSON(), saved);

  // A script of several lines runs as written, from either form.
  TItems items({"a.jpg"});
  reloaded.ApplyIfActive(items.Run, items.List);
  EXPECT_EQ(items[0].NewName, "1");
  TItems again({"a.jpg"});
  method.ApplyIfActive(again.Run, again.List);
  EXPECT_EQ(again[0].NewName, "1");

  // An empty or missing script is the default one; an unknown part fails the load.
  for (const char* text : {"methodname:\"script\";script:\"\";", "methodname:\"script\";"}) {
    TBatchMethodScript empty;
    empty.Script = "x";
    empty.LoadFromText(text);
    EXPECT_EQ(empty.Script, "return item.newBasename;") << text;
  }
  reloaded.LoadFromJSON(json::parse(R"({"script": ""})"));
  EXPECT_EQ(reloaded.Script, "return item.newBasename;");
  EXPECT_THROW_MSG(reloaded.LoadFromJSON(json::parse(R"({"applyto": "both"})")), Exception,
                   "ApplyTo not recognized (both)");

  for (const char* name : {"script", "TRenMethod_Script", "Script"}) {
    std::unique_ptr<TBatchMethod> created = TBatchMethodPersist::CreateMethod(name);
    EXPECT_NE(dynamic_cast<TBatchMethodScript*>(created.get()), nullptr) << name;
    EXPECT_EQ(created->GetMethodName(), "script");
    EXPECT_EQ(created->GetDisplayName(), "Script");
    EXPECT_EQ(static_cast<TBatchMethodScript*>(created.get())->Script, "return item.newBasename;");
  }
}

}  // namespace
}  // namespace brix
