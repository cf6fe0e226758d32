// Text search, replacement and position routines: byte and character
// positions, case-blind matching (including mappings that change a
// character's byte length), names that are not valid UTF-8, and the two file
// readers with their limits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "common/Exceptions.h"
#include "common/FileReading.h"
#include "common/IntegerText.h"
#include "common/Process.h"
#include "common/Regex.h"
#include "common/TextRoutines.h"
#include "support/AllocProbe.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using testing::TempTree;

TEST(TextRoutines, PosSearches) {
  EXPECT_EQ(PosChar("banana", 'a', 1), 2);
  EXPECT_EQ(PosChar("banana", 'a', 3), 4);
  EXPECT_EQ(PosChar("banana", 'a', 0), 2);  // below 1 counts as 1
  EXPECT_EQ(PosChar("banana", 'a', 7), 0);
  EXPECT_EQ(PosChar("banana", 'A', 1), 0);
  EXPECT_EQ(PosCharIgnoreCase("bAnana", 'a', 1), 2);
  EXPECT_EQ(PosCharIgnoreCase("banana", 'N', 1), 3);
  EXPECT_EQ(PosText("banana", "na", 1), 3);
  EXPECT_EQ(PosText("banana", "na", 4), 5);
  EXPECT_EQ(PosText("banana", "na", 6), 0);
  EXPECT_EQ(PosText("banana", "", 1), 0);  // an empty search text is never found
  EXPECT_EQ(PosText("", "", 1), 0);
  EXPECT_EQ(PosText("caf\xC3\xA9s", "s", 1), 6);  // bytes
  EXPECT_EQ(PosTextIgnoreCase("BaNaNa", "nA", 1), 3);
  EXPECT_EQ(PosTextCase("NA", "banana", true, 1), 0);
  EXPECT_EQ(PosTextCase("NA", "banana", false, 1), 3);
}

TEST(TextRoutines, CountOccurrences) {
  EXPECT_EQ(CountOccurrences("a\\b\\c", "\\"), 2);
  EXPECT_EQ(CountOccurrences("<a><b:<c>>", "<"), 3);
  EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);  // non-overlapping
  EXPECT_EQ(CountOccurrences("abc", ""), 0);
  EXPECT_EQ(CountOccurrences("", "a"), 0);
  EXPECT_EQ(CountOccurrences("ABab", "ab"), 2);
  EXPECT_EQ(CountOccurrences("ABab", "AB"), 2);  // letters count whatever their case
}

