// The switch table that drives the command line and its help: every switch
// is listed once with a help line, and the options read from a command line
// land where they belong, in the same order and with the same refusals.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/StrUtils.h"
#include "console/BrixConsole.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

TEST(SwitchTable, EverySwitchHasAHelpLineAndNoFormAppearsTwice) {
  std::set<std::string> forms;
  std::set<int> readOrders;
  for (const TSwitch& s : SwitchTable()) {
    SCOPED_TRACE(std::string(s.Short));
    EXPECT_FALSE(s.Help.empty());
    EXPECT_NE(s.Help.front(), '\n');
    // Short and long forms share one set, so a short form equal to another switch's long form is
    // caught too.
    for (const std::string_view form : {s.Short, s.Long}) {
      EXPECT_TRUE(form.size() >= 2 && form[0] == '-' && form[1] != '-') << form;
      // Entries must be lower case because typed switches match in either case, as -E and -S do in
      // the next test.
      EXPECT_EQ(std::string(form), LowerCaseASCII(std::string(form)));
      EXPECT_TRUE(forms.insert(std::string(form)).second) << form << " appears twice";
    }
    EXPECT_EQ(s.TakesValue, !s.Message.empty());
    // A switch without a value must not have a positive read order.
    EXPECT_EQ(s.TakesValue, s.ReadOrder > 0);
    if (s.TakesValue) {
      // Distinct read orders leave no tie over which bad value is refused first.
      EXPECT_TRUE(readOrders.insert(s.ReadOrder).second) << s.ReadOrder;
    }
    EXPECT_TRUE(s.TakesValue || s.Placeholder.empty());
    EXPECT_EQ(s.Store == nullptr, s.Short == "-h");
  }
  // Two forms for each of 15 switches; a new switch raises this by two.
  EXPECT_EQ(forms.size(), 30u);
}

TEST(SwitchTable, OptionsLandWhereTheyBelong) {
  TConsoleOptions o;
  // Some values are normalized on the way in: FOLDERS is accepted in capitals, "/x/./y" loses its
  // dot step and the mask becomes lower case. File names, the regex and the order column keep
  // their case.
  ParseOptions({"-E", "List.brix",  "-t", "FOLDERS", "-p",   "/x/./y", "-i", "Items.txt",
                "-l", "/l/run.log", "-f", "a;B",     "-msk", "*.JPG",  "-r", "^A",
                "-m", "Copy",       "-d", "/d",      "-o",   "Size",   "-S", "-od"},
               o);
  EXPECT_EQ(o.MethodListFile, "List.brix");
  EXPECT_TRUE(o.Folders);
  EXPECT_EQ(o.FolderPath, "/x/y");
  EXPECT_EQ(o.ItemsFile, "Items.txt");
  EXPECT_EQ(o.LogFile, "/l/run.log");
  EXPECT_EQ(o.FilesList, "a;B");
  EXPECT_EQ(o.Mask, "*.jpg");
  EXPECT_EQ(o.Regex, "^A");
  EXPECT_EQ(o.BatchMode, TBatchMode::Copy);
  EXPECT_EQ(o.ModeText, "copy");
  EXPECT_EQ(o.DestinationFolder, "/d");
  EXPECT_EQ(o.OrderColumn, "Size");
  EXPECT_TRUE(o.Subs);
  EXPECT_TRUE(o.OrderDesc);
  // The one flag checked here that was not passed, so it must stay off.
  EXPECT_FALSE(o.Verify);
}

TEST(SwitchTable, TheFirstRefusalInReadingOrderIsReported) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Values are checked in read order, not typed order: -l is refused before -f either way round.
  // The word right after a value switch counts as its value slot, so "-e -x" blames -e, while -x
  // elsewhere is unknown. In "-p -p x" the second -p fills the first one's slot, which leaves x
  // stray. A repeat is quoted as typed, and with mixed forms the long one is named even when it
  // comes first.
  const Case cases[] = {
      {{"-l", "-f"}, "Invalid log file"},
      {{"-f", "-l"}, "Invalid log file"},
      {{"-o", "-m", "x"}, "Invalid batch mode: x"},
      {{"-t", "x", "-e"}, "Invalid batch method list file"},
      {{"-x", "-e"}, "Unknown option: -x (brixc -help lists the options)"},
      {{"-e", "-x"}, "Invalid batch method list file"},
      // Before any value: switches that name nothing, then stray words and
      // a switch that would take a second value.
      {{"-e", "a", "b", "-x"}, "Unknown option: -x (brixc -help lists the options)"},
      {{"-e", "a", "/v"}, "Unknown argument: /v (brixc -help lists the options)"},
      {{"-e", "a", ""}, "Unknown argument:  (brixc -help lists the options)"},
      {{"-t", "x", "-s", "y"}, "Unknown argument: y (brixc -help lists the options)"},
      {{"-t", "x", "-e", "a", "-E", "b"}, "Option given twice: -E (each option takes one value)"},
      {{"-execute", "a", "-e", "b"}, "Option given twice: -execute (each option takes one value)"},
      {{"-p", "-p", "x"}, "Unknown argument: x (brixc -help lists the options)"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so values stored before a refusal can't carry over into the
    // next.
    TConsoleOptions o;
    EXPECT_THROW_MSG(ParseOptions(c.args, o), EInvalidInputParam, c.message);
  }
}

}  // namespace
}  // namespace brix
