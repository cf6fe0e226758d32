// Black-box runs of whole batches: method-list files in both forms and
// encodings, item sources, sorting, copy and move batches, collisions on
// disk, exit codes, the undo list and test mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "common/FileNames.h"
#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"
#include "support/Unprivileged.h"

namespace brix::testing {
namespace {

// The lines of a run after its first (the time stamped one).
std::vector<std::string> Body(const CliResult& r) {
  std::vector<std::string> lines = Lines(r.Output);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

std::vector<std::string> Report(const std::string& mode, const std::string& items,
                                const std::vector<std::string>& results, int ok, int failed,
                                const std::string& kind = "files", bool test = true) {
  std::vector<std::string> lines = {test ? "Running batch in test mode" : "Running batch",
                                    "",
                                    "Items: " + items + " " + kind,
                                    "Methods: 0 - ",
                                    "Batch mode: " + mode,
                                    ""};
  lines.insert(lines.end(), results.begin(), results.end());
  for (const std::string& l :
       {std::string(""), std::string(test ? "Test batch ended" : "Batch ended"), "OK: " + std::to_string(ok),
        "Failed: " + std::to_string(failed), std::string("")})
    lines.push_back(l);
  return lines;
}

std::string Utf16LE(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string Utf16BE(const std::string& ascii) {
  std::string out = "\xFE\xFF";
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

TEST(BatchRunCli, MethodListFormsAndEncodings) {
  const std::string ini = "[methods]\r\n[namecollision]\r\nrule=fail\r\n[header]\r\nbatchmode=rename\r\n";
  const std::string json = R"({"methods": [], "namecollision.rule": "fail"})";
  const std::string files[] = {
      ini, "\xEF\xBB\xBF" + ini, Utf16LE(ini), Utf16BE(ini), json, "\xEF\xBB\xBF" + json, Utf16LE(json), "",
      "x",
  };
  for (const std::string& content : files) {
    TempTree tree;
    tree.WriteFile("m.brix", content);
    tree.WriteFile("p/a.txt");
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-v"});
    EXPECT_EQ(
        Body(r),
        Report("Rename", "1",
               {"Result: , \"" + tree.Path("p/a.txt") + "\" -> \"" + tree.Path("p/a.txt") + "\""}, 1, 0))
        << content;
    EXPECT_EQ(r.ExitCode, 0);
  }
}

// No control character reaches a new name, a result line or the log: the
// collision rules' separator and pattern are cleaned as every new name, and
// an old name's control characters are shown as escapes.
TEST(BatchRunCli, ControlCharactersReachNoNameNoLineNoLog) {
  struct Case {
    std::string list;
    std::vector<std::string> oldNames;
    std::vector<std::string> newNames;  // in the order of the old ones
  };
  const Case cases[] = {
      {R"({"methods": [{"methodname": "newname", "mask": "x"}], "namecollision.rule": "append_number",)"
       R"( "namecollision.separator": "\n\u001b[31m"})",
       {"a.txt", "b.txt"},
       {"x[31m001.txt", "x[31m002.txt"}},
      {"[methods]\nm1=methodname:\"newname\";mask:\"x\";\n[namecollision]\nrule=append_number\n"
       "separator=\x01\x7f\n",
       {"a.txt", "b.txt"},
       {"x001.txt", "x002.txt"}},
      {R"({"methods": [{"methodname": "newname", "mask": "x"}], "namecollision.rule": "append_pattern",)"
       R"( "namecollision.separator": "-", "namecollision.pattern": "<name>\u0085"})",
       {"a\x1b[2J.txt", "b\nc.txt", "d.txt"},
       {"x-a[2J.txt", "x-bc.txt", "x.txt"}},
      // A script's name: the control character goes before the dot.
      {R"({"methods": [{"methodname": "script", "script": "return 'abc' + index + '.' + String.fromCharCode(1, 0x9b);",)"
       R"( "applyto": "nameandextension"}]})",
       {"a\r.txt", "b.txt"},
       {"abc0", "abc1"}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.WriteFile("m.brix", c.list);
    std::vector<std::string> expectedResults, expectedFiles;
    for (std::size_t i = 0; i < c.oldNames.size(); ++i) {
      tree.WriteFile("p/" + c.oldNames[i], c.oldNames[i]);
      expectedResults.push_back("Result: , \"" + EscapeControlChars(tree.Path("p/" + c.oldNames[i])) +
                                "\" -> \"" + tree.Path("p/" + c.newNames[i]) + "\"");
      expectedFiles.push_back("p/" + c.newNames[i]);
    }
    std::sort(expectedFiles.begin(), expectedFiles.end());
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-l", "run.log"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    // Result lines sort as the old names do here.
    EXPECT_EQ(ResultLines(r), expectedResults) << c.list;
    // The newlines that end the lines are the output's only control characters.
    std::string text = r.Output;
    std::erase(text, '\n');
    EXPECT_FALSE(ContainsControlChar(text)) << c.list;
    EXPECT_EQ(std::count(r.Output.begin(), r.Output.end(), '\n'), 12 + std::ssize(c.oldNames)) << r.Output;
    EXPECT_EQ(FilesIn(r, "p/"), expectedFiles) << c.list;
    const std::string log = tree.ReadFile("run.log");
    for (const std::string& line : expectedResults)
      EXPECT_NE(log.find("\r\n" + line + "\r\n"), std::string::npos);
  }
}

TEST(BatchRunCli, MethodListErrors) {
  struct Case {
    std::string content, message;
  };
  const Case cases[] = {
      {R"({"methods": [{"methodname": "NewName"}]})", "Error: Unknown method (NewName)"},
      {"[methods]\nm1=active:\"1\";\n", "Error: Unknown method ()"},
      {R"({"methods": [], "batchmode": "delete"})", "Error: Batch mode not recognized (delete)"},
      {R"({"methods": {}})", "Error: Invalid type cast"},
      {"[1, 2]", "Error: Invalid type cast"},
      // JSON that does not parse: the file, where and what, in plain words.
      {R"({"methods": [)",
       "Error: Method list file m.brix: line 1, column 14: the file ends before the JSON "
       "value is complete"},
      {"{\"methods\": [\n  {\"methodname\": \"replace\", \"replace\": \"\\d+\"}\n]}",
       "Error: Method list file m.brix: line 2, column 41: a backslash starts an escape that JSON does not "
       "know "
       "(JSON writes a backslash as \"\\\\\", a line break as \"\\n\")"},
      {R"({"methods": [{"methodname": "newname", "mask": "x"},]})",
       "Error: Method list file m.brix: line 1, column 53: a comma after the last member or element (JSON "
       "allows "
       "none before \"}\" or \"]\")"},
      {" \n", "Error: Method list file m.brix: line 2, column 1: the file holds no JSON value"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.WriteFile("m.brix", c.content);
    tree.WriteFile("p/a.txt", "a");
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-l", "run.log"});
    std::vector<std::string> lines = Lines(r.Output);
    ASSERT_EQ(lines.size(), 1u) << r.Output;
    EXPECT_EQ(lines[0], c.message);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(tree.ReadFile("run.log"), lines[0] + "\r\n");
    EXPECT_EQ(tree.ReadFile("p/a.txt"), "a");
  }
}

// What is no error: an empty file is a list without methods, and a file
// that is not UTF-8 is read as Latin-1.
TEST(BatchRunCli, EmptyAndLatin1MethodListsLoad) {
  struct Case {
    std::string content, newName;
  };
  const Case cases[] = {
      {"", "a.txt"},
      {"{\"methods\": [{\"methodname\": \"newname\", \"mask\": \"caf\xE9\"}]}", "caf\xC3\xA9.txt"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.WriteFile("m.brix", c.content);
    tree.WriteFile("p/a.txt", "a");
    CliResult r = RunBrixc(tree, {"-v", "-e", "m.brix", "-p", "p"});
    EXPECT_EQ(ResultLines(r), (std::vector<std::string>{"Result: , \"" + tree.Path("p/a.txt") + "\" -> \"" +
                                                        tree.Path("p/" + c.newName) + "\""}))
        << r.Output;
    EXPECT_EQ(r.ExitCode, 0);
  }
}

TEST(BatchRunCli, RealRunWithoutMethodsRenamesEveryItemToItself) {
  TempTree tree;
  tree.WriteFile("m.brix", "{}");
  tree.WriteFile("p/b.txt", "b");
  tree.WriteFile("p/a.txt", "a");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(Body(r),
            Report("Rename", "2",
                   {"Result: , \"" + tree.Path("p/a.txt") + "\" -> \"" + tree.Path("p/a.txt") + "\"",
                    "Result: , \"" + tree.Path("p/b.txt") + "\" -> \"" + tree.Path("p/b.txt") + "\""},
                   2, 0, "files", false));
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(tree.ReadFile("p/a.txt"), "a");
  int undoLists = 0;
  for (const std::string& f : r.Files)
    if (f.find("Data/UndoLists/") != std::string::npos && f.ends_with(".json")) {
      ++undoLists;
      std::string undo = tree.ReadFile(f);
      EXPECT_NE(undo.find("\"batchmode\" : \"Rename\""), std::string::npos) << undo;
      EXPECT_NE(undo.find("\"newfilename\" : \"" + tree.Path("p/b.txt") + "\""), std::string::npos) << undo;
    }
  EXPECT_EQ(undoLists, 1);
}

// a.txt and A.txt are two files: they do not pair, so a real run without
// methods leaves both as they are; B.jpg and b.xmp still pair.
TEST(BatchRunCli, NamesDifferingOnlyInCaseAreNotPaired) {
  TempTree tree;
  tree.WriteFile("m.brix", "{}");
  tree.WriteFile("p/a.txt", "lower");
  tree.WriteFile("p/A.txt", "upper");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> body = Body(r);
  EXPECT_NE(std::find(body.begin(), body.end(), "OK: 2"), body.end()) << r.Output;
  EXPECT_EQ(tree.ReadFile("p/a.txt"), "lower");
  EXPECT_EQ(tree.ReadFile("p/A.txt"), "upper");

  tree.WriteFile("x.brix", R"({"methods": [{"methodname": "newname", "mask": "photo", "applyto": "name"}]})");
  tree.WriteFile("q/B.jpg", "jpg");
  tree.WriteFile("q/b.xmp", "xmp");
  r = RunBrixc(tree, {"-e", "x.brix", "-f", "q/B.jpg;q/b.xmp"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(tree.ReadFile("q/photo.jpg"), "jpg");
  EXPECT_EQ(tree.ReadFile("q/photo.xmp"), "xmp");
}

TEST(BatchRunCli, CopyAndMoveWithADestination) {
  TempTree tree;
  tree.WriteFile("m.brix", "{}");
  tree.WriteFile("p/a.txt", "a");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-m", "copy", "-d", "out/new"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(Body(r)[4], "Batch mode: Copy");
  EXPECT_EQ(tree.ReadFile("out/new/a.txt"), "a");
  EXPECT_EQ(tree.ReadFile("p/a.txt"), "a");

  // Copying again: the target exists, the fail rule fails the item (exit 3).
  r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-m", "COPY", "-d", "out/new"});
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(Body(r)[6], "Result: : Name collision, \"" + tree.Path("p/a.txt") + "\" -> \"" +
                            tree.Path("out/new/a.txt") + "\"");

  // A move batch whose folder comes from the method list.
  tree.WriteFile("move.brix", R"({"batchmode": "move", "outputfolder": "../moved"})");
  r = RunBrixc(tree, {"-e", "move.brix", "-p", "p"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(Body(r)[4], "Batch mode: Move");
  EXPECT_FALSE(tree.Exists("p/a.txt"));
  EXPECT_EQ(tree.ReadFile("moved/a.txt"), "a");

  // The command line wins over the file.
  r = RunBrixc(tree, {"-e", "move.brix", "-p", "moved", "-m", "rename", "-v"});
  EXPECT_EQ(Body(r)[4], "Batch mode: Rename");
  r = RunBrixc(tree, {"-e", "move.brix", "-p", "moved", "-d", "elsewhere", "-v"});
  EXPECT_EQ(Body(r)[6],
            "Result: , \"" + tree.Path("moved/a.txt") + "\" -> \"" + tree.Path("elsewhere/a.txt") + "\"");
}

// A file moved to another file system (/dev/shm, where it is one) arrives
// as a rename would leave it: another user's private file stays theirs with
// its mode, its set-user-id bit and its extended attribute, and a sparse
// file takes no more disk than it did.
TEST(BatchRunCli, AMoveToAnotherFileSystemKeepsTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  TempTree tree;
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  setenv("TMPDIR", "/dev/shm", 1);
  TempTree other;
  if (oldTmp != nullptr) {
    setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  struct stat treeSt {
  }, otherSt{};
  if (stat(tree.Root().c_str(), &treeSt) != 0 || stat(other.Root().c_str(), &otherSt) != 0 ||
      treeSt.st_dev == otherSt.st_dev)
    GTEST_SKIP() << "/dev/shm is not another file system here";
  tree.WriteFile("m.brix", "{}");
  tree.WriteFile("p/private.txt", "for its owner only");
  tree.WriteSparseFile("p/sparse.img", 64 * 1024 * 1024, 32 * 1024 * 1024, "data");
  const std::string privateFile = tree.Path("p/private.txt");
  ASSERT_EQ(chown(privateFile.c_str(), 1234, 1234), 0);
  ASSERT_EQ(chmod(privateFile.c_str(), 04600), 0);
  const bool xattrs = setxattr(privateFile.c_str(), "user.origin", "scanner", 7, 0) == 0;

  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-m", "move", "-d", other.Path("in")});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(NamesIn(r, "p"), std::vector<std::string>{});
  struct stat st {};
  ASSERT_EQ(stat(other.Path("in/private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 1234u);
  EXPECT_EQ(st.st_mode & 07777, 04600u);
  if (xattrs) {
    char value[16] = {};
    EXPECT_EQ(getxattr(other.Path("in/private.txt").c_str(), "user.origin", value, sizeof value), 7);
    EXPECT_STREQ(value, "scanner");
  }
  EXPECT_EQ(other.ReadFile("in/private.txt"), "for its owner only");
  ASSERT_EQ(stat(other.Path("in/sparse.img").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 64 * 1024 * 1024);
  EXPECT_LT(st.st_blocks * 512, 1024 * 1024);
}

TEST(BatchRunCli, CollisionsBetweenItemsMovedTogether) {
  struct Case {
    std::string rule;
    std::vector<std::string> outNames;
    int exitCode;
  };
  const Case cases[] = {
      {"fail", {}, 3},
      {"ignore", {"a.txt"}, 0},
      {"append_number", {"a_001.txt", "a_002.txt"}, 0},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.WriteFile("m.brix",
                   R"({"namecollision.rule": ")" + c.rule + R"(", "namecollision.separator": "_"})");
    tree.WriteFile("s1/a.txt", "1");
    tree.WriteFile("s2/a.txt", "2");
    tree.MakeDir("out");
    CliResult r = RunBrixc(tree, {"-e", "m.brix", "-f", "s1/a.txt;s2/a.txt", "-m", "move", "-d", "out"});
    EXPECT_EQ(r.ExitCode, c.exitCode) << c.rule << "\n" << r.Output;
    std::vector<std::string> outNames;
    for (const std::string& f : r.Files)
      if (f.starts_with("out/") && f != "out/") outNames.push_back(f.substr(4));
    EXPECT_EQ(outNames, c.outNames) << c.rule;
  }
}

// A photo of the EXIF fixture (taken 2021-07-04 13:45:10) with sub-seconds
// of two digits, or "" for a photo without them.
std::string PhotoWithSubseconds(const std::string& digits) {
  std::string bytes = ReadMetadataFixture("jpeg_exif_mm.jpg");
  // SubSecTimeOriginal (0x9291), ASCII, 3 bytes, held in the entry: "25".
  const std::string entry("\x92\x91\x00\x02\x00\x00\x00\x03", 8);
  const std::size_t at = bytes.find(entry);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return bytes;
  if (digits.empty())
    bytes[at + 1] = '\x92';  // SubSecTimeDigitized, which the date taken does not use
  else
    bytes.replace(at + entry.size(), 2, digits);
  return bytes;
}

// Photos taken in the same second each get their sub-seconds under the rule
// append_imgsubsec; equal sub-seconds part nothing and fail as collisions
// do. The test run shows what the real run then does.
TEST(BatchRunCli, AppendImgSubsecPartsPhotosTakenInOneSecond) {
  struct Case {
    std::vector<std::string> subseconds;  // of a.jpg, b.jpg
    std::vector<std::string> results;     // status and new name of each
    int exitCode;
  };
  const Case cases[] = {
      {{"12", "57"}, {": 2021-07-04_134510_12.jpg", ": 2021-07-04_134510_57.jpg"}, 0},
      {{"57", "57"},
       {": Name collision: 2021-07-04_134510_57.jpg", ": Name collision: 2021-07-04_134510_57.jpg"},
       3},
      {{"12", ""}, {": 2021-07-04_134510_12.jpg", ": 2021-07-04_134510_00.jpg"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subseconds[0] + " and " + c.subseconds[1]);
    TempTree tree;
    tree.WriteFile("m.brix",
                   R"({"namecollision.rule": "append_imgsubsec", "methods": [)"
                   R"({"methodname": "newname", "mask": "<img dateoriginal:yyyy-mm-dd_hhnnss>"}]})");
    tree.WriteFile("p/a.jpg", PhotoWithSubseconds(c.subseconds[0]));
    tree.WriteFile("p/b.jpg", PhotoWithSubseconds(c.subseconds[1]));
    std::vector<std::string> expected;
    std::vector<std::string> expectedFiles;
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string& result = c.results[i];
      const std::size_t colon = result.rfind(": ");
      const std::string status = result.substr(0, colon);
      const std::string newName = result.substr(colon + 2);
      expected.push_back("Result: " + status + ", \"" + tree.Path(i == 0 ? "p/a.jpg" : "p/b.jpg") +
                         "\" -> \"" + tree.Path("p/" + newName) + "\"");
      expectedFiles.push_back(status.empty() ? "p/" + newName : i == 0 ? "p/a.jpg" : "p/b.jpg");
    }
    std::sort(expectedFiles.begin(), expectedFiles.end());
    CliResult test = RunBrixc(tree, {"-v", "-e", "m.brix", "-p", "p"});
    EXPECT_EQ(ResultLines(test), expected) << test.Output;
    EXPECT_EQ(test.ExitCode, c.exitCode);
    CliResult real = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    EXPECT_EQ(ResultLines(real), expected) << real.Output;
    EXPECT_EQ(real.ExitCode, c.exitCode);
    EXPECT_EQ(FilesIn(real, "p/"), expectedFiles);
  }
}

TEST(BatchRunCli, ItemSourcesAndTheirProblems) {
  TempTree tree;
  tree.WriteFile("m.brix", "{}");
  tree.WriteFile("a.txt", "a");
  tree.WriteFile("items.txt", "a.txt\n\na.txt\n");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-i", "items.txt", "-v"});
  EXPECT_EQ(r.Output, "Error: File already in list\n");
  EXPECT_EQ(r.ExitCode, 1);

  // An empty line is an item without a name: it fails, and so does the run.
  tree.WriteFile("items.txt", "a.txt\n\n");
  r = RunBrixc(tree, {"-e", "m.brix", "-i", "items.txt", "-v"});
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_NE(r.Output.find("Failed: 1"), std::string::npos) << r.Output;

  r = RunBrixc(tree, {"-e", "m.brix", "-f", "a.txt;;a.txt", "-v"});
  EXPECT_EQ(r.Output, "Error: File already in list\n");

  // A folder batch.
  tree.MakeDir("f/x");
  tree.MakeDir("f/y");
  r = RunBrixc(tree, {"-e", "m.brix", "-p", "f", "-t", "Folders", "-v"});
  EXPECT_EQ(Body(r)[2], "Items: 2 folders");
  EXPECT_EQ(r.ExitCode, 0);
}

// The line a run prints for an item.
std::string ResultLine(const TempTree& tree, const std::string& text, const std::string& item,
                       const std::string& newName) {
  const std::string path = item.starts_with("/") ? item : tree.Path(item);
  return "Result: " + text + ", \"" + path + "\" -> \"" + path.substr(0, path.rfind('/') + 1) + newName +
         "\"";
}

// A socket file at the path (the socket itself is closed again).
bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const bool made = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return made;
}

// Items are regular files (a batch of files) or folders (a batch of
// folders), links followed as the folder scan follows them. A FIFO, socket
// or device named by -f or an items file, or a folder among files, fails
// with the reason in the test run as in the real run, and stays as it is.
TEST(BatchRunCli, ItemsThatAreNoFilesOrFoldersFail) {
  TempTree tree;
  tree.WriteFile("m.brix", NewNameList("<name>-x"));
  tree.WriteFile("p/good.txt", "good");
  tree.MakeDir("p/dir.jpg");
  ASSERT_EQ(mkfifo(tree.Path("p/pipe.jpg").c_str(), 0600), 0);
  ASSERT_TRUE(MakeSocket(tree.Path("p/sock")));
  // A character device of our own (the one /dev/null is), where we may make one.
  const bool device = mknod(tree.Path("p/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  std::vector<std::string> refused = {"p/dir.jpg", "p/pipe.jpg", "p/sock", "p/to-dev-null"};
  ASSERT_EQ(symlink("/dev/null", tree.Path("p/to-dev-null").c_str()), 0);
  for (const char* target : {"pipe.jpg", "sock", "dir.jpg"}) {
    ASSERT_EQ(symlink(target, tree.Path(std::string("p/to-") + target).c_str()), 0);
    refused.push_back(std::string("p/to-") + target);
  }
  if (device) refused.push_back("p/null");
  ASSERT_EQ(symlink("nowhere", tree.Path("p/dangling").c_str()), 0);

  std::string list = "p/good.txt;p/dangling";
  for (const std::string& item : refused) list += ";" + item;
  const std::vector<std::string> before = tree.List();
  for (const bool test : {true, false}) {
    SCOPED_TRACE(test ? "test run" : "real run");
    std::vector<std::string> args = {"-e", "m.brix", "-f", list};
    if (test) args.push_back("-v");
    CliResult r = RunBrixc(tree, args);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_EQ(ResultLines(r).size(), refused.size() + 2);
    for (const std::string& item : refused) {
      const std::string name = item.substr(2);
      const std::size_t dot = name.find('.');
      const std::string newName =
          dot == std::string::npos ? name + "-x" : name.substr(0, dot) + "-x" + name.substr(dot);
      EXPECT_TRUE(HasLine(r, ResultLine(tree, ": Error: Not a regular file", item, newName))) << r.Output;
    }
    EXPECT_TRUE(HasLine(r, ResultLine(tree, "", "p/good.txt", "good-x.txt"))) << r.Output;
    EXPECT_TRUE(HasLine(r, ResultLine(tree, "", "p/dangling", "dangling-x"))) << r.Output;
  }
  for (const std::string& item : refused) EXPECT_TRUE(tree.Exists(item)) << item;
  EXPECT_TRUE(tree.Exists("p/good-x.txt"));

  // The device itself, named in an items file, in a test run.
  tree.WriteFile("items.txt", "/dev/null\n" + tree.Path("p/pipe.jpg") + "\n");
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-i", "items.txt", "-v"});
  EXPECT_EQ(ResultLines(r),
            (std::vector<std::string>{
                ResultLine(tree, ": Error: Not a regular file", "/dev/null", "null-x"),
                ResultLine(tree, ": Error: Not a regular file", "p/pipe.jpg", "pipe-x.jpg")}));
  EXPECT_EQ(r.ExitCode, 3);

  // A batch of folders takes folders only.
  tree.WriteFile("f.brix", NewNameList("<name>-y"));
  for (const bool test : {true, false}) {
    std::vector<std::string> args = {"-e",      "f.brix", "-t",
                                     "folders", "-f",     "p/good-x.txt;p/pipe.jpg;p/dir.jpg"};
    if (test) args.push_back("-v");
    r = RunBrixc(tree, args);
    EXPECT_EQ(ResultLines(r), (std::vector<std::string>{
                                  ResultLine(tree, "", "p/dir.jpg", "dir.jpg-y"),
                                  ResultLine(tree, ": Error: Not a folder", "p/good-x.txt", "good-x.txt-y"),
                                  ResultLine(tree, ": Error: Not a folder", "p/pipe.jpg", "pipe.jpg-y")}));
    EXPECT_EQ(r.ExitCode, 3);
  }
  EXPECT_TRUE(tree.Exists("p/dir.jpg-y/"));
  EXPECT_TRUE(tree.Exists("p/good-x.txt"));
}

// Files a folder listing found read their sizes and dates when a tag first
// asks, and name themselves exactly as the same files named on the command
// line, which read them at once: the dates as they were before a digest
// read the content (a read moves the accessed time of a file not read since
// it was written), and the old dates of a file whose dates change read
// before it is renamed.
TEST(BatchRunCli, ListedFilesNameThemselvesByTheirFactsAsNamedOnes) {
  TempTree tree;
  tree.WriteFile("m.brix", R"({"methods": [
      {"methodname": "newname", "applyto": "name",
       "mask": "<md5>_<filesize>_<date modified> <time modified>_<unixtimestamp modified>"},
      {"methodname": "timestamp", "applyto": "modified", "change": "accessed"},
      {"methodname": "add", "position": "0", "backwards": true, "applyto": "name",
       "add": "_<date modified> <time modified>"}]})");
  const std::vector<std::string> names = {"a.txt", "b", "c.dat", "link.txt"};
  // The digest, the size and the modified date as they were, then the
  // accessed date, now the modified one.
  const std::string dates = "2004-11-09 11-33-20_1100000000_2001-09-09 01-46-40";
  const std::vector<std::string> renamed = {"0cc175b9c0f1b6a831c399e269772661_1_" + dates + ".txt",
                                            "21ad0bd836b90d08f4cf640b4c298e7c_2_" + dates,
                                            "9df62e693988eb4e1e1444ece0578579_3_" + dates + ".dat",
                                            "11ddbaf3386aea1f2974eee984542152_4_" + dates + ".txt"};
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i)
    expected.push_back(ResultLine(tree, "", "p/" + names[i], renamed[i]));
  for (const bool test : {true, false}) {
    for (const bool listed : {true, false}) {
      SCOPED_TRACE(std::string(listed ? "listed" : "named") + (test ? ", test run" : ""));
      std::filesystem::remove_all(tree.Path("p"));
      tree.WriteFile("p/a.txt", "a");
      tree.WriteFile("p/b", "bb");
      tree.WriteFile("p/c.dat", "ccc");
      tree.WriteFile("outside.txt", "dddd");
      ASSERT_EQ(symlink("../outside.txt", tree.Path("p/link.txt").c_str()), 0);
      for (const char* name : {"p/a.txt", "p/b", "p/c.dat", "outside.txt"}) {
        const struct timespec times[2] = {{1000000000, 250000000}, {1100000000, 500000000}};
        ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(name).c_str(), times, 0), 0) << name;
      }
      std::vector<std::string> args = {"-e", "m.brix"};
      if (listed) {
        args.insert(args.end(), {"-p", "p"});
      } else {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "p/" : ";p/") + name;
        args.insert(args.end(), {"-f", list});
      }
      if (test) args.push_back("-v");
      CliResult r = RunBrixc(tree, args);
      EXPECT_EQ(r.ExitCode, 0) << r.Output;
      EXPECT_EQ(ResultLines(r), expected);
      if (!test) {
        // The new times are on the renamed files.
        struct stat st {};
        ASSERT_EQ(stat(tree.Path("p/" + renamed[0]).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 250000000);
      }
    }
  }
}

// A failed operation says why, on the screen and in the log file.
TEST(BatchRunCli, AMissingItemSaysWhy) {
  TempTree tree;
  tree.WriteFile("m.brix", NewNameList("<name>-x"));
  tree.WriteFile("p/a.txt", "a");
  for (const bool test : {true, false}) {
    std::vector<std::string> args = {"-e", "m.brix", "-f", "p/gone.txt;p/a.txt", "-l", "run.log"};
    if (test) args.push_back("-v");
    CliResult r = RunBrixc(tree, args);
    const std::string line =
        ResultLine(tree, ": Error: No such file or directory", "p/gone.txt", "gone-x.txt");
    EXPECT_TRUE(HasLine(r, line)) << r.Output;
    EXPECT_NE(tree.ReadFile("run.log").find(line + "\r\n"), std::string::npos);
    EXPECT_EQ(r.ExitCode, 3);
  }
  EXPECT_TRUE(tree.Exists("p/a-x.txt"));
}

// A tag that gives nothing must not hide a file behind a name that begins
// with "."; a method list that asks for such a name still gets it.
TEST(BatchRunCli, ANameThatWouldHideTheFileFails) {
  TempTree tree;
  tree.WriteFile("m.brix", NewNameList("<img dateoriginal:yyyymmdd>"));
  tree.WriteFile("hidden.brix", NewNameList(".<name>"));
  tree.WriteFile("p/photo.jpg", "no EXIF here");
  for (const bool test : {true, false}) {
    std::vector<std::string> args = {"-e", "m.brix", "-p", "p"};
    if (test) args.push_back("-v");
    CliResult r = RunBrixc(tree, args);
    EXPECT_EQ(ResultLines(r),
              (std::vector<std::string>{ResultLine(tree, ": New name empty", "p/photo.jpg", ".jpg")}));
    EXPECT_EQ(r.ExitCode, 3);
  }
  EXPECT_EQ(NamesIn(RunBrixc(tree, {"-e", "hidden.brix", "-p", "p"}), "p"),
            (std::vector<std::string>{".photo.jpg"}));
}

// "-r" reads an items-file line as written, a "-f" entry as a full path.
TEST(BatchRunCli, RegexFilterSeesItemsFileLinesAsWritten) {
  TempTree tree;
  tree.WriteFile("m.brix", "{}");
  tree.WriteFile("N/a.txt", "a");
  tree.WriteFile("M/b.txt", "b");
  tree.WriteFile("items.txt", "N/a.txt\nM/b.txt\n");
  const std::string kept = "Result: , \"" + tree.Path("N/a.txt") + "\" -> \"" + tree.Path("N/a.txt") + "\"";
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-i", "items.txt", "-r", "^N/", "-v"});
  EXPECT_EQ(Body(r), Report("Rename", "1", {kept}, 1, 0));
  EXPECT_EQ(r.ExitCode, 0);

  r = RunBrixc(tree, {"-e", "m.brix", "-f", "N/a.txt;M/b.txt", "-r", "^/.*/N/", "-v"});
  EXPECT_EQ(Body(r), Report("Rename", "1", {kept}, 1, 0));
  EXPECT_EQ(r.ExitCode, 0);
}

TEST(BatchRunCli, SortByEveryOrderableColumn) {
  TempTree tree;
  tree.WriteFile("m.brix", "{}");
  // Names, sizes and dates that each put the files in another order.
  tree.WriteFile("p/b10.txt", "1234567890");
  tree.WriteFile("p/b9.dat", "123456789");
  tree.WriteFile("p/a.log", "1");
  const std::pair<const char*, int> modified[] = {{"p/b10.txt", 3000}, {"p/b9.dat", 1000}, {"p/a.log", 2000}};
  for (const auto& [file, seconds] : modified) {
    struct timespec times[2] = {{seconds, 0}, {1000000000 + seconds, 0}};
    times[0] = times[1];
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(file).c_str(), times, 0), 0);
  }
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {{}, {"a.log", "b9.dat", "b10.txt"}},
      {{"-o", "filename"}, {"a.log", "b9.dat", "b10.txt"}},
      {{"-o", "filename", "-od"}, {"b10.txt", "b9.dat", "a.log"}},
      {{"-o", "size"}, {"a.log", "b9.dat", "b10.txt"}},
      {{"-o", "size", "-orderdesc"}, {"b10.txt", "b9.dat", "a.log"}},
      {{"-o", "extension"}, {"b9.dat", "a.log", "b10.txt"}},
      {{"-o", "modifieddate"}, {"b9.dat", "a.log", "b10.txt"}},
      {{"-o", "path"}, {"a.log", "b9.dat", "b10.txt"}},                // all equal: the listing order stays
      {{"-o", "index"}, {"a.log", "b9.dat", "b10.txt"}},               // all equal before the run
      {{"-o", "newfilename", "-od"}, {"a.log", "b9.dat", "b10.txt"}},  // not orderable: no sort
      {{"-o", "artist", "-od"}, {"a.log", "b9.dat", "b10.txt"}},       // no metadata: all equal
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-e", "m.brix", "-p", "p", "-v"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult r = RunBrixc(tree, args);
    std::vector<std::string> order;
    for (const std::string& line : Lines(r.Output))
      if (line.starts_with("Result: "))
        order.push_back(line.substr(line.rfind('/') + 1, line.size() - line.rfind('/') - 2));
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(order, c.order) << shown;
  }
}

TEST(BatchRunCli, TestModeLeavesTheDiskUntouched) {
  TempTree tree;
  tree.WriteFile("m.brix", R"({"batchmode": "move", "outputfolder": "/nowhere/at/all"})");
  tree.WriteFile("p/a.txt", "a");
  tree.WriteFile("p/sub/b.txt", "b");
  struct stat before;
  ASSERT_EQ(stat(tree.Path("p/a.txt").c_str(), &before), 0);
  RunBrixc(tree, {"-h"});  // let the data folders be made first
  const std::vector<std::string> listing = tree.List();
  CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-s", "-v"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(r.Files, listing);
  struct stat after;
  ASSERT_EQ(stat(tree.Path("p/a.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_size, before.st_size);
}

// A data folder that cannot hold an undo list: the real run stops before any
// change with one line that names the folder and the system's reason, and
// the test run of the same batch ends with the same line and exit code. Run
// as a user that the permissions bind.
TEST(BatchRunCli, ADataFolderThatCannotBeWrittenEndsBothRunsAlike) {
  const std::string data = "home/.config/Tambolo/Brixley 4/Data/";
  struct Case {
    const char* name;
    std::function<void(const TempTree&)> spoil;  // after the data folder was made
    std::string line;                            // @ stands for the tree
  };
  const auto chmodOf = [](const std::string& relative, mode_t mode) {
    return [relative, mode](const TempTree& tree) {
      std::filesystem::remove_all(tree.Path("home/.config/Tambolo"));
      if (!relative.empty()) tree.MakeDir(relative);
      ASSERT_EQ(chmod(tree.Path(relative.empty() ? "home/.config" : relative).c_str(), mode), 0);
    };
  };
  const Case cases[] = {
      {"read-only config folder", chmodOf("", 0555),
       "Error: Unable to create folder \"@/" + data + "\": Permission denied"},
      {"a file in the way of the data folder",
       [](const TempTree& tree) {
         std::filesystem::remove_all(tree.Path("home/.config/Tambolo"));
         tree.WriteFile("home/.config/Tambolo", "a file");
       },
       "Error: Unable to create folder \"@/" + data + "\": Not a directory"},
      {"a file in the way of the undo lists",
       [data](const TempTree& tree) {
         std::filesystem::remove(tree.Path(data + "UndoLists"));
         tree.WriteFile(data + "UndoLists", "a file");
       },
       "Error: Unable to create folder \"@/" + data + "UndoLists/\": Not a directory"},
      {"read-only data folder", chmodOf(data, 0555),
       "Error: Unable to create folder \"@/" + data + "UndoLists/\": Permission denied"},
      {"read-only undo lists",
       [data](const TempTree& tree) { ASSERT_EQ(chmod(tree.Path(data + "UndoLists").c_str(), 0555), 0); },
       "Error: Unable to write to folder \"@/" + data + "UndoLists/\": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.WriteFile("m.brix", NewNameList("<name>-new"));
    tree.WriteFile("p/a.txt", "a");
    RunBrixc(tree, {"-h"});
    c.spoil(tree);
    ASSERT_TRUE(UnprivilegedUser::PrepareTree(tree));
    std::string line = c.line;
    line.replace(line.find('@'), 1, tree.Root());
    const std::vector<std::string> before = tree.List();
    for (const bool test : {true, false}) {
      SCOPED_TRACE(test ? "test run" : "real run");
      CliResult r;
      {
        UnprivilegedUser user;
        r = RunBrixc(tree, test ? std::vector<std::string>{"-v", "-e", "m.brix", "-p", "p"}
                                : std::vector<std::string>{"-e", "m.brix", "-p", "p"});
      }
      const std::vector<std::string> lines = Lines(r.Output);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), line) << r.Output;
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_TRUE(ResultLines(r).empty()) << r.Output;
      EXPECT_EQ(r.Files, before);
    }
  }
}

}  // namespace
}  // namespace brix::testing