TEST(TextRoutines, ReplaceOccurrenceTable) {
  struct Case {
    std::string text, find, replacement;
    bool caseSensitive;
    std::int64_t n;
    std::string expected;
  };
  const Case cases[] = {
      {"banana", "a", "X", true, 0, "bXnXnX"},
      {"banana", "a", "X", true, 2, "banXna"},
      {"banana", "a", "X", true, 3, "bananX"},
      {"banana", "a", "X", true, 4, "banana"},
      {"banana", "a", "X", true, -1, "banana"},
      {"banana", "A", "X", false, 1, "bXnana"},
      {"banana", "A", "X", false, 0, "bXnXnX"},
      {"banana", "A", "X", true, 0, "banana"},
      {"aaaa", "aa", "b", true, 0, "bb"},
      {"aaaa", "aa", "b", true, 2, "aab"},
      {"aa", "a", "aa", true, 0, "aaaa"},  // the replacement is not searched again
      {"aa", "A", "aA", false, 0, "aAaA"},
      {"banana", "", "X", true, 0, "banana"},  // empty find: nothing, and no endless loop
      {"banana", "", "X", false, 0, "banana"},
      {"banana", "", "X", false, 1, "banana"},
      {"", "a", "X", false, 0, ""},
      // Case-blind replace-all matches per character, so forms of different
      // byte length match and the rest of the name is copied as it was.
      {"Stra\u00DFe STRA\u1E9EE", "\u00DF", "ss", false, 0, "Strasse STRAssE"},  // ß / ẞ
      {"\xC4\xB0stanbul", "i", "I", false, 0, "Istanbul"},                       // İ
      {"a\u0130b", "B", "x", false, 0, "a\u0130x"},
      {"\u1E9Ex\u1E9E", "X", "-", false, 0, "\u1E9E-\u1E9E"},
      {"caf\xC3\x89 caf\xC3\xA9", "CAF\xC3\xA9", "bar", false, 0, "bar bar"},  // É / é
      {"\xCE\xA3\xCE\xB1\xCF\x82", "\xCF\x83", "s", false, 0, "s\xCE\xB1s"},   // Σ, ς
      // invalid UTF-8: single characters that match only themselves
      {"a\377b\377", "\377", "-", false, 0, "a-b-"},
      {"caf\xC3\xA9", "\xA9", "-", false, 0, "caf\xC3\xA9"},  // never inside a character
      {"\303A", "a", "b", false, 0, "\303b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceOccurrence(c.text, c.find, c.replacement, c.caseSensitive, c.n), c.expected)
        << c.text << " / " << c.find << " / n " << c.n;
  }
}

TEST(TextRoutines, ReplaceWildcardTable) {
  struct Case {
    std::string text, pattern;
    bool caseSensitive;
    std::string expected;
  };
  const Case cases[] = {
      {"banana", "a*n", true, "bXana"},
      {"banana", "*n", true, "Xana"},
      {"banana", "a*", true, "bX"},
      {"banana", "b*a", true, "Xnana"},
      {"banana", "*", true, "X"},
      {"banana", "an", true, "banana"},    // no "*"
      {"banana", "x*n", true, "banana"},   // head missing
      {"banana", "a*z", true, "banana"},   // tail missing
      {"banana", "a*n*", true, "banana"},  // a second "*" is an ordinary character
      {"ban*ana", "a*n*", true, "bXana"},
      {"banana", "A*N", true, "banana"},
      {"banana", "A*N", false, "bXana"},
      {"abcab", "b*a", true, "aXb"},  // the tail is searched after the head's end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceWildcard(c.text, c.pattern, "X", c.caseSensitive), c.expected)
        << c.text << " " << c.pattern;
  }
}

TEST(TextRoutines, QuotesExtensionsAndRegexPrefix) {
  EXPECT_EQ(StripQuotes("'abc'"), "abc");
  EXPECT_EQ(StripQuotes("\"abc\""), "abc");
  EXPECT_EQ(StripQuotes("\"abc'"), "\"abc'");
  EXPECT_EQ(StripQuotes("\"\""), "");
  EXPECT_EQ(StripQuotes("'"), "");
  EXPECT_EQ(StripQuotes("'a"), "'a");
  EXPECT_EQ(StripQuotes(""), "");

  EXPECT_EQ(SetFileExtension("photo.jpeg", "png"), "photo.png");
  EXPECT_EQ(SetFileExtension("archive", ".zip"), "archive.zip");
  EXPECT_EQ(SetFileExtension("photo.jpg", ""), "photo.");
  EXPECT_EQ(SetFileExtension("a.tar.gz", "bz2"), "a.tar.bz2");
  EXPECT_EQ(SetFileExtension(".profile", "txt"), ".profile.txt");
  EXPECT_EQ(SetFileExtension("dir.d/file", "txt"), "dir.d/file.txt");
  EXPECT_EQ(SetFileExtension("/x/.hidden.jpg", "png"), "/x/.hidden.png");

  EXPECT_EQ(ExtractExtNoDot("a.tar.gz"), "gz");
  EXPECT_EQ(ExtractExtNoDot(".profile"), "");
  EXPECT_EQ(ExtractExtNoDot("photo"), "");
  EXPECT_EQ(ExtractExtNoDot("photo."), "");
  EXPECT_EQ(ExtractExtNoDot("dir.d/file"), "");
  EXPECT_EQ(ExtractExtNoDot("/x/.a.b"), "b");

  EXPECT_EQ(StripRegexErrorPrefix("TRegExpr compile: missing )"), "missing )");
  EXPECT_EQ(StripRegexErrorPrefix("tregexpr COMPILE: x"), "x");
  EXPECT_EQ(StripRegexErrorPrefix("Error TRegExpr compile: x"), "Error x");
  EXPECT_EQ(StripRegexErrorPrefix("other"), "other");
}

struct PositionCase {
  std::string text, position;
  std::int64_t start;
  bool asLength;
  std::int64_t expected;
};

TEST(TextRoutines, FindTextPositionCountsCharacters) {
  const PositionCase cases[] = {
      {"photo-2024", "\"-\"", 1, false, 7},
      {"photo-2024", "\"-\"", 1, true, 5},
      {"photo-2024", "\"-\"", 7, false, 0},  // searched from the start position
      {"caf\xC3\xA9s", "\xC3\xA9", 1, false, 5},
      {"CAF\xC3\x89S", "\"\xC3\xA9\"", 1, false, 5},  // case-blind for every letter
      {"\xE6\x97\xA5\xE6\x9C\xAC-x", "\"-\"", 1, false, 4},
      {"a-b-c", "\"-\"", 3, false, 5},
      {"a-b-c", "\"-\"", 3, true, 1},
      {"axb", "x", 1, false, 3},  // a one-byte position is taken as it is
      {"3", "3", 4, false, 6},    // numeric: counted from the start
      {"", "3", 4, true, 3},
      {"", "3", 0, false, 3},
      {"abc", "\"\"", 1, false, 0},
      {"abc", "", 1, false, 0},
      {"abc", "\"c\"", 9, false, 0},
      // invalid bytes are characters of their own
      {"a\377b", "\"b\"", 1, false, 4},
      {"a\377b", "\"\377\"", 1, false, 3},
      {"caf\xC3\xA9", "\"\xA9\"", 1, false, 0},
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(FindTextPosition(c.text, c.position, c.start, c.asLength), c.expected)
        << c.text << " / " << c.position << " / " << c.start << " / " << c.asLength;
  }
}

TEST(TextRoutines, FindTextPositionFromRightCountsBytes) {
  const PositionCase cases[] = {
      {"a-b-c", "\"-\"", 5, false, 4},
      {"a-b-c", "\"-\"", 5, true, 0},
      {"a-b-c", "\"-\"", 3, false, 2},
      {"a-b-c", "\"-\"", 1, false, 0},
      {"a-b-c", "\"-\"", 1, true, 0},
      {"abc", "\"x\"", 3, true, 2},     // not found: start - 1
      {"abab", "\"ab\"", 3, false, 1},  // must end at or before start
      {"abc", "\"c\"", 10, false, 3},
      {"aBc", "\"b\"", 3, false, 0},  // case-sensitive
      {"abc", "\"\"", 3, false, 0},
      {"abc", "\"\"", 3, true, 2},
      {"caf\xC3\xA9-x", "\"\xC3\xA9\"", 7, false, 4},
      {"", "2", 10, false, 9},
      {"", "2", 10, true, 2},
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(FindTextPositionFromRight(c.text, c.position, c.start, c.asLength), c.expected)
        << c.text << " / " << c.position << " / " << c.start << " / " << c.asLength;
  }
}

TEST(TextRoutines, FindTextPositionRegexCountsBytes) {
  const PositionCase cases[] = {
      {"photo-2024", "\"\\d+\"", 1, false, 11},
      {"photo-2024", "\"\\d+\"", 1, true, 6},
      {"photo-2024", "\"\\d+\"", 8, false, 4},  // relative to the remainder
      {"photo-2024", "\"\\d+\"", 8, true, 0},
      {"ABC", "\"b\"", 1, false, 3},  // case ignored
      {"abc", "\"x\"", 1, false, 0},
      {"abc", "\"\"", 1, false, 0},
      {"caf\u00E91", "\"1\"", 1, false, 7},
      {"", "3", 4, false, 6},
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(FindTextPositionRegex(c.text, c.position, c.start, c.asLength), c.expected)
        << c.text << " / " << c.position << " / " << c.start << " / " << c.asLength;
  }
}

TEST(TextRoutines, PositionErrors) {
  // A numeric spec beyond the signed 32-bit range.
  EXPECT_THROW(FindTextPosition("abc", "2147483648", 1, false), EConvertError);
  EXPECT_THROW(FindTextPositionFromRight("abc", "99999999999", 1, false), EConvertError);
  EXPECT_THROW(FindTextPositionRegex("abc", "2147483648", 1, true), EConvertError);
  EXPECT_EQ(FindTextPosition("abc", "2147483647", 1, true), 2147483647);

  EXPECT_THROW_MSG(FindTextPositionRegex("abc", "\"(a\"", 1, false), ERegexError,
                   std::string(kRegexCompilePrefix) + "missing closing parenthesis");
}

TEST(TextRoutines, ReadFileChunk) {
  TempTree tree;
  tree.WriteFile("data.bin", std::string("0123456789\xFF", 11));
  const std::string path = tree.Path("data.bin");
  EXPECT_EQ(ReadFileChunk(path, 2, 3), "234");
  EXPECT_EQ(ReadFileChunk(path, 0, 11), std::string("0123456789\xFF", 11));
  EXPECT_EQ(ReadFileChunk(path, 9, 2), "9\xFF");
  EXPECT_EQ(ReadFileChunk(path, 9, 3), "");  // fewer bytes than asked for
  EXPECT_EQ(ReadFileChunk(path, 11, 1), "");
  EXPECT_EQ(ReadFileChunk(path, 12, 0), "");
  EXPECT_EQ(ReadFileChunk(path, -1, 2), "");
  EXPECT_EQ(ReadFileChunk(path, 0, -1), "");
  // A huge count is refused from the file size, never allocated.
  EXPECT_EQ(ReadFileChunk(path, 0, std::numeric_limits<std::int64_t>::max()), "");
  EXPECT_EQ(ReadFileChunk(path, std::numeric_limits<std::int64_t>::max(), 1), "");
  EXPECT_EQ(ReadFileChunk(path, 1, std::numeric_limits<std::int32_t>::max()), "");
}

// Offsets and counts are 64-bit: a sparse 3 GiB file read past 2 and 4 GiB.
TEST(TextRoutines, ReadFileChunkBeyondTwoGiB) {
  TempTree tree;
  constexpr std::int64_t kSize = std::int64_t{3} << 30;
  tree.WriteSparseFile("big.bin", kSize, 2147483650, "abc");
  const std::string path = tree.Path("big.bin");
  EXPECT_EQ(ReadFileChunk(path, 2147483650, 3), "abc");
  EXPECT_EQ(ReadFileChunk(path, 2147483649, 2), std::string("\0a", 2));
  EXPECT_EQ(ReadFileChunk(path, kSize - 2, 2), std::string(2, '\0'));
  EXPECT_EQ(ReadFileChunk(path, kSize - 2, 3), "");              // past the end
  EXPECT_EQ(ReadFileChunk(path, std::int64_t{5} << 30, 1), "");  // beyond 4 GiB
  EXPECT_EQ(ReadFileChunk(path, 0, kSize + 1), "");              // never allocated
}

// A count beyond what a name can use reads the first kMaxChunkBytes of the
// bytes asked for (less a character they cut) when the file holds them all:
// 2.9 GB asked of a sparse 3 GiB file cost a few KiB.
TEST(TextRoutines, ReadFileChunkKeepsWhatANameCanUse) {
  TempTree tree;
  constexpr std::int64_t kSize = std::int64_t{3} << 30;
  const std::string e = "\xC3\xA9";
  tree.WriteSparseFile("big.bin", kSize, 0, std::string(kMaxChunkBytes - 1, 'a') + e + "tail");
  const std::string path = tree.Path("big.bin");
  struct Case {
    std::int64_t offset, count;
    std::string expected;
  };
  const Case cases[] = {
      {0, 2900000000, std::string(kMaxChunkBytes - 1, 'a')},  // the cut "é" goes
      {1, 2900000000, std::string(kMaxChunkBytes - 2, 'a') + e},
      {0, kSize, std::string(kMaxChunkBytes - 1, 'a')},
      // Asked for exactly, the bytes come as they are.
      {0, kMaxChunkBytes, std::string(kMaxChunkBytes - 1, 'a') + e[0]},
      {kSize - 5000, 5000, std::string(kMaxChunkBytes, '\0')},
      {kSize - 5000, 5001, ""},  // more than the file holds
  };
  testing::AllocationProbe probe;
  for (const Case& c : cases)
    EXPECT_EQ(ReadFileChunk(path, c.offset, c.count), c.expected) << c.offset << ":" << c.count;
  EXPECT_LT(probe.Largest(), testing::kOneMiB);
}

TEST(TextRoutines, FileReadersRefuseWhatIsNoRegularFile) {
  TempTree tree;
  ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0600), 0);  // would block a plain open
  tree.MakeDir("folder");
  for (const char* name : {"pipe.txt", "folder", "missing.txt"}) {
    EXPECT_THROW(ReadFileChunk(tree.Path(name), 0, 1), EFileError) << name;
    EXPECT_THROW(ReadLineN(tree.Path(name), 0), EFileError) << name;
  }
  EXPECT_THROW_MSG(ReadLineN(tree.Path("missing.txt"), 0), EFileError,
                   ::testing::HasSubstr("No such file or directory"));
}

