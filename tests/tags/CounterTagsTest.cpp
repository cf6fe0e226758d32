// The counter, text, file and random tags: counters with padding and steps,
// per-folder counters, words and parts of UTF-8 names, file chunks and lines
// with their caches, random values with their uniqueness, strict parameters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/Config.h"
#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/FileReading.h"
#include "common/IntegerText.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "support/AllocProbe.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"
#include "tags/CounterTags.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

class CounterTags : public ::testing::Test {
 protected:
  void SetItemCount(std::int64_t count) { run.ItemCount = count; }

  static TRenInfo ItemNamed(const std::string& newName) {
    TRenInfo item;
    item.NewName = newName;
    return item;
  }

  TRunContext run;
  TRenInfo item_;
};

TEST_F(CounterTags, PositionCounters) {
  struct Case {
    const char* label;
    TTagHandler tag;
    TTagParams params;
    std::int64_t count;
    bool zeroPadding;
    std::vector<std::pair<std::int64_t, std::string>> expected;  // index -> value
  };
  const Case cases[] = {
      {"9 items", TagIncNr, {}, 9, true, {{0, "1"}, {8, "9"}}},
      {"10 items", TagIncNr, {}, 10, true, {{0, "01"}, {9, "10"}}},
      {"step 10", TagIncNr, {"1", "10"}, 25, true, {{0, "001"}, {1, "011"}, {24, "241"}}},
      {"start text width", TagIncNr, {"0100"}, 25, true, {{0, "0100"}, {24, "0124"}}},
      {"negative step", TagIncNr, {"10", "-3"}, 5, true, {{0, "10"}, {3, "01"}, {4, "-02"}}},
      {"no padding", TagIncNr, {"1", "5"}, 25, false, {{0, "1"}, {1, "6"}, {2, "11"}}},
      {"dec", TagDecNr, {}, 25, true, {{0, "25"}, {23, "02"}, {24, "01"}}},
      {"dec 1:1", TagDecNr, {"1", "1"}, 3, true, {{0, "3"}, {1, "2"}, {2, "1"}}},
      {"dec step 5", TagDecNr, {"0", "5"}, 3, false, {{0, "10"}, {2, "0"}}},
      {"hex", TagIncHex, {"10"}, 25, true, {{0, "0A"}, {24, "22"}}},
      {"hex no padding", TagIncHex, {"255"}, 3, false, {{0, "FF"}, {1, "100"}}},
      {"hex padded to last", TagIncHex, {"255"}, 3, true, {{0, "0FF"}, {2, "101"}}},
      // A negative hexadecimal counter is written with a sign, as decimal ones are.
      {"hex negative", TagIncHex, {"0", "-16"}, 3, true, {{0, "00"}, {1, "-10"}, {2, "-20"}}},
      {"alpha", TagIncAlpha, {}, 25, true, {{0, "A"}, {24, "Y"}}},
      {"alpha lower", TagIncAlpha, {"aa"}, 25, true, {{0, "aa"}, {24, "ay"}}},
      {"alpha past Z", TagIncAlpha, {"Z"}, 30, true, {{0, "Z"}, {1, "AA"}, {28, "BB"}}},
      {"alpha past zz", TagIncAlpha, {"zz", "2"}, 3, true, {{0, "zz"}, {1, "aab"}}},
      {"alpha empty start", TagIncAlpha, {"", "3"}, 3, true, {{0, "A"}, {1, "D"}}},
      {"alpha backwards", TagIncAlpha, {"C", "-1"}, 5, true, {{0, "C"}, {2, "A"}, {3, ""}}},
      {"roman", TagIncRoman, {"4"}, 3, true, {{0, "IV"}, {1, "V"}, {2, "VI"}}},
      {"roman step", TagIncRoman, {"1990", "9"}, 3, true, {{1, "MCMXCIX"}}},
      {"roman to zero and below", TagIncRoman, {"2", "-1"}, 4, true, {{1, "I"}, {2, ""}, {3, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    run.Settings.IncNrZeroPadding = c.zeroPadding;
    SetItemCount(c.count);
    for (const auto& [index, value] : c.expected)
      EXPECT_EQ(c.tag(run, c.params, index, item_), value) << index;
  }
}

TEST_F(CounterTags, StrictParametersThrow) {
  testing::TempTree tree;
  tree.WriteFile("a.txt", "abc");
  item_ = TRenInfo(tree.Path("a.txt"), true);
  struct Case {
    const char* label;
    TTagHandler tag;
    TTagParams params;
  };
  const Case cases[] = {
      {"inc nr start", TagIncNr, {"a"}},
      {"inc nr empty start", TagIncNr, {"", "2"}},
      {"inc nr step", TagIncNr, {"1", "x"}},
      {"inc nr fraction", TagIncNr, {"1.5"}},
      {"inc nr beyond 32 bits", TagIncNr, {"2147483648"}},
      {"dec nr", TagDecNr, {"x"}},
      {"inc hex", TagIncHex, {"1", ""}},
      {"inc roman", TagIncRoman, {"IV"}},
      {"inc alpha step", TagIncAlpha, {"A", "b"}},
      {"inc nrdir", TagIncNrdir, {"x"}},
      {"inc nrdir step", TagIncNrdir, {"1", "y"}},
      {"rand min", TagRand, {"x"}},
      {"rand max", TagRand, {"1", ""}},
      {"rand str", TagRandStr, {"eight"}},
      {"file content offset", TagFileContent, {"x", "1"}},
      {"file content count", TagFileContent, {"0", "y"}},
      {"file line", TagFileLine, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(c.tag(run, c.params, 0, item_), EConvertError);
  }
}

// Through the parser: a failing tag marks the item 116 and stays as written,
// the other tags of the pattern are still expanded, numeric tags are padded.
TEST_F(CounterTags, ThroughTheParser) {
  SetItemCount(5);
  TRenInfo item = ItemNamed("x.txt");
  std::string pattern = NormalizeTags(run, "<Inc Nr:a>_<inc nr>_<incnr:3>_<inc nr::2>");
  EXPECT_EQ(ReplaceTags(run, pattern, 1, item), "<inc nr:a>_2_004_<inc nr::2>");
  EXPECT_EQ(item.ErrorCode, TStatus::TagError);
}

TEST_F(CounterTags, SkipUncheckedCountsCheckedItemsOfTheRun) {
  std::vector<TRenInfo> items(5);
  items[1].Checked = false;
  items[3].Checked = false;
  for (TRenInfo& item : items) run.Items.push_back(&item);
  run.ItemCount = 5;

  EXPECT_EQ(CountCheckedBefore(run, -1), 0);
  EXPECT_EQ(CountCheckedBefore(run, 0), 0);
  EXPECT_EQ(CountCheckedBefore(run, 2), 1);
  EXPECT_EQ(CountCheckedBefore(run, 5), 3);
  EXPECT_EQ(CountCheckedBefore(run, 99), 3);

  run.Settings.IncNrSkipUnchecked = true;
  EXPECT_EQ(TagIncNr(run, {}, 4, item_), "3");
  EXPECT_EQ(TagDecNr(run, {}, 0, item_), "3");  // position 4: two checked items before it

  // Counted once per run: the next run (or the end of this one) counts anew.
  items[0].Checked = false;
  EXPECT_EQ(CountCheckedBefore(run, 5), 3);
  TRunContext next;
  next.Items = run.Items;
  EXPECT_EQ(CountCheckedBefore(next, 5), 2);
  items[0].Checked = true;
  ClearIncNrDirCounters(run);
  EXPECT_EQ(CountCheckedBefore(run, 5), 3);
}

TEST_F(CounterTags, IncNrdirCountsPerFolder) {
  auto make = [this](const std::string& path, bool isFile, std::int64_t files, std::int64_t dirs) {
    TRenInfo item(path, isFile);
    run.FolderCounts.Remember(isFile ? item.Path() : std::string_view(item.Filename()), {dirs, files});
    return item;
  };
  TRenInfo a = make("/data/X/a.txt", true, 2, 0);
  TRenInfo c = make("/data/Y/c.txt", true, 1, 0);
  TRenInfo b = make("/data/x/b.txt", true, 2, 0);  // same folder as a, by its lower-cased key
  EXPECT_EQ(TagIncNrdir(run, {}, 0, a), "1");
  EXPECT_EQ(TagIncNrdir(run, {}, 1, c), "1");
  EXPECT_EQ(TagIncNrdir(run, {}, 2, b), "2");
  // Each evaluation advances: a second use of the tag continues the count.
  EXPECT_EQ(TagIncNrdir(run, {}, 0, a), "3");

  // The width comes from the folder's entries: 12 files give two digits.
  TRenInfo many = make("/data/many/f.txt", true, 12, 0);
  EXPECT_EQ(TagIncNrdir(run, {"5", "5"}, 0, many), "05");
  EXPECT_EQ(TagIncNrdir(run, {"5", "5"}, 1, many), "10");
  // A folder item counts the sub-folders of its folder.
  TRenInfo folder = make("/data/dirs/sub", false, 0, 100);
  EXPECT_EQ(TagIncNrdir(run, {}, 0, folder), "001");

  // An unchecked item with the setting on gets 0 and leaves the count alone.
  run.Settings.IncNrSkipUnchecked = true;
  c.Checked = false;
  EXPECT_EQ(TagIncNrdir(run, {}, 0, c), "0");
  c.Checked = true;
  EXPECT_EQ(TagIncNrdir(run, {}, 0, c), "2");

  ClearIncNrDirCounters(run);
  EXPECT_EQ(TagIncNrdir(run, {}, 0, b), "1");
}

TEST_F(CounterTags, Word) {
  struct Case {
    std::string separators, newName;
    TTagParams params;
    std::string expected;
  };
  const std::string defaults = " .,_-()[]{}!";
  const Case cases[] = {
      {defaults, "My holiday (2019).jpg", {"2"}, "holiday"},
      {defaults, "My holiday (2019).jpg", {"3"}, "2019"},
      {defaults, "My holiday (2019).jpg", {"4"}, "jpg"},
      {defaults, "My holiday (2019).jpg", {"9"}, ""},
      {defaults, "My holiday (2019).jpg", {"0"}, "My"},
      {defaults, "My holiday (2019).jpg", {"x"}, "My"},
      {defaults, "My holiday (2019).jpg", {}, "My"},
      {defaults, "__a__b", {"2"}, "b"},
      {defaults, "", {}, ""},
      {defaults, "Été à Zürich.png", {"2"}, "à"},
      // Without a blank among the separators the last word keeps the blank
      // added after the name, and trimming drops it.
      {"_", "a_b c.jpg", {"2"}, "b c.jpg"},
      {"", "one two", {}, "one two"},
      // A separator is a whole character: "–" (E2 80 93) shares its first
      // byte with "€" (E2 82 AC) and still does not split it.
      {"\xE2\x80\x93",
       "a\xE2\x80\x93"
       "b\xE2\x82\xAC"
       "c",
       {"2"},
       "b\xE2\x82\xAC"
       "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    run.Settings.WordSeparator = c.separators;
    TRenInfo item = ItemNamed(c.newName);
    EXPECT_EQ(TagWord(run, c.params, 0, item), c.expected);
  }
}

TEST_F(CounterTags, Substr) {
  struct Case {
    std::string newName;
    TTagParams params;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdefgh.txt", {"2", "3"}, "bcd"},
      {"abcdefgh.txt", {"2", "3", "5"}, "fgh"},
      {"abcdefgh.txt", {"2", "100"}, "bcdefgh"},
      {"abcdefgh.txt", {"2"}, ""},  // no length
      {"abcdefgh.txt", {}, ""},
      {"abcdefgh.txt", {"9", "1"}, ""},
      {"abcdefgh.txt", {"\"C\"", "\"F\""}, "de"},  // texts are found ignoring case
      {"abcdefgh.txt", {"\"c\"", "2"}, "de"},
      {"abcdefgh.txt", {"\"zz\"", "2"}, ""},
      {"abcdefgh.txt", {"1", "3", "\"e\""}, "fgh"},
      {"photo-2024.jpg", {"\"-\"", "4"}, "2024"},
      {"ééabc.jpg", {"3", "2"}, "ab"},
      {"ééabc.jpg", {"\"É\"", "2"}, "éa"},
      {"Ökonomie-Straße.txt", {"\"-\"", "6"}, "Straße"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    TRenInfo item = ItemNamed(c.newName);
    EXPECT_EQ(TagSubstr(run, c.params, 0, item), c.expected);
  }
}

// Counted in characters throughout: a name with non-ASCII letters gives the
// same cut as its ASCII look-alike.
TEST_F(CounterTags, RSubstr) {
  struct Case {
    std::string newName;
    TTagParams params;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdefgh.txt", {"1", "3"}, "fgh"},
      {"abcdefgh.txt", {"2", "3"}, "efg"},
      {"abcdefgh.txt", {"1", "20"}, "abcdefgh"},
      {"abcdefgh.txt", {"1"}, ""},
      {"abcdefgh.txt", {"9", "1"}, ""},
      {"abcdefgh.txt", {"\"d\"", "2"}, "cd"},
      {"abcdefgh.txt", {"\"D\"", "2"}, ""},  // searched with case
      {"abcdefgh.txt", {"1", "2", "\"d\""}, "cd"},
      {"abcde.txt", {"1", "\"c\""}, "e"},
      {"äbcdé.txt", {"1", "2"}, "dé"},
      {"äbcdé.txt", {"\"c\"", "2"}, "bc"},
      {"äbcdé.txt", {"1", "2", "\"d\""}, "cd"},
      {"äbcdé.txt", {"1", "\"c\""}, "é"},
      {"äbcdé.txt", {"\"é\"", "10"}, "äbcdé"},
      {"ab\xFF"
       "cd.txt",
       {"\"c\"", "2"},
       "\xFF"
       "c"},  // an invalid byte is one character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    TRenInfo item = ItemNamed(c.newName);
    EXPECT_EQ(TagRsubstr(run, c.params, 0, item), c.expected);
  }
}

TEST_F(CounterTags, FileContent) {
  testing::TempTree tree;
  tree.WriteFile("a.txt", "0123456789");
  tree.WriteFile("other.txt", "ABCDEF");
  TRenInfo item(tree.Path("a.txt"), true);

  EXPECT_EQ(TagFileContent(run, {"2", "3"}, 0, item), "234");
  // The same parameters give the cached value, even after the file changed.
  tree.WriteFile("a.txt", "abcdefghij");
  EXPECT_EQ(TagFileContent(run, {"2", "3"}, 0, item), "234");
  EXPECT_EQ(TagFileContent(run, {"8", "5"}, 0, item), "");  // fewer bytes than asked
  EXPECT_EQ(TagFileContent(run, {"2", "3"}, 0, item), "cde");
  EXPECT_EQ(item.FileTagCache().FileContentCache, "cde");
  EXPECT_EQ(TagFileContent(run, {"0", "2", tree.Path("other.txt")}, 0, item), "AB");
  EXPECT_EQ(TagFileContent(run, {"1", "2", tree.Path("other.txt")}, 0, item), "BC");

  // Without parameters the empty cache answers at once.
  TRenInfo missing(tree.Path("gone.txt"), true);
  EXPECT_EQ(TagFileContent(run, {}, 0, missing), "");
  EXPECT_THROW(TagFileContent(run, {"0", "1"}, 0, missing), EFileError);
  EXPECT_THROW(TagFileContent(run, {"0", "1"}, 0, missing), EFileError);  // a failure is not cached
  EXPECT_THROW(TagFileContent(run, {"0", "1", tree.Root()}, 0, item), EFileError);

  // Only regular files are read: a FIFO fails at once instead of blocking.
  ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0600), 0);
  TRenInfo pipe(tree.Path("pipe.txt"), true);
  EXPECT_THROW(TagFileContent(run, {"0", "1"}, 0, pipe), EFileError);
}

// Offsets and counts beyond 32 bits, in a sparse 3 GiB file.
TEST_F(CounterTags, FileContentBeyondTwoGiB) {
  testing::TempTree tree;
  tree.WriteSparseFile("big.bin", std::int64_t{3} << 30, 2147483650, "abc");
  TRenInfo item(tree.Path("big.bin"), true);
  struct Case {
    TTagParams params;
    std::string expected;
  };
  const Case cases[] = {
      {{"2147483650", "3"}, "abc"},
      {{"$80000002", "2"}, "ab"},
      {{"3221225470", "2"}, std::string(2, '\0')},  // the last two bytes
      {{"3221225471", "2"}, ""},                    // past the end
      {{"0", "4294967296"}, ""},                    // more than the file holds: not allocated
      {{"9223372036854775807", "1"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetTagFileContent(item, c.params), c.expected) << c.params[0];
  EXPECT_THROW(GetTagFileContent(item, {"9223372036854775808", "1"}), EConvertError);
  EXPECT_THROW(GetTagFileContent(item, {"0", "9223372036854775808"}), EConvertError);

  // Through the parser, as a pattern writes it.
  std::string pattern = NormalizeTags(run, "<file content:2147483650:3>");
  EXPECT_EQ(ReplaceTags(run, pattern, 0, item), "abc");
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);
}

// A tag asked for more than a name can hold makes no more than a few KiB,
// whatever its parameter says, and costs no memory: the name then fails as
// too long. "file content" reads a sparse 3 GiB file whose first bytes are
// text.
TEST_F(CounterTags, LengthsAreBoundedByWhatANameCanUse) {
  testing::TempTree tree;
  tree.WriteSparseFile("big.bin", std::int64_t{3} << 30, 0, std::string(5000, 'x'));
  TRenInfo item(tree.Path("big.bin"), true);
  SetItemCount(3);
  struct Case {
    const char* pattern;
    std::int64_t index;
    std::size_t size;
    const char* letters;  // what the value is made of
  };
  const char* const kRandom = "abcdefghijklmnopqrstuvwxy";
  const Case cases[] = {
      {"<file content:0:2900000000>", 0, kMaxChunkBytes, "x"},
      {"<file content:4000:2900000000>", 0, kMaxChunkBytes, ""},  // 1000 "x", then the hole's zeros
      {"<rand str:300000000>", 0, kMaxMadeTagBytes, kRandom},
      {"<rand str:1000000000>", 0, kMaxMadeTagBytes, kRandom},
      {"<rand str:4096>", 0, 4096, kRandom},
      {"<inc roman:2147483647:2147483647>", 2, kMaxMadeTagBytes, "M"},
      {"<inc roman:4096999>", 0, kMaxMadeTagBytes, "M"},  // its first 4,096 letters
      {"<inc roman:4089999>", 0, 4095, "MCXI"},           // 4,089 M and CMXCIX, whole
  };
  testing::AllocationProbe probe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::string value = ReplaceTags(run, NormalizeTags(run, c.pattern), c.index, item);
    EXPECT_EQ(value.size(), c.size);
    if (*c.letters != '\0') {
      EXPECT_EQ(value.find_first_not_of(c.letters), std::string::npos);
    }
  }
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);
  EXPECT_LT(probe.Largest(), testing::kOneMiB);
}

TEST_F(CounterTags, FileLine) {
  testing::TempTree tree;
  tree.WriteFile("lines.txt", "first\r\nsecond\nthird\rfourth");
  tree.WriteFile("other.txt", "x1\nx2\n");
  TRenInfo item(tree.Path("lines.txt"), true);

  struct Case {
    TTagParams params;
    std::string expected;
  };
  const Case cases[] = {
      {{"1"}, "first"}, {{"2"}, "second"},
      {{"3"}, "third"}, {{"4"}, "fourth"},
      {{"5"}, ""},      {{"0"}, ""},
      {{"-3"}, ""},     {{"2", "not read", tree.Path("other.txt")}, "x2"},
  };
  for (const Case& c : cases) EXPECT_EQ(TagFileLine(run, c.params, 0, item), c.expected) << c.params[0];

  // Cached per item for the same parameters.
  EXPECT_EQ(TagFileLine(run, {"1"}, 0, item), "first");
  tree.WriteFile("lines.txt", "changed\n");
  EXPECT_EQ(TagFileLine(run, {"1"}, 0, item), "first");
  EXPECT_EQ(TagFileLine(run, {"1", ""}, 0, item), "changed");

  TRenInfo missing(tree.Path("gone.txt"), true);
  EXPECT_EQ(TagFileLine(run, {}, 0, missing), "");
  EXPECT_EQ(TagFileLine(run, {"0"}, 0, missing), "");  // no line asked: the file is not opened
  EXPECT_THROW(TagFileLine(run, {"1"}, 0, missing), EFileError);

  ASSERT_EQ(mkfifo(tree.Path("pipe.txt").c_str(), 0600), 0);
  TRenInfo pipe(tree.Path("pipe.txt"), true);
  EXPECT_THROW(TagFileLine(run, {"1"}, 0, pipe), EFileError);
}

// A listed file's facts are read before its content, whether its own tag
// reads it or a tag names its path: its accessed date is the one from
// before (a read moves it, the file not having been read since it was
// written).
TEST_F(CounterTags, FilesAreReadAfterTheFactsOfTheirItems) {
  testing::TempTree tree;
  struct Case {
    const char* what;
    TTagHandler tag;
    const char* first;  // the offset, or the line
    bool named;
  };
  const Case cases[] = {{"own content", TagFileContent, "0", false},
                        {"own line", TagFileLine, "1", false},
                        {"content by path", TagFileContent, "0", true},
                        {"line by path", TagFileLine, "1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"a.txt", "b.txt"}) {
      tree.WriteFile(name, "line\n");
      const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, tree.Path(name).c_str(), times, 0), 0);
    }
    TRenInfo a(tree.Path("a.txt"), true), b(tree.Path("b.txt"), true);
    a.ReadListedFileInfo(run, TItemEntry::File);
    b.ReadListedFileInfo(run, TItemEntry::File);
    run.Items = {&a, &b};
    run.AllFactsRead = false;
    TTagParams params = {c.first, "4"};
    if (c.named) params.push_back(tree.Path("b.txt"));
    EXPECT_EQ(c.tag(run, params, 0, c.named ? a : b), "line");
    EXPECT_EQ(LocalDateTimeToUnix(b.AccessedDate()), 1000000000);
    EXPECT_EQ(LocalDateTimeToUnix(a.AccessedDate()), 1000000000);
  }
}

TEST_F(CounterTags, RandStaysWithinItsBounds) {
  struct Case {
    TTagParams params;
    std::int64_t low, high;  // inclusive: the maximum is reached only past used values
    std::size_t width;
  };
  const Case cases[] = {
      {{"5", "10"}, 5, 10, 2}, {{"-5", "5"}, -5, 5, 1},
      {{"10", "5"}, 5, 10, 2},  // bounds in either order
      {{}, 0, 2147483647, 10}, {{"100"}, 100, 2147483647, 10},
  };
  for (const Case& c : cases) {
    TagRandom(run).seed(7);
    for (int i = 0; i < 5; ++i) {
      std::string text = TagRand(run, c.params, i, item_);
      std::int64_t value = std::stoll(text);
      EXPECT_GE(value, c.low) << text;
      EXPECT_LE(value, c.high) << text;
      EXPECT_GE(text.size(), c.width) << text;
      if (value >= 0) {
        EXPECT_EQ(text.size(), std::max<std::size_t>(c.width, std::to_string(value).size()));
      }
    }
    NormalizeTags(run, "<rand>");
  }
  EXPECT_EQ(TagRand(run, {"7", "7"}, 0, item_), "7");
}

// Values given since the pattern was prepared are skipped, the maximum
// included. The walk past used values takes at most as many steps as values
// were given, so a value repeats only once the whole range is used.
TEST_F(CounterTags, RandRepeatsOnlyWhenItsRangeIsFull) {
  // Five items of <rand:1:4>: four different values, then a repeat instead
  // of a failure. With the range full the walk goes once round it and ends
  // on the drawn value, which stays below the maximum.
  std::string pattern = NormalizeTags(run, "<rand:1:4>");
  std::set<std::string> values;
  for (int i = 0; i < 4; ++i) {
    TRenInfo item = ItemNamed("x");
    values.insert(ReplaceTags(run, pattern, i, item));
    EXPECT_EQ(item.ErrorCode, TStatus::Ok);
  }
  EXPECT_EQ(values, (std::set<std::string>{"1", "2", "3", "4"}));
  TRenInfo fifth = ItemNamed("x");
  EXPECT_TRUE((std::set<std::string>{"1", "2", "3"}).count(ReplaceTags(run, pattern, 4, fifth)));
  EXPECT_EQ(fifth.ErrorCode, TStatus::Ok);
  EXPECT_EQ(run.Counters.UsedRandomValues.size(), 4u);

  // <rand:1:2> always draws 1, so where the walk ends is fixed. Values of
  // other rand tags share the list and count as steps.
  struct Case {
    std::unordered_set<std::int64_t> used;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "1"},
      {{2}, "1"},
      {{1}, "2"},
      {{1, 10}, "2"},
      {{1, 2}, "1"},      // two steps round the full range
      {{1, 2, 10}, "2"},  // three steps
      {{1, 2, 10, 11}, "1"},
      {{1, 2, 10, 11, 12}, "2"},
  };
  for (const Case& c : cases) {
    run.Counters = TCounterState();
    run.Counters.UsedRandomValues = c.used;
    EXPECT_EQ(TagRand(run, {"1", "2"}, 0, item_), c.expected) << c.used.size() << " used";
  }
  EXPECT_EQ(TagRand(run, {"7", "7"}, 0, item_), "7");
  EXPECT_EQ(TagRand(run, {"7", "7"}, 1, item_), "7");

  // A large range filled completely gives every value once, then repeats.
  NormalizeTags(run, "<rand:0:20000>");
  std::vector<bool> seen(20001, false);
  for (int i = 0; i <= 20000; ++i) {
    std::int64_t value = std::stoll(TagRand(run, {"0", "20000"}, i, item_));
    ASSERT_FALSE(seen[static_cast<std::size_t>(value)]) << value;
    seen[static_cast<std::size_t>(value)] = true;
  }
  std::int64_t repeated = std::stoll(TagRand(run, {"0", "20000"}, 0, item_));
  EXPECT_GE(repeated, 0);
  EXPECT_LT(repeated, 20000);
  EXPECT_EQ(run.Counters.UsedRandomValues.size(), 20001u);
}

