// The reader framework: values and their keys, lookups through the child
// readers, the child list's order and classes, the hand-over of a block, the
// key catalogue and the date texts readers store.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/IntegerText.h"
#include "metadata/MetaData.h"
#include "support/AllocProbe.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/ReadCountStream.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

// A reader that stores the bytes it is handed under "bytes"; with fail set
// it stores them and then raises.
class TBlockReader : public TMetaData {
 public:
  void LoadFromStream(TStream& stream) override {
    SetValue("bytes", stream.ReadBytes(static_cast<std::uint64_t>(stream.Remaining())));
    ++loads;
    if (fail) throw EStreamReadError(kStreamReadErrorText);
  }
  bool fail = false;
  int loads = 0;
};

// A subclass: FindByClass of the base class must not find it.
class TDerivedBlockReader final : public TBlockReader {};

class TOtherReader final : public TMetaData {};

// A reader that opens the hand-over to the test.
class TContainer final : public TMetaData {
 public:
  template <class T>
  T& Hand(TStream& stream, std::int64_t length, std::int32_t priority) {
    return *HandOver<T>(stream, length, priority);
  }
  template <class T>
  T* HandOrNull(TStream& stream, std::int64_t length, std::int32_t priority) {
    return HandOver<T>(stream, length, priority);
  }
};

class MetaDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMetaKeyCatalogForTesting(); }
  void TearDown() override { ResetMetaKeyCatalogForTesting(); }
};

TEST_F(MetaDataTest, StoredValues) {
  TMetaData reader;
  reader.SetValue("Make", "Canon \t\n");
  reader.SetValue("MAKE", "Nikon");  // the first value of a key wins
  reader.SetValue("Blank", " \x01\x1F ");
  reader.SetValue("", "value");
  reader.SetValue("NoValue", "");
  reader.SetValue("Inner", std::string("  a  b\0\0", 8));
  reader.SetIntValue("Zero", 0);
  reader.SetIntValue("Negative", -12);
  reader.SetIntValue("", 5);
  reader.SetValue("Utf8", "\xC3\xA9t\xC3\xA9");

  EXPECT_EQ(reader.GetValue("make"), "Canon");
  EXPECT_EQ(reader.GetValue("MaKe"), "Canon");
  EXPECT_EQ(reader.GetValue("inner"), "  a  b");
  EXPECT_EQ(reader.GetValue("negative"), "-12");
  EXPECT_EQ(reader.GetValue("utf8"), "\xC3\xA9t\xC3\xA9");
  for (const char* absent : {"blank", "novalue", "zero", ""})
    EXPECT_EQ(reader.GetValue(absent), "") << absent;
  EXPECT_EQ(reader.Values.Count(), 4U);
}

TEST_F(MetaDataTest, IntegerValues) {
  struct Case {
    std::string value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"42", 42},        {" \t-7", -7},
      {"+5", 5},         {"$1F", 31},
      {"0x10", 16},      {"x10", 16},
      {"&17", 15},       {"%101", 5},
      {"12abc", 0},      {"", 0},
      {"4 2", 0},        {"2147483647", INT32_MAX},
      {"2147483648", 0}, {"-2147483648", INT32_MIN},
      {"1.5", 0},        {"42 ", 0},
  };
  for (const Case& c : cases) {
    TMetaData reader;
    reader.Values.AddValue("n", c.value);
    EXPECT_EQ(reader.GetIntValue("N"), c.expected) << c.value;
    EXPECT_EQ(reader.GetFirstIntValue({"none", "n"}), c.expected) << c.value;
  }
  TMetaData reader;
  reader.SetValue("b", "7");
  reader.SetValue("c", "8");
  EXPECT_EQ(reader.GetFirstIntValue({"a", "b", "c"}), 7);
  EXPECT_EQ(reader.GetFirstValue({"a", "c", "b"}), "8");
  EXPECT_EQ(reader.GetFirstValue({}), "");
  EXPECT_EQ(reader.GetFirstIntValue({"a"}), 0);
}