// A line longer than any name keeps its first kMaxLineBytes (less a
// character they cut) and is scanned to its end unkept, so a file of one
// endless line costs no memory; lines that fit are whole.
TEST(TextRoutines, ReadLineNKeepsWhatANameCanUse) {
  TempTree tree;
  const std::string e = "\xC3\xA9";
  std::string accents;
  for (int i = 0; i < 3000; ++i) accents += e;
  tree.WriteFile("long.txt", std::string(10000, 'a') + "\n" + std::string(kMaxLineBytes, 'b') + "\r\n" + "a" +
                                 accents + "\rlast");
  const std::string path = tree.Path("long.txt");
  EXPECT_EQ(ReadLineN(path, 0), std::string(kMaxLineBytes, 'a'));
  EXPECT_EQ(ReadLineN(path, 1), std::string(kMaxLineBytes, 'b'));
  const std::string cut = ReadLineN(path, 2);
  EXPECT_EQ(cut.size(), kMaxLineBytes - 1);
  EXPECT_EQ(cut, "a" + accents.substr(0, kMaxLineBytes - 2));
  EXPECT_EQ(ReadLineN(path, 3), "last");

  // 64 MiB without a line break (a sparse file of zero bytes).
  tree.WriteFile("endless.bin", "x");
  std::filesystem::resize_file(tree.Path("endless.bin"), std::uintmax_t{64} << 20);
  testing::AllocationProbe probe;
  const std::string line = ReadLineN(tree.Path("endless.bin"), 0);
  EXPECT_EQ(line.size(), kMaxLineBytes);
  EXPECT_EQ(line[0], 'x');
  EXPECT_EQ(ReadLineN(tree.Path("endless.bin"), 1), "");
  EXPECT_LT(probe.Largest(), testing::kOneMiB);
}

