// The ExifTool integration, driven by a stand-in "exiftool" that each test
// writes: it records its arguments and argument file, prints the output the
// test gives it (into the output file on the argument-file route) and exits
// with the status the test chooses. Which items are sent, both routes, the
// output's parsing, and the private temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/FileLauncher.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/FileReading.h"
#include "common/Process.h"
#include "common/StrUtils.h"
#include "items/ExifTool.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "metadata/ExifToolMeta.h"
#include "metadata/FieldText.h"
#include "metadata/TiffMeta.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using testing::ScopedEnv;
using testing::TempTree;

class ExifTool : public ::testing::Test {
 protected:
  ExifTool() : tmp_("TMPDIR", MakeTmp().c_str()) { util.ExePath = tree.Path("bin/exiftool"); }

  // Runs while tmp_ is being initialized, before the constructor's body, so it may use tree but
  // neither run nor util, which are declared later.
  std::string MakeTmp() {
    tree.MakeDir("tmp");
    return tree.Path("tmp");
  }

  // The stand-in: prints the file "canned" (into the output file named in
  // its argument file, when it gets one) and exits with status.
  void WriteStandIn(int status = 0, const std::string& extra = "") const {
    // The paths stand in single quotes inside the script, so the shell leaves spaces and dollar
    // signs in them alone.
    const std::string root = tree.Root();
    tree.WriteFile("bin/exiftool",
                   "#!/bin/sh\n"
                   "printf '%s\\n' \"$@\" > '" +
                       root + "/argv'\n" + extra +
                       "if [ \"$1\" = -@ ]; then\n"
                       "  cp \"$2\" '" +
                       root +
                       "/argfile'\n"
                       "  out=$(sed -n 4p \"$2\" | tr -d '\\r' | sed 's/%0f//')\n"
                       "  cat '" +
                       root +
                       "/canned' > \"$out\"\n"
                       "  printf '-ExifToolVersion=1\\n-Make=stdout\\n    1 output files created\\n'\n"
                       "else\n"
                       "  cat '" +
                       root +
                       "/canned'\n"
                       "fi\n"
                       "exit " +
                       std::to_string(status) + "\n");
    chmod(util.ExePath.c_str(), 0755);
    if (!tree.Exists("canned")) tree.WriteFile("canned", "");
  }

  // A file item that Accepts looks at; nothing needs to exist on disk.
  static TRenInfo Item(const std::string& path, std::int64_t size = 10) {
    // The size is set by hand because Accepts turns down sizes of 0 and -1; the default of 10 lets
    // a made-up path through.
    TRenInfo item(path, true);
    item.SetSize(size);
    return item;
  }

  // The arguments of the latest run, since the script overwrites argv each time. Without a run the
  // file cannot be opened and the result is empty, which looks the same as a run without
  // arguments.
  std::vector<std::string> RecordedArgs() const {
    std::vector<std::string> args;
    std::ifstream in(tree.Path("argv"));
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }

  // What the temporary folder holds.
  std::vector<std::string> ListTmp() const {
    std::vector<std::string> found;
    // The listing names the whole tree, so the entries below tmp/ are picked out and tmp/ itself
    // is left out. An empty result means the run left nothing behind.
    for (const std::string& entry : tree.List())
      if (entry.starts_with("tmp/") && entry != "tmp/") found.push_back(entry);
    return found;
  }

  // The order of these members matters: tmp_ needs tree for its folder, and util is built on
  // run.ExifTool, so each must come after what it uses.
  TempTree tree;
  ScopedEnv tmp_;
  TRunContext run;
  TExifToolUtil util{run.ExifTool};
};

// A value the item holds, without fetching.
std::string Stored(const TRenInfo& item, const std::string& name) {
  // Keys are stored in lower case, hence the conversion. A missing value and an empty one both
  // give "", so a test that must tell them apart has to use Find or count the values.
  const TFoundValue value = item.MetaSoFar().ExifToolValues().Find(LowerCaseASCII(name));
  return value != nullptr ? std::string(*value) : std::string();
}

// The pointers lead into the vector itself: it must outlive them and must not grow while they are
// in use.
std::vector<TRenInfo*> Pointers(std::vector<TRenInfo>& items) {
  std::vector<TRenInfo*> result;
  for (TRenInfo& item : items) result.push_back(&item);
  return result;
}