TEST_F(MetaDataTest, NormalizeKey) {
  const std::pair<std::string, std::string> cases[] = {
      {"xmp:create-date", "CreateDate"},
      {"exif:pixel_x_dimension", "PixelXDimension"},
      {"dc:Title", "Title"},
      {"rdf:about", "About"},
      {"a:b:c", "B:c"},  // only the first prefix goes
      {"#comment", ""},
      {"x:#comment", ""},
      {"#Comment", "#Comment"},
      {"--a", "A"},
      {"a-_b", "AB"},
      {"a_-", "A"},
      {"", ""},
      {":", ""},
      {"plain", "Plain"},
      {"x:\xC3\xA9-\xC3\xA9", "\xC3\xA9\xC3\xA9"},  // only ASCII letters change
  };
  const TMetaData reader;
  for (const auto& [key, expected] : cases) EXPECT_EQ(reader.NormalizeKey(key), expected) << key;
}

// Lookups go depth first through the children in priority order; the first
// non-empty answer counts.
TEST_F(MetaDataTest, LookupThroughChildren) {
  TMetaData root;
  root.SetValue("Own", "root");
  auto& exif = root.Children.AddReader<TBlockReader>(4);
  auto& xmp = root.Children.AddReader<TOtherReader>(2);
  exif.SetValue("DateTimeOriginal", "from exif");
  exif.SetValue("Own", "child");
  exif.SetValue("OnlyExif", "exif");
  xmp.SetValue("datetimeoriginal", "from xmp");
  xmp.Values.AddValue("EmptyInXmp", "");
  exif.SetValue("EmptyInXmp", "exif fills in");
  // A grandchild under the earlier child answers before a later child.
  auto& deep = xmp.Children.AddReader<TBlockReader>(9);
  deep.SetValue("Shared", "deep");
  exif.SetValue("Shared", "shallow");

  // An empty value of a child hides its own children's.
  xmp.Values.AddValue("HiddenBelow", "");
  deep.SetValue("HiddenBelow", "hidden");

  EXPECT_EQ(xmp.GetValue("onlyexif"), "");  // never upwards or sideways
  const std::pair<const char*, const char*> answers[] = {
      {"DATETIMEORIGINAL", "from xmp"},
      {"own", "root"},  // the reader's own value: children not asked
      {"onlyexif", "exif"},
      {"emptyinxmp", "exif fills in"},
      {"shared", "deep"},
      {"hiddenbelow", ""},
      {"missing", ""},
  };
  for (const auto& [key, value] : answers) EXPECT_EQ(root.GetValue(key), value) << key;
  // Flattened, the reader answers every key as its tree did, on its own.
  TFlattening room;
  root.Flatten(room);
  EXPECT_EQ(root.Children.Count(), 0U);
  for (const auto& [key, value] : answers) EXPECT_EQ(root.GetValue(key), value) << key << " flattened";
  EXPECT_EQ(root.Values.Count(), 5U);
  // In the order the walk meets them: the own values, then each child
  // before its own children, in priority order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : root.Values.Items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"own", "datetimeoriginal", "emptyinxmp", "shared", "onlyexif"}));
}

// Keys are looked up whatever their letter case and length; only ASCII
// letters are folded. Every length up to past the stack buffer, letters at
// every place of a word.
TEST_F(MetaDataTest, KeysOfEveryLengthAndCase) {
  TMetaData reader;
  std::vector<std::string> keys;
  for (std::size_t length = 1; length <= 80; ++length) {
    std::string key;
    for (std::size_t i = 0; i < length; ++i)
      key += static_cast<char>((i + length) % 3 == 0 ? 'A' + i % 26 : 'a' + i % 26);
    keys.push_back(key);
    reader.SetValue(key, "v" + std::to_string(length));
  }
  reader.SetValue("\xC3\x89t\xC3\xA9", "accented");  // "Été": its bytes above 127 stay as they are
  reader.SetValue("Key-With_Marks 1@[`{", "marks");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string upper = keys[i], lower = keys[i];
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string value = "v" + std::to_string(i + 1);
    EXPECT_EQ(reader.GetValue(upper), value) << upper;
    EXPECT_EQ(reader.ValueView(keys[i]), value) << keys[i];
    EXPECT_EQ(*reader.Values.Find(lower), value) << lower;
    EXPECT_EQ(reader.GetValue(upper + "#"), "");
    EXPECT_EQ(reader.GetValue(upper.substr(1)), "");
  }
  EXPECT_EQ(reader.GetValue("\xC3\x89T\xC3\xA9"), "accented");
  EXPECT_EQ(reader.GetValue("\xC3\xA9t\xC3\xA9"), "");
  EXPECT_EQ(reader.GetValue("KEY-WITH_MARKS 1@[`{"), "marks");
  EXPECT_EQ(reader.GetValue("key-with_marks 1`[`{"), "");
}