// The skip structure must give exactly what the plain walk gives: from the
// drawn value up by one (wrapping to the minimum past the maximum) while the
// value is used, at most as many steps as values were given. Ranges of
// several tags overlap here and fill up, so repeats occur too.
TEST_F(CounterTags, RandMatchesThePlainWalk) {
  const std::pair<std::int64_t, std::int64_t> ranges[] = {{1, 4}, {3, 9}, {0, 2}, {5, 5}, {-2, 1}};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    NormalizeTags(run, "<rand>");
    TagRandom(run).seed(seed);
    std::mt19937_64 pick(seed);
    std::unordered_set<std::int64_t> used;
    for (int call = 0; call < 40; ++call) {
      const auto [min, max] = ranges[pick() % std::size(ranges)];
      std::mt19937_64 random = TagRandom(run);
      std::int64_t v = max > min ? std::uniform_int_distribution<std::int64_t>(min, max - 1)(random) : min;
      for (std::size_t tries = 0; used.count(v) != 0 && tries < used.size(); ++tries)
        if (++v > max) v = min;
      used.insert(v);
      const std::string text = TagRand(run, {std::to_string(min), std::to_string(max)}, call, item_);
      ASSERT_EQ(std::stoll(text), v) << "seed " << seed << ", call " << call << ", range " << min << ".."
                                     << max;
    }
  }
}