TEST_F(ExifTool, ExePathIsNextToTheProgram) {
  // A second object, because the fixture has already changed the path in util. The timeout stays 0
  // until Execute works it out.
  const TExifToolUtil fresh(run.ExifTool);
  EXPECT_EQ(fresh.ExePath, ExtractFilePath(ExecutablePath()) + "exiftool");
  EXPECT_EQ(fresh.Timeout, 0);
}

TEST_F(ExifTool, MissingProgramRaisesAndMarksNothing) {
  // The first pass has no accepted extension, so nothing would be sent, and still the missing
  // program is reported: that check comes before the items are sorted out. No item is marked, so a
  // later call can still fetch for them.
  for (const bool jpgAccepted : {false, true}) {
    if (jpgAccepted) run.ExifTool.AcceptExtension(".jpg");
    std::vector<TRenInfo> items = {Item("/p/a.jpg"), Item("/p/b.pdf"), TRenInfo("/p/c", false)};
    EXPECT_THROW_MSG(util.Execute(Pointers(items)), EExifToolError,
                     "ExifTool not found (" + tree.Path("bin/exiftool") + ")");
    for (const TRenInfo& item : items) EXPECT_FALSE(item.MetaSoFar().ExifToolLoaded()) << item.Filename();
  }
}

// With the program present but no extension accepted, the items count as done, without an error,
// and no process is started.
TEST_F(ExifTool, NothingAcceptedStartsNothing) {
  WriteStandIn();
  std::vector<TRenInfo> items = {Item("/p/a.jpg"), Item("/p/b.pdf"), TRenInfo("/p/c", false)};
  util.Execute(Pointers(items));
  for (const TRenInfo& item : items) {
    EXPECT_TRUE(item.MetaSoFar().ExifToolLoaded()) << item.Filename();
    EXPECT_EQ(item.ErrorCode, TStatus::Ok) << item.Filename();
  }
  // The base limit alone: 7000 ms plus 750 ms for each of 0 items sent.
  EXPECT_EQ(util.Timeout, 7000);
  EXPECT_FALSE(tree.Exists("argv"));
}

TEST_F(ExifTool, Accepts) {
  run.ExifTool.AcceptExtension(".jpg");
  struct Case {
    TRenInfo item;
    bool accepted;
  };
  // The extension is compared without regard to case, and "jpg" without a dot is none. Names that
  // begin with a dash or a dot are turned down, as are folders and empty or unread files. Control
  // characters are refused because the argument file holds one argument per line:
  // "/p/line\n-o/x.jpg" would become two lines, the second read as an option.
  const Case cases[] = {
      {Item("/p/a.jpg"), true},           {Item("/p/A.JPG"), true},
      {Item("/p/a b.jpg"), true},         {Item("/p/-x.jpg"), false},
      {Item("/p/.hidden.jpg"), false},    {Item("/p/empty.jpg", 0), false},
      {Item("/p/unread.jpg", -1), false}, {TRenInfo("/p/folder.jpg", false), false},
      {Item("/p/a.png"), false},          {Item("/p/jpg"), false},
      {Item("/p/line\nend.jpg"), false},  {Item("/p/ret\rurn.jpg"), false},
      {Item("/p/del\x7f.jpg"), false},    {Item("/p/line\n-o/x.jpg"), false},  // in the folder part too
  };
  for (const Case& c : cases) EXPECT_EQ(util.Accepts(c.item), c.accepted) << c.item.Filename();
}