// Looking for a line far into a large file reads it all up to there: a
// signal stops the scan at the next block.
TEST(TextRoutines, ReadLineNStopsAtTheNextBlockOnceInterrupted) {
  TempTree tree;
  tree.WriteSparseFile("big.bin", std::int64_t{3} << 30, 0, "x");
  testing::FakeSystemCalls fake;
  fake.RaiseSignalOnCall(testing::SysCall::Read, 3, SIGINT);
  {
    testing::SystemCallsGuard guard(fake);
    const TInterruptCatcher interrupts;
    EXPECT_THROW_MSG(ReadLineN(tree.Path("big.bin"), 1), EInterrupted, kInterruptedBeforeAnyChange);
  }
  EXPECT_EQ(fake.Calls(testing::SysCall::Read), 3);
  EXPECT_EQ(fake.OpenHandles(), 0u);
}

TEST(TextRoutines, ReadLineN) {
  TempTree tree;
  tree.WriteFile("lines.txt", "zero\rone\ntwo\r\nthree");
  const std::string path = tree.Path("lines.txt");
  const std::string expected[] = {"zero", "one", "two", "three", "", ""};
  for (std::int64_t n = 0; n < 6; ++n) EXPECT_EQ(ReadLineN(path, n), expected[n]) << n;
  EXPECT_EQ(ReadLineN(path, -1), "");

  tree.WriteFile("blank.txt", "a\r\n\r\nb\n");
  EXPECT_EQ(ReadLineN(tree.Path("blank.txt"), 1), "");
  EXPECT_EQ(ReadLineN(tree.Path("blank.txt"), 2), "b");
  EXPECT_EQ(ReadLineN(tree.Path("blank.txt"), 3), "");

  tree.WriteFile("empty.txt", "");
  EXPECT_EQ(ReadLineN(tree.Path("empty.txt"), 0), "");

  // A CR LF split across two reads is still one line end.
  tree.WriteFile("long.txt", std::string(65535, 'x') + "\r\nnext\r\nlast");
  EXPECT_EQ(ReadLineN(tree.Path("long.txt"), 1), "next");
  EXPECT_EQ(ReadLineN(tree.Path("long.txt"), 2), "last");
  // The line itself keeps what a name can use of it.
  EXPECT_EQ(ReadLineN(tree.Path("long.txt"), 0), std::string(kMaxLineBytes, 'x'));
}

}  // namespace
}  // namespace brix