TEST_F(MetaDataTest, ChildListOrderClassesAndKinds) {
  TMetaData root;
  root.SetKinds(kMetaKindImage);
  std::vector<TMetaData*> added;
  for (std::int32_t priority : {4, 2, 4, 1, 2, 6}) {
    TMetaData& child = root.Children.AddReader<TOtherReader>(priority);
    EXPECT_EQ(child.Kinds, kMetaKindImage);
    EXPECT_EQ(child.Values.Kinds, kMetaKindImage);
    added.push_back(&child);
  }
  // Ascending priority; equal priorities in the order they were added.
  const std::vector<TMetaData*> expected = {added[3], added[1], added[4], added[0], added[2], added[5]};
  ASSERT_EQ(root.Children.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(&root.Children[i], expected[i]) << i;

  // Exact class only.
  TMetaData list;
  list.Children.AddReader<TDerivedBlockReader>(6);
  EXPECT_EQ(list.Children.FindByClass<TBlockReader>(), nullptr);
  ASSERT_NE(list.Children.FindByClass<TDerivedBlockReader>(), nullptr);
  // GetOrAdd finds the existing child and keeps its priority.
  TDerivedBlockReader& found = list.Children.GetOrAdd<TDerivedBlockReader>(1);
  EXPECT_EQ(found.Priority, 6);
  EXPECT_EQ(list.Children.Count(), 1U);
  TBlockReader& base = list.Children.GetOrAdd<TBlockReader>(7);
  EXPECT_EQ(base.Priority, 7);
  EXPECT_EQ(list.Children.Count(), 2U);

  // Kinds set later reach readers made afterwards only.
  root.SetKinds(kMetaKindAudio);
  EXPECT_EQ(root.Children[0].Kinds, kMetaKindImage);
  EXPECT_EQ(root.Children.AddReader<TOtherReader>(0).Kinds, kMetaKindAudio);
}

TEST_F(MetaDataTest, HandOverOfABlock) {
  const std::string data = "headBLOCKtail";
  struct Case {
    std::int64_t length;
    bool fits;
  };
  const Case cases[] = {{5, true},   {0, true},          {9, true},          {10, false},
                        {-1, false}, {INT64_MAX, false}, {0xFFFFFFF0, false}};
  for (const Case& c : cases) {
    TContainer container;
    TMemoryStream stream(data);
    stream.Seek(4);
    if (c.fits) {
      TBlockReader& child = container.Hand<TBlockReader>(stream, c.length, 4);
      EXPECT_EQ(child.GetValue("bytes"), data.substr(4, static_cast<std::size_t>(c.length)));
      EXPECT_EQ(child.Priority, 4);
      EXPECT_EQ(stream.Position(), 4 + c.length);
    } else {
      // Checked before anything is copied: no child, and no buffer of the
      // length asked for (that INT64_MAX case would not survive one).
      testing::AllocationProbe probe;
      EXPECT_THROW(container.Hand<TBlockReader>(stream, c.length, 4), EStreamReadError) << c.length;
      EXPECT_LT(probe.Largest(), testing::kOneMiB) << c.length;
      EXPECT_EQ(container.Children.Count(), 0U) << c.length;
    }
  }
  // A second block of the kind goes to the same child, whose first values
  // stay; a child that raises keeps what it stored and the error reaches
  // the caller.
  TContainer container;
  TMemoryStream stream(data);
  container.Hand<TBlockReader>(stream, 4, 5);
  TBlockReader& child = *container.Children.FindByClass<TBlockReader>();
  child.fail = true;
  EXPECT_THROW(container.Hand<TBlockReader>(stream, 5, 1), EStreamReadError);
  EXPECT_EQ(container.Children.Count(), 1U);
  EXPECT_EQ(child.loads, 2);
  EXPECT_EQ(child.Priority, 5);
  EXPECT_EQ(container.GetValue("bytes"), "head");
  EXPECT_EQ(stream.Position(), 9);
}

// A block larger than any metadata needs is passed over unread: no copy, no
// child; a block past the end is still the read error.
TEST_F(MetaDataTest, HandOverPassesOverAHugeBlock) {
  TContainer container;
  testing::TReadCountStream stream("head", TMetaData::kMaxBlockSize + 100);
  stream.Seek(4);
  testing::AllocationProbe probe;
  EXPECT_EQ(container.HandOrNull<TBlockReader>(stream, TMetaData::kMaxBlockSize + 1, 4), nullptr);
  EXPECT_EQ(stream.Position(), 5 + TMetaData::kMaxBlockSize);
  EXPECT_EQ(stream.BytesRead(), 0);
  EXPECT_LT(probe.Largest(), testing::kOneMiB);
  EXPECT_EQ(container.Children.Count(), 0U);
  EXPECT_THROW(container.HandOrNull<TBlockReader>(stream, 100, 4), EStreamReadError);
}

// A file is read through a stream that is closed whatever the reader does;
// an error opening it reaches the caller.
TEST_F(MetaDataTest, LoadFromFile) {
  testing::TempTree tree;
  tree.WriteFile("a.bin", "file bytes");
  tree.MakeDir("folder.bin");
  testing::FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);

  TBlockReader reader;
  reader.LoadFromFile(tree.Path("a.bin"));
  EXPECT_EQ(reader.GetValue("bytes"), "file bytes");

  TBlockReader failing;
  failing.fail = true;
  EXPECT_THROW(failing.LoadFromFile(tree.Path("a.bin")), EStreamReadError);
  EXPECT_EQ(failing.GetValue("bytes"), "file bytes");

  for (const char* name : {"missing.bin", "folder.bin"}) {
    TBlockReader absent;
    EXPECT_THROW(absent.LoadFromFile(tree.Path(name)), EFileError) << name;
    EXPECT_EQ(absent.loads, 0) << name;
  }
  EXPECT_EQ(fake.OpenHandles(), 0U);
}