TEST_F(ExifTool, CommandLineRoute) {
  run.ExifTool.AcceptExtension(".jpg");
  // Two blocks for the three items that will be sent, the second with CR LF ends, so both line
  // ends are parsed and the third item gets nothing.
  tree.WriteFile("canned",
                 "-ExifToolVersion=12.57\n-Make=Canon\n-Model=R5\n"
                 "-ExifToolVersion=12.57\r\n-Make=Nikon\r\n");
  WriteStandIn();
  std::vector<TRenInfo> items = {Item("/p/a.jpg"), Item("/p/b.png"), Item("/p/c d.jpg"), Item("/p/e.jpg")};
  util.Execute(Pointers(items));

  // b.png is missing from the arguments, and the name with a space arrives as one argument, so no
  // shell splits it on the way.
  EXPECT_EQ(RecordedArgs(),
            (std::vector<std::string>{"-args", "-fast", "--UserComment", "-api", "LargeFileSupport",
                                      "/p/a.jpg", "/p/c d.jpg", "/p/e.jpg"}));
  EXPECT_EQ(util.Timeout, 7000 + 3 * 750);
  EXPECT_EQ(Stored(items[0], "make"), "Canon");
  EXPECT_EQ(Stored(items[0], "model"), "R5");
  // Blocks are matched to the items sent, not to the items passed in: the second block belongs to
  // items[2] because items[1] was skipped.
  EXPECT_EQ(Stored(items[2], "make"), "Nikon");
  // Not accepted: marked, never sent. No block for it: 125, without a
  // message.
  EXPECT_TRUE(items[1].MetaSoFar().ExifToolLoaded());
  EXPECT_EQ(items[1].ErrorCode, TStatus::Ok);
  EXPECT_TRUE(items[3].MetaSoFar().ExifToolLoaded());
  EXPECT_EQ(items[3].ErrorCode, TStatus::NoExifToolValue);
  EXPECT_EQ(items[3].ErrorMessage, "");
  EXPECT_EQ(items[0].ErrorCode, TStatus::Ok);

  // Done items are never sent again.
  std::remove(tree.Path("argv").c_str());
  // argv was removed just before, so its return would show a new run. That covers items[3] too:
  // having got no values, it is still not asked about again.
  util.Execute(Pointers(items));
  EXPECT_FALSE(tree.Exists("argv"));
  EXPECT_TRUE(ListTmp().empty());
}

TEST_F(ExifTool, RelativeNamesAreSentAsFullPaths) {
  run.ExifTool.AcceptExtension(".jpg");
  WriteStandIn();
  std::vector<TRenInfo> items = {Item("-dir/a.jpg")};
  util.Execute(Pointers(items));
  const std::vector<std::string> args = RecordedArgs();
  ASSERT_EQ(args.size(), 6U);
  // Sent as given, the path would start with a dash and be taken for an option. The expanded path
  // starts with a slash. Accepts lets the item through because the file's own name, a.jpg, has no
  // dash.
  EXPECT_EQ(args[5], ExpandFileName("-dir/a.jpg"));
}

// The command line, each argument with CR LF, holds up to 32000 bytes;
// beyond, the arguments go into a file and the output comes back in one.
TEST_F(ExifTool, ArgumentFileRoute) {
  run.ExifTool.AcceptExtension(".jpg");
  // One item is sent, so the second block has no item to go to and must be ignored, as must the
  // "========" line.
  tree.WriteFile("canned",
                 "-ExifToolVersion=12.57\r\n-Make=Canon\r\n======== x\r\n-ExifToolVersion=12.57\r\n");
  WriteStandIn();
  // The five options take 53 bytes with their line ends.
  const std::string folder = "/p/";
  for (const std::size_t over : {0, 1}) {
    // Fills the line to the byte: 53 for the options, 3 for the folder, 31938 for the name, 4 for
    // ".jpg" and 2 for the line end make 32000. With over at 1 it is 32001. No file system needs
    // to take such a name, since nothing is on disk.
    const std::size_t nameLength = 32000 - 53 - 2 - folder.size() - 4 + over;
    std::vector<TRenInfo> items = {Item(folder + std::string(nameLength, 'n') + ".jpg")};
    util.Execute(Pointers(items));
    const std::vector<std::string> args = RecordedArgs();
    // Exactly 32000 bytes still go on the command line: five options and one path.
    if (over == 0) {
      EXPECT_EQ(args.size(), 6U);
      EXPECT_EQ(Stored(items[0], "make"), "Canon");
      continue;
    }
    ASSERT_EQ(args.size(), 2U);
    EXPECT_EQ(args[0], "-@");
    // The end of the folder's name is not fixed, so the test takes it from the argument and checks
    // its beginning only.
    const std::string privateFolder = ExtractFilePath(args[1]);
    EXPECT_EQ(args[1], privateFolder + "brixexiftool.tmp");
    EXPECT_TRUE(privateFolder.starts_with(tree.Path("tmp/brixc-exiftool-"))) << privateFolder;
    EXPECT_EQ(tree.ReadFile("argfile"), "-args\r\n-fast\r\n-w+!\r\n" + privateFolder +
                                            "%0fbrixexiftoolout.tmp\r\n--UserComment\r\n-api\r\n"
                                            "LargeFileSupport\r\n" +
                                            items[0].Filename() + "\r\n");
    // The values come from the output file, not from what was printed.
    EXPECT_EQ(Stored(items[0], "make"), "Canon");
  }
  EXPECT_TRUE(ListTmp().empty());
}