TEST_F(CounterTags, RandStr) {
  EXPECT_EQ(TagRandStr(run, {"0"}, 0, item_), "");
  EXPECT_EQ(TagRandStr(run, {"-3"}, 0, item_).size(), 8u);
  EXPECT_EQ(TagRandStr(run, {"20"}, 0, item_).size(), 20u);

  std::set<std::string> texts;
  std::set<char> letters;
  for (int i = 0; i < 1000; ++i) {
    std::string text = TagRandStr(run, {}, i, item_);
    ASSERT_EQ(text.size(), 8u);
    texts.insert(text);
    letters.insert(text.begin(), text.end());
  }
  EXPECT_EQ(texts.size(), 1000u);
  EXPECT_EQ(letters.size(), 25u);
  EXPECT_EQ(*letters.begin(), 'a');
  EXPECT_EQ(*letters.rbegin(), 'y');

  // Through the parser: one prepared pattern over 1,000 items.
  std::string pattern = NormalizeTags(run, "<Rand Str>");
  texts.clear();
  for (int i = 0; i < 1000; ++i) {
    TRenInfo item = ItemNamed("x");
    texts.insert(ReplaceTags(run, pattern, i, item));
  }
  EXPECT_EQ(texts.size(), 1000u);
}

TEST_F(CounterTags, CountersBeyond32Bits) {
  // The counters are 64-bit and do not wrap; past 64 bits the tag fails.
  SetItemCount(3);
  EXPECT_EQ(TagIncNr(run, {"2147483647", "2147483647"}, 2, item_), "6442450941");
  EXPECT_THROW(TagIncNr(run, {"1", "2147483647"}, std::int64_t{1} << 40, item_), Exception);
}

}  // namespace
}  // namespace brix