// A file whose size its listing gave is opened without asking the system
// for it again; only what the file holds now is read, up to that size.
TEST_F(MetaDataTest, LoadFromFileOfAListedFile) {
  testing::TempTree tree;
  tree.WriteFile("a.bin", "file bytes");
  testing::FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);
  struct Case {
    const char* Label;
    std::int64_t Size;
    const char* Read;
  } cases[] = {
      {"as listed", 10, "file bytes"},
      {"grown since", 4, "file"},
      {"shrunk since", 50, "file bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    TBlockReader reader;
    reader.LoadFromFile(TFileToRead::Listed(tree.Path("a.bin"), c.Size));
    EXPECT_EQ(reader.GetValue("bytes"), c.Read);
    EXPECT_EQ(reader.loads, 1);
  }
  EXPECT_EQ(fake.Calls(testing::SysCall::Fstat), 0);

  // A reader that loads its own way gets the file with what its caller
  // knows of it, and hands it on: the stream it opens through the base
  // takes the listed size. A file known by its path alone is looked at.
  class TOwnLoad final : public TBlockReader {
   public:
    void LoadFromFile(const TFileToRead& file) override {
      paths.push_back(file.Path());
      sizes.push_back(file.ListedSize());
      TBlockReader::LoadFromFile(file);
    }
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
  } own;
  TMetaData& base = own;
  base.LoadFromFile(TFileToRead::Listed(tree.Path("a.bin"), 10));
  EXPECT_EQ(fake.Calls(testing::SysCall::Fstat), 0);
  base.LoadFromFile(tree.Path("a.bin"));
  EXPECT_EQ(fake.Calls(testing::SysCall::Fstat), 1);
  EXPECT_EQ(own.paths, std::vector<std::string>(2, tree.Path("a.bin")));
  EXPECT_EQ(own.sizes, (std::vector<std::int64_t>{10, -1}));
  EXPECT_EQ(own.GetValue("bytes"), "file bytes");

  TBlockReader absent;
  EXPECT_THROW(absent.LoadFromFile(TFileToRead::Listed(tree.Path("missing.bin"), 10)), EFileError);
  EXPECT_EQ(fake.OpenHandles(), 0U);
}