TEST_F(ExifTool, ManyItemsTakeTheArgumentFile) {
  run.ExifTool.AcceptExtension(".jpg");
  tree.WriteFile("canned", "-ExifToolVersion=12.57\n-Make=First\n-ExifToolVersion=12.57\n-Make=Second\n");
  WriteStandIn();
  std::vector<TRenInfo> items;
  // Each path takes at least 210 bytes with its line end, so 200 of them need 42000 or more, well
  // past the 32000 that fit on the command line.
  for (int i = 0; i < 200; ++i)
    items.push_back(Item("/p/" + std::string(200, 'a') + std::to_string(i) + ".jpg"));
  util.Execute(Pointers(items));
  EXPECT_EQ(RecordedArgs().front(), "-@");
  EXPECT_EQ(util.Timeout, 7000 + 200 * 750);
  EXPECT_EQ(Stored(items[0], "make"), "First");
  EXPECT_EQ(Stored(items[1], "make"), "Second");
  // Two blocks came back for 200 items, so the last one ends without values, as on the other
  // route.
  EXPECT_EQ(items[199].ErrorCode, TStatus::NoExifToolValue);
  std::string lines = tree.ReadFile("argfile");
  EXPECT_NE(lines.find("\r\n" + items[199].Filename() + "\r\n"), std::string::npos);
  EXPECT_TRUE(ListTmp().empty());
}

TEST_F(ExifTool, FailedRunRaisesAndCleansUp) {
  run.ExifTool.AcceptExtension(".jpg");
  tree.WriteFile("canned", "-ExifToolVersion=12.57\n-Make=Canon\n");
  // The output is complete and well formed, yet the exit status of 1 alone makes the run fail, and
  // none of its values are taken.
  WriteStandIn(1);
  // One item goes by the command line, 200 by the argument file, so the cleanup is checked on both
  // routes.
  for (const std::size_t count : {1, 200}) {
    std::vector<TRenInfo> items;
    for (std::size_t i = 0; i < count; ++i)
      items.push_back(Item("/p/" + std::string(200, 'a') + std::to_string(i) + ".jpg"));
    EXPECT_THROW_MSG(util.Execute(Pointers(items)), EFileLauncherException,
                     "Failed to open: " + util.ExePath);
    EXPECT_FALSE(items[0].MetaSoFar().ExifToolLoaded());
    EXPECT_TRUE(ListTmp().empty()) << count;
  }
}

// Ctrl-C while ExifTool runs stops it at once, not at its limit, on both
// routes: the run ends, the items stay as they were and the temporary folder
// goes.
TEST_F(ExifTool, ASignalStopsTheWaitAndEndsTheRun) {
  run.ExifTool.AcceptExtension(".jpg");
  // The sleep comes before any output and outlasts the 7.75 s limit for one item, so the run
  // cannot end by itself in time.
  WriteStandIn(0, "sleep 60\n");
  for (const std::size_t count : {1, 200}) {
    SCOPED_TRACE(count);
    std::vector<TRenInfo> items;
    for (std::size_t i = 0; i < count; ++i)
      items.push_back(Item("/p/" + std::string(200, 'a') + std::to_string(i) + ".jpg"));
    testing::FakeSystemCalls fake;
    // The signal comes at the second wait for output, when the program has already been started
    // and there is a process to stop.
    fake.RaiseSignalOnCall(testing::SysCall::WaitForInput, 2, SIGINT);
    const auto start = std::chrono::steady_clock::now();
    {
      testing::SystemCallsGuard guard(fake);
      // SIGINT ends a process by default, so the catcher has to exist before Execute starts and
      // until it has thrown.
      const TInterruptCatcher interrupts;
      EXPECT_THROW_MSG(util.Execute(Pointers(items)), EInterrupted, kInterruptedBeforeAnyChange);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(5));  // the limit is 7 s and more
    EXPECT_EQ(fake.Calls(testing::SysCall::KillProcessGroup), 1);
    for (const TRenInfo& item : items) {
      EXPECT_FALSE(item.MetaSoFar().ExifToolLoaded());
      EXPECT_EQ(item.ErrorCode, TStatus::Ok);
    }
    EXPECT_TRUE(ListTmp().empty());
  }
}

TEST_F(ExifTool, ParseOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> first, second;  // expected values of each item
  };
  // The version line opens a block and is not stored itself. A value begins after the first "=",
  // so "-Comment=a=b" gives "a=b", and an empty value is kept. The note that stands in for binary
  // data is dropped. Lines before the first block, lines without a dash and a tag without a name
  // are skipped, and a block beyond the last item is ignored.
  const Case cases[] = {
      {"values",
       {"-ExifToolVersion=12.50", "-Make=Canon", "-ThumbnailImage=(5120 bytes, use -b option to extract)",
        "-Comment=a=b", "-Empty="},
       {{"make", "Canon"}, {"comment", "a=b"}, {"empty", ""}},
       {}},
      {"first value wins, keys lower-cased",
       {"-ExifToolVersion=1", "-MAKE=One", "-make=Two"},
       {{"make", "One"}},
       {}},
      {"not tag lines",
       {"-Make=Early", "-ExifToolVersion=1", "======== /p/a.jpg", "    1 output files created", "Make=Bare",
        "-=empty", "-"},
       {},
       {}},
      {"two blocks and one too many",
       {"-ExifToolVersion=1", "-Make=A", "-ExifToolVersion=1", "-Make=B", "-ExifToolVersion=1", "-Make=C"},
       {{"make", "A"}},
       {{"make", "B"}}},
  };
  for (const Case& c : cases) {
    std::vector<TRenInfo> items = {Item("/p/a.jpg"), Item("/p/b.jpg")};
    // A value from before the parse. No case expects it, so the count below fails unless the new
    // block replaces the old values.
    items[0].MutableMeta().MutableExifToolValues().AddValue("stale", "x");
    TExifToolUtil::ParseOutput(c.lines, Pointers(items));
    for (std::size_t i = 0; i < 2; ++i) {
      const auto& expected = i == 0 ? c.first : c.second;
      const auto& values = items[i].MutableMeta().MutableExifToolValues().Items();
      // The count catches extra values, and also a missing "empty", which Stored could not tell
      // from an empty one.
      EXPECT_EQ(values.size(), expected.size()) << c.name << " item " << i;
      for (const auto& [key, value] : expected)
        EXPECT_EQ(Stored(items[i], key), value) << c.name << " " << key;
    }
    EXPECT_TRUE(items[0].MetaSoFar().ExifToolLoaded()) << c.name;
  }
}

TEST_F(ExifTool, ValuesGoIntoAnExifToolReaderToo) {
  // Both items get a block, but they hold different readers: one made for ExifTool's values and
  // one for TIFF.
  std::vector<TRenInfo> items = {Item("/p/a.raf"), Item("/p/b.tif")};
  auto exifToolReader = std::make_shared<TExifToolMeta>();
  auto tiffReader = std::make_shared<TTiffMeta>();
  items[0].SetMetadata(exifToolReader);
  items[1].SetMetadata(tiffReader);
  TExifToolUtil::ParseOutput({"-ExifToolVersion=1", "-Make=Fuji", "-ExifToolVersion=1", "-Make=Sony"},
                             Pointers(items));
  // The first item's reader answers with the new value. The second keeps it among its ExifTool
  // values, while a plain lookup still finds nothing.
  EXPECT_EQ(items[0].MetaSoFar().Value("make"), "Fuji");
  EXPECT_EQ(Stored(items[1], "make"), "Sony");
  EXPECT_EQ(items[1].MetaSoFar().Value("make"), "");
}

TEST_F(ExifTool, OutputLines) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line ends at LF, and a CR is dropped only directly before it, so "a\rb" stays whole. A last
  // piece without LF counts as a line, but a final LF does not open another: "a\rb\n\n" gives two
  // lines, not three.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\n\n", {"a\rb", ""}},
      {"-Make=caf\xc3\xa9\n", {"-Make=caf\xc3\xa9"}},
      // Not UTF-8: the locale's encoding (the C locale's falls back to
      // ISO-8859-1).
      {"-Make=caf\xe9\n", {"-Make=caf\xc3\xa9"}},
  };
  // The locale is fixed here, whatever the one the tests run under.
  testing::FakeSystemCalls fake;
  TLangInfo info;
  info.Codeset = "ANSI_X3.4-1968";
  fake.SetLangInfo(info);
  testing::SystemCallsGuard guard(fake);
  SelectAnsiConverterByName(info.Codeset);
  for (const Case& c : cases) EXPECT_EQ(TExifToolUtil::OutputLines(c.bytes), c.lines) << c.bytes;
  // A UTF-8 locale keeps the bytes as they came.
  info.Codeset = "UTF-8";
  fake.SetLangInfo(info);
  // The lone byte E9 is not valid UTF-8, but here there is no other encoding to convert from, so
  // it passes through unchanged.
  EXPECT_EQ(TExifToolUtil::OutputLines("-Make=caf\xe9\n"), std::vector<std::string>{"-Make=caf\xe9"});
  // The converter chosen above outlives this test, so it is reset before another one runs.
  ResetAnsiConverterForTesting();
}