// A reader that reads its file while a block of it is still in use is
// stopped at its next read of the block, with the values it stored until
// then, as any failing reader is.
TEST_F(MetaDataTest, ReaderThatReadsTheParentOfABlockInUseIsStopped) {
  class TMisusingReader final : public TMetaData {
   public:
    void LoadFromStream(TStream& stream) override {
      stream.ReadU8();
      TBlockStream block(stream, 4);
      SetValue("Before", block.ReadBytes(2));
      SetValue("Parent", stream.ReadBytes(2));  // while the block is in use
      SetValue("After", block.ReadBytes(2));
    }
  };
  testing::TempTree tree;
  tree.WriteFile("a.bin", "0123456789");
  TMisusingReader reader;
  EXPECT_THROW_MSG(reader.LoadFromFile(tree.Path("a.bin")), EStreamBorrowError, kStreamBorrowErrorText);
  EXPECT_EQ(reader.GetValue("before"), "12");
  EXPECT_EQ(reader.GetValue("parent"), "56");
  EXPECT_EQ(reader.GetValue("after"), "");
}

// The values of a reader through everything that changes them: many keys,
// the first value winning, replacements longer, shorter and empty at the
// start, middle and end, values taken from the dictionary itself, a copy, a
// move, and the block compacted and grown again.
TEST_F(MetaDataTest, DictionaryKeepsEveryValueThroughChanges) {
  TMetaDataDictionary values;
  std::vector<std::pair<std::string, std::string>> expected;  // in the order added
  for (int i = 0; i < 300; ++i) {
    const std::string key = "Key" + std::to_string(i);
    const std::string value(static_cast<std::size_t>(i % 40), static_cast<char>('a' + i % 26));
    values.AddValue(key, value);
    values.AddValue(key, "later");
    expected.emplace_back("key" + std::to_string(i), value);
  }
  const auto check = [&expected](const TMetaDataDictionary& d, const std::string& label) {
    SCOPED_TRACE(label);
    ASSERT_EQ(d.Count(), expected.size());
    ASSERT_EQ(d.Items().size(), expected.size());
    std::size_t i = 0;
    for (const auto& [key, value] : d.Items()) {
      EXPECT_EQ(key, expected[i].first);
      EXPECT_EQ(value, expected[i].second) << key;
      ++i;
    }
    for (const auto& [key, value] : expected) {
      const TFoundValue found = d.Find(key);
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(*found, value) << key;
    }
    EXPECT_EQ(d.Find("absent"), nullptr);
    EXPECT_EQ(d.Find("Key1"), nullptr) << "keys are looked up lower-cased";
  };
  check(values, "added");

  const struct {
    std::size_t Index;
    std::string Value;
  } replacements[] = {
      {0, "a longer first value"}, {150, ""}, {299, "z"}, {10, std::string(5000, 'x')}, {151, "short"},
  };
  for (const auto& r : replacements) {
    values.Replace(expected[r.Index].first, r.Value);
    expected[r.Index].second = r.Value;
    check(values, "replaced " + std::to_string(r.Index));
  }
  // Texts of the dictionary itself, which move as the block grows.
  values.Replace(expected[1].first, *values.Find(expected[10].first));
  expected[1].second = expected[10].second;
  values.AddValue("Self", *values.Find(expected[10].first));
  expected.emplace_back("self", expected[10].second);
  values.Replace("new", "n");  // not present: added
  expected.emplace_back("new", "n");
  check(values, "own texts");

  TMetaDataDictionary copy(values);
  check(copy, "copy");
  values.Compact();
  check(values, "compacted");
  values.AddValue("AfterCompact", "v");
  expected.emplace_back("aftercompact", "v");
  values.Replace(expected[0].first, "grown after compacting");
  expected[0].second = "grown after compacting";
  check(values, "grown after compacting");
  const TMetaDataDictionary moved(std::move(values));
  check(moved, "moved");
  copy = moved;
  check(copy, "assigned");

  TMetaDataDictionary empty;
  EXPECT_EQ(empty.Count(), 0U);
  EXPECT_EQ(empty.Find("key0"), nullptr);
  empty.Compact();
  EXPECT_EQ(empty.Count(), 0U);
  empty.AddValue("K", "v");
  EXPECT_EQ(*empty.Find("k"), "v");
}