// The handler a batch run installs fetches for every item of the run; with
// the program missing next to this test, it reports where it looked.
TEST_F(ExifTool, RunHandlerReportsTheMissingProgram) {
  TRenInfo item = Item("/p/a.jpg");
  // run keeps a bare pointer to this local item, so it must not be used once the test body has
  // ended.
  run.Items = {&item};
  const std::string expected = "ExifTool not found (" + TExifToolUtil(run.ExifTool).ExePath + ")";
  // The handler looks next to the test program, not at util.ExePath. A program there would be
  // started instead of reported missing, so the test stops here in that case.
  ASSERT_FALSE(FileExists(TExifToolUtil(run.ExifTool).ExePath));
  EXPECT_THROW_MSG(ExifToolValue(run, item, "make"), EExifToolError, expected);
  EXPECT_FALSE(item.MetaSoFar().ExifToolLoaded());
  // A loader of the run's own replaces it.
  run.ExifTool.Loader = [](TRunContext&, TRenInfo& i) { i.MutableMeta().SetExifToolLoaded(true); };
  // The failed fetch left the item unmarked, so this call fetches again, now through the new
  // loader. That one marks the item but adds no values, which gives an empty result and no
  // exception.
  EXPECT_EQ(ExifToolValue(run, item, "make"), "");
}

// The real program, where it is installed: a JPEG with a make, a user
// comment and a thumbnail, on both routes.
TEST_F(ExifTool, RealProgram) {
  const std::string real = "/usr/bin/exiftool";
  if (!FileExists(real)) GTEST_SKIP() << "exiftool is not installed";
  // Works on a copy, because the next step rewrites the file. The user comment is added so that
  // leaving it out can be seen below.
  tree.WriteFile("photo.jpg",
                 ReadFile(std::string(BRIXC_SOURCE_DIR) + "/tests/fixtures/metadata/jpeg_thumbnail.jpg"));
  TFileLauncher::Run(
      real, {"-q", "-overwrite_original", "-Make=Canon", "-UserComment=Hello there", tree.Path("photo.jpg")},
      std::chrono::milliseconds(60000), false);
  run.ExifTool.AcceptExtension(".jpg");
  util.ExePath = real;
  // The 150 names with their line ends take 31240 bytes and the options 53. Five characters of
  // folder path on each add 750 and pass 32000, so the second round uses the argument file.
  for (const std::size_t count : {1, 150}) {
    std::vector<TRenInfo> items;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = std::string(200, 'p') + std::to_string(i) + ".jpg";
      if (count > 1) tree.WriteFile(name, tree.ReadFile("photo.jpg"));
      TRenInfo item(count > 1 ? tree.Path(name) : tree.Path("photo.jpg"), true);
      // Reads the real size from disk; without it the item would not be accepted.
      item.ReadFileInfo(run);
      items.push_back(std::move(item));
    }
    util.Execute(Pointers(items));
    for (TRenInfo& item : items) {
      EXPECT_EQ(Stored(item, "make"), "Canon") << count;
      // Find is used because it tells an absent value from an empty one. The user comment is
      // excluded by an option, the thumbnail by the parser.
      EXPECT_EQ(item.MutableMeta().MutableExifToolValues().Find("usercomment"), nullptr) << count;
      EXPECT_EQ(item.MutableMeta().MutableExifToolValues().Find("thumbnailimage"), nullptr) << count;
      EXPECT_EQ(item.ErrorCode, TStatus::Ok) << count;
    }
  }
  EXPECT_TRUE(ListTmp().empty());
}

}  // namespace
}  // namespace brix