// Once compacted, a reader's values take their texts and a few words per
// value, in one piece: what a run of many photos keeps per photo.
TEST_F(MetaDataTest, CompactedValuesTakeLittleRoom) {
  TMetaDataDictionary values;
  std::size_t texts = 0;
  for (const char* value : {"16", "16", "Baseline DCT, Huffman coding", "8", "3"}) {
    values.AddValue("Key" + std::to_string(values.Count()), value);
    texts += std::string_view(value).size();
  }
  values.Compact();
  testing::AllocationProbe probe;
  const TMetaDataDictionary copy(values);
  EXPECT_LE(probe.Largest(), 16 + 8 * values.Count() + texts + 3);
  EXPECT_EQ(*copy.Find("key2"), "Baseline DCT, Huffman coding");
}

// A flattened reader's values are made in one piece of exactly their size.
TEST_F(MetaDataTest, FlattenedValuesAreMadeAtOnce) {
  const auto tree = [](TMetaData& root) {
    root.SetValue("Own", "root value");
    auto& child = root.Children.AddReader<TOtherReader>(4);
    for (int i = 0; i < 40; ++i)
      child.SetValue("Key" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'x'));
    root.Compact();
    root.Values.GrowFreely();
  };
  // The first flattening makes the room it works in, kept for the next.
  TFlattening room;
  TMetaData first, root;
  tree(first);
  first.Flatten(room);
  tree(root);
  testing::AllocationProbe probe;
  root.Flatten(room);
  // Header, 40 entries of two words, the texts (1 + ... + 39 bytes and the
  // own one), rounded to words.
  const std::size_t texts = 39 * 40 / 2 + std::string_view("root value").size();
  const std::size_t block = 16 + 8 * 40 + (texts + 3) / 4 * 4;
  EXPECT_EQ(probe.Largest(), block);
  EXPECT_EQ(root.Values.Count(), 40U);  // "Key0" is empty: not taken
  EXPECT_EQ(root.GetValue("key39"), std::string(39, 'x'));
  probe.Reset();
  const TMetaDataDictionary copy(root.Values);
  EXPECT_EQ(probe.Largest(), block) << "no room to spare";
}

TEST_F(MetaDataTest, KeyCatalogue) {
  TMetaData image, audio, none;
  image.SetKinds(kMetaKindImage);
  audio.SetKinds(kMetaKindAudio);
  image.SetValue("Make", "x");
  audio.SetValue("MAKE", "y");
  audio.SetValue("MAKE", "z");  // not stored, so not recorded again
  none.SetIntValue("Track", 3);
  image.SetValue("Dropped", " ");

  const auto& catalog = MetaKeyCatalog();
  ASSERT_EQ(catalog.size(), 2U);
  EXPECT_EQ(catalog.at("make").Name, "Make");
  EXPECT_EQ(catalog.at("make").Kinds, kMetaKindImage | kMetaKindAudio);
  EXPECT_EQ(catalog.at("track").Name, "Track");
  EXPECT_EQ(catalog.at("track").Kinds, 0);
  ResetMetaKeyCatalogForTesting();
  EXPECT_TRUE(MetaKeyCatalog().empty());
}

TDateTime Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  TDateTime result = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, result));
  return result;
}

TEST_F(MetaDataTest, ParseMetaDate) {
  // "utc" texts take the offset in force now, pinned here at two hours.
  testing::FakeSystemCalls fake;
  fake.SetUtcOffset(7200);
  fake.SetRealTime({1700000000, 0});
  testing::SystemCallsGuard guard(fake);
  const double twoHours = 2.0 / 24;

  struct Case {
    std::string text;
    TDateTime expected;
  };
  const Case cases[] = {
      {"2021:07:04 13:45:10", Date(2021, 7, 4, 13, 45, 10)},
      {"2021-07-04T13:45:10.123+02:00", Date(2021, 7, 4, 13, 45, 10)},
      {"2021-07-04", Date(2021, 7, 4)},
      {"2021/07/04", Date(2021, 7, 4)},
      {" 202-07-04", Date(202, 7, 4)},
      {"0001:01:01 00:00:00", Date(1, 1, 1)},
      {"9999:12:31 23:59:59", Date(9999, 12, 31, 23, 59, 59)},
      {"  2021:07:04 13:45:10  ", Date(2021, 7, 4, 13, 45, 10)},
      {"utc2021-07-04T11:45:10Z", Date(2021, 7, 4, 11, 45, 10) + twoHours},
      {"UTC2021:01:01 00:00:00", Date(2021, 1, 1) + twoHours},
      {"uTc 2021:01:01 00:00:00", Date(2021, 1, 1) + twoHours},
      // No date.
      {"0000:00:00 00:00:00", 0},
      {"2021:07", 0},
      {"", 0},
      {"2021:07:04 13:45:1", 0},  // 18 characters
      {"2021-13-01 00:00:00", 0},
      {"2021-02-29 00:00:00", 0},
      {"2021:07:04 24:00:00", 0},
      {"2021:07:04 13:60:00", 0},
      {"2021:07:04 13:45:60", 0},
      {"2021:07:04 -1:45:10", 0},
      {"abcd:07:04 13:45:10", 0},
      {"2021:07:04 13:45:1x", 0},
      // 19 characters or more before "utc" or the blanks go, fewer after:
      // no date, and nothing read past the end.
      {"utc2021:07:04 13:45", 0},
      {"UTC", 0},
      {"utc2021:07:04 13:45:1", 0},
      {"   2021:07:04 13:45", 0},
      {"2021:07:04 13:45\x01\x02\x03", 0},
      {"                   ", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TMetaData::ParseMetaDate(c.text), c.expected) << c.text;

  // A 10-character text is strict: a part that is no number or a date that
  // does not exist is an error.
  for (const char* text :
       {"2021-13-01", "2021-02-30", "2021-xx-04", "utc2021-07", "0000-01-01", "2021-07-4 "})
    EXPECT_THROW(TMetaData::ParseMetaDate(text), EConvertError) << text;

  // The reader's date is ParseMetaDate of its value.
  TMetaData reader;
  reader.SetValue("DateTimeOriginal", "2021:07:04 13:45:10");
  reader.SetValue("Bad", "2021-99-99");
  EXPECT_DOUBLE_EQ(reader.GetDateValue("datetimeoriginal"), Date(2021, 7, 4, 13, 45, 10));
  EXPECT_DOUBLE_EQ(reader.GetDateValue("missing"), 0);
  EXPECT_THROW(reader.GetDateValue("bad"), EConvertError);
}

// The offset is the one in force when the text is read, not at its date:
// in a zone with summer time, a winter date read in summer takes the summer
// offset and the other way round.
TEST_F(MetaDataTest, UtcDatesTakeTheOffsetOfNow) {
  testing::ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  testing::FakeSystemCalls fake;
  testing::SystemCallsGuard guard(fake);
  struct Case {
    std::int64_t now;  // Unix seconds
    double offsetHours;
  };
  const Case cases[] = {{1705320000, 1}, {1721044800, 2}};  // 2024-01-15 and 2024-07-15, noon UTC
  for (const Case& c : cases) {
    fake.SetRealTime({c.now, 0});
    for (const char* text : {"utc2021:01:15 12:00:00", "utc2021:07:15 12:00:00"}) {
      const TDateTime utc = TMetaData::ParseMetaDate(text + 3);
      EXPECT_DOUBLE_EQ(TMetaData::ParseMetaDate(text), utc + c.offsetHours / 24) << text << " at " << c.now;
    }
  }
  // No offset to be had: the UTC time stays.
  fake.Fail(testing::SysCall::UtcOffsetAt, 1);
  EXPECT_DOUBLE_EQ(TMetaData::ParseMetaDate("utc2021:01:15 12:00:00"), Date(2021, 1, 15, 12));
}

}  // namespace
}  // namespace brix
