// The item tags, expanded through the parser on real items (read from a
// temporary tree) and on items whose fields are set by hand.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/FolderListing.h"
#include "common/Process.h"
#include "items/ExifTool.h"
#include "items/RenInfo.h"
#include "items/ReverseGeocoding.h"
#include "items/RunContext.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"
#include "tags/ItemTags.h"
#include "tags/TagFunctions.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

// Expands patterns through the same normalise-then-replace path throughout and compares both the
// resulting text and the status left on the item. Items are either read from disk with the run, so
// sizes and folder counts are real, or have their metadata filled in directly. The fixture's run
// is shared state: a count, setting, loader or getter set in a test stays in force for the later
// expansions of that test, while GoogleTest builds a new fixture for the next one. Expanding can
// change the item, so status checks must follow the expansions they judge.
struct TagCase {
  std::string pattern;
  std::string value;
};

class ItemTagsTest : public ::testing::Test {
 protected:
  // Normalising comes first because registered names are lower case: "<NUM FILES>" is found only
  // after it has become "<num files>". The item is not const, since a failing tag records its
  // status on it.
  std::string Expand(const std::string& pattern, TRenInfo& item) {
    return ReplaceTags(run, NormalizeTags(run, pattern), 0, item);
  }
  // Nothing is reset between cases, so a status set by one case is still there for the next.
  // EXPECT lets the remaining patterns run after a mismatch, and the streamed pattern tells which
  // one failed.
  void ExpectAll(const std::vector<TagCase>& cases, TRenInfo& item) {
    for (const TagCase& c : cases) EXPECT_EQ(Expand(c.pattern, item), c.value) << c.pattern;
  }
  // The item holds what was on disk at the time of this call. The digest test relies on that: it
  // removes a file afterwards and only the tag that opens the file notices.
  TRenInfo ReadItem(const std::string& path, bool isFile) {
    TRenInfo item(path, isFile);
    item.ReadFileInfo(run);
    return item;
  }

  TRunContext run;
};

TEST_F(ItemTagsTest, NamePartsOfTheOldName) {
  struct Case {
    std::string path;
    bool isFile;
    std::string ext, name;
  };
  // The extension starts after the last dot of the last path part, so the dot in "/a.b/README"
  // does not count and "/a/.hidden" has an extension but an empty name. A folder keeps its full
  // name, "my.dir", and still reports "dir" as extension.
  const Case cases[] = {
      {"/a/photo.JPG", true, "JPG", "photo"}, {"/a/archive.tar.gz", true, "gz", "archive.tar"},
      {"/a/.hidden", true, "hidden", ""},     {"/a.b/README", true, "", "README"},
      {"/a/my.dir", false, "dir", "my.dir"},
  };
  for (const Case& c : cases) {
    TRenInfo item(c.path, c.isFile);
    item.NewName = "changed.txt";  // the old name counts, not the new one
    EXPECT_EQ(Expand("<ext>", item), c.ext) << c.path;
    EXPECT_EQ(Expand("<name>", item), c.name) << c.path;
  }
}

TEST_F(ItemTagsTest, FolderCountsOfARealFolder) {
  testing::TempTree tree;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
    tree.WriteFile(std::string("x/") + name + ".txt");
  // Subfolders must not raise the file count: it stays 7, not 9, and the two are counted by "<num
  // dirs>" alone.
  tree.MakeDir("x/sub1");
  tree.MakeDir("x/sub2");
  TRenInfo item = ReadItem(tree.Path("x/a.txt"), true);
  // Two paddings meet here. The handler pads to the length of the parameter, so "000" gives 007,
  // and "5", being one character long, leaves 7. The parser's numeric padding then reads "5" as a
  // width and gives 00007.
  ExpectAll({{"<num files>", "7"},
             {"<numfiles>", "7"},
             {"<NUM FILES>", "7"},
             {"<num files:000>", "007"},
             {"<num files:5>", "00007"},
             {"<num files:abc>", "007"},  // the handler pads to the parameter's length
             {"<num dirs:00>", "02"}},
            item);
  // For a file the counts are those of the folder that holds it; a folder item looks inside
  // itself. The empty sub1 therefore gives 0/0, where its parent would give 7/2.
  TRenInfo folder = ReadItem(tree.Path("x/sub1"), false);
  EXPECT_EQ(Expand("<numfiles>/<numdirs>", folder), "0/0");  // counts inside the folder itself
}

TEST_F(ItemTagsTest, DirNameLevelsAreLenient) {
  TRenInfo item("/home/ann/pics/c.txt", true);
  // Levels count outwards from the innermost folder, with 0 and 1 both meaning "pics". Negative
  // levels count from the root over "", "home", "ann", "pics", so -2 is "home". A level that is
  // out of range, not a number or empty falls back to the innermost folder instead of failing.
  ExpectAll({{"<dir name>", "pics"},
             {"<dirname:1>", "pics"},
             {"<folder name:0>", "pics"},
             {"<foldername:2>", "ann"},
             {"<dir name:3>", "home"},
             {"<dir name:-2>", "home"},
             {"<dir name:-1>", ""},  // the root level before the first "/"
             {"<dir name:99>", "pics"},
             {"<dir name:x>", "pics"},
             {"<dir name:>", "pics"}},
            item);
  TRenInfo colons("/x:y:z/f.txt", true);
  EXPECT_EQ(Expand("<dir name>", colons), "xy-z");  // first ":" removed, the next one sanitised
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);
}

TEST_F(ItemTagsTest, CsvValuesAreEmptyWithoutAList) {
  TRenInfo item = ReadItem("/a/b.txt", true);
  // With no list in the run, the parameter makes no difference: a valid column, text and a missing
  // one give empty text, and none of them marks the item as failed.
  ExpectAll({{"<csv>", ""}, {"<csv:0>", ""}, {"<csv:x>", ""}, {"<csv:3>", ""}}, item);
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);
}

TEST_F(ItemTagsTest, BatchItemCountIsSixtyFourBit) {
  TRenInfo item;
  // 70000 does not fit in 16 bits. Seven zeros as parameter ask for seven digits, hence 0070000.
  run.ItemCount = 70000;
  ExpectAll({{"<num items>", "70000"}, {"<numitems:0000000>", "0070000"}}, item);
  // Above 4294967296, so a count cut to 32 bits anywhere on the way would print 705032704 instead.
  run.ItemCount = 5000000000;
  EXPECT_EQ(Expand("<num items>", item), "5000000000");
}

TEST_F(ItemTagsTest, TrackAndDiscNumbers) {
  TRenInfo item;
  item.MutableMeta().MutableMedia().Track = 3;
  item.MutableMeta().MutableMedia().TrackCount = 12;
  item.MutableMeta().MutableMedia().Disc = 2;
  item.MutableMeta().MutableMedia().DiscCount = 0;
  run.ItemCount = 150;
  // Without a longer parameter the total sets the width: 12 tracks have two digits, so 3 becomes
  // 03. The parameter "0" asks for one digit and does not shorten that. A total of zero is still
  // printed as "0", unlike a zero track number.
  ExpectAll({{"<id3 track>", "03"},
             {"<audio track:0>", "03"},
             {"<id3 trackcount>", "12"},
             {"<audio trackcount:000>", "012"},
             {"<id3 disc>", "002"},  // no total: the batch's 150 items give the width
             {"<audio disc:0000>", "0002"},
             {"<id3 disccount>", "0"}},
            item);
  // Turning the setting off removes only the automatic width taken from the totals. An explicit
  // "00" still pads 2 to 02.
  run.Settings.IncNrZeroPadding = false;
  ExpectAll({{"<id3 track>", "3"}, {"<id3 disc>", "2"}, {"<id3 disc:00>", "02"}}, item);
  // Zero means that there is no track number, so the tag gives empty text, and the width 5 must
  // not turn that into 00000.
  item.MutableMeta().MutableMedia().Track = 0;
  EXPECT_EQ(Expand("<id3 track:5>", item), "");  // an empty value is never padded
}

TEST_F(ItemTagsTest, PixelSizesAndUnits) {
  TRenInfo item;
  item.MutableMeta().MutableMedia().Width = 3000;
  item.MutableMeta().MutableMedia().Height = 2000;
  item.MutableMeta().MutableMedia().DPI = 300;
  // Pixels divided by DPI give inches: 3000 / 300 = 10.0, times 2.54 is 25.4 cm, or 254.0 mm. 2000
  // / 300 is rounded to 6.7. The first parameter is the padding, the second the unit; its case is
  // ignored, and an unknown unit such as "furlong" leaves the value in pixels.
  ExpectAll({{"<width>", "3000"},
             {"<img width:0:inch>", "10.0"},
             {"<video width:0:cm>", "25.4"},
             {"<width:0:MM>", "254.0"},
             {"<width:6:cm>", "0025.4"},  // numeric padding widens the unit value too
             {"<height:0:inch>", "6.7"},
             {"<img height:00000:furlong>", "02000"},
             {"<dpi>", "300"},
             {"<img dpi:0000>", "0300"}},
            item);
  // Without a resolution no length can be worked out, so the pixel count is returned even though a
  // unit was asked for.
  item.MutableMeta().MutableMedia().DPI = 0;
  EXPECT_EQ(Expand("<width:0:cm>", item), "3000");
  item.MutableMeta().MutableMedia().Width = 0;
  EXPECT_EQ(Expand("<width:5>", item), "");
  // Called directly, because a negative size is treated like zero: empty text, not a number with a
  // sign.
  EXPECT_EQ(FormatTagDimension(-4, 300, {}), "");
}

TEST_F(ItemTagsTest, SubsecondHasTwoDigits) {
  TRenInfo item;
  // Two digits are a minimum and not a limit: 5 is padded to 05, while 123 below keeps its three
  // digits.
  item.MutableMeta().MutableMedia().Subsecond = 5;
  EXPECT_EQ(Expand("<img subsec>", item), "05");
  item.MutableMeta().MutableMedia().Subsecond = 123;
  EXPECT_EQ(Expand("<img subsec>", item), "123");
  // Not a registered name: the (absent) metadata value.
  EXPECT_EQ(Expand("<imgsubsec>", item), "");
}

TEST_F(ItemTagsTest, GpsValuesOfAnItemWithAPosition) {
  TRenInfo item;
  item.MutableMeta().MutableGps().GpsExists = true;
  item.MutableMeta().MutableGps().GpsLatitudeDegrees = 52;
  item.MutableMeta().MutableGps().GpsLatitudeMinutes = 22;
  item.MutableMeta().MutableGps().GpsLatitudeSeconds = 12.72;
  item.MutableMeta().MutableGps().GpsLatitudeDirection = "N";
  item.MutableMeta().MutableGps().GpsLongitudeDegrees = 4;
  item.MutableMeta().MutableGps().GpsLongitudeMinutes = 53;
  item.MutableMeta().MutableGps().GpsLongitudeSeconds = 42.72;
  item.MutableMeta().MutableGps().GpsLongitudeDirection = "W";
  item.MutableMeta().MutableGps().GpsAltitude = 123.6;
  // Decimal degrees are degrees + minutes / 60 + seconds / 3600: 52 + 0.36667 + 0.00353 = 52.3702.
  // West makes the longitude negative, but "<gps lng deg>" keeps the plain 4 and leaves the side
  // to the direction tag. The altitude is rounded to whole units, 123.6 to 124.
  ExpectAll({{"<gps lat>", "52.3702"},
             {"<gps lat:9>", "0052.3702"},
             {"<gps lng>", "-4.8952"},
             {"<gps lng:9>", "-4.8952"},  // "gps lng" is not numeric
             {"<gps lat deg>", "52"},
             {"<gps lat min:000>", "022"},
             {"<gps lat sec>", "12.72"},
             {"<gps lat dir>", "N"},
             {"<gps lng deg>", "4"},
             {"<gps lng min>", "53"},
             {"<gps lng sec>", "42.72"},
             {"<gps lng dir>", "W"},
             {"<gps alt>", "124"},
             {"<gps alt:5>", "124"}},
            item);
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);

  int lookups = 0;
  run.Items = {&item};
  run.Settings.GpsServiceUrl = "https://geo.test";
  // Takes the place of the web request. The lambda holds a reference to the local counter, so it
  // must not be called after this test body ends.
  run.Geocoding.Getter = [&lookups](const std::string&) {
    ++lookups;
    return THttpResponse{true, 200,
                         R"([{"city": "Amsterdam", "state": "North Holland", "state_short": "NH",)"
                         R"( "country": "Netherlands", "country_short": "NL"}])"};
  };
  EXPECT_EQ(Expand("<gps city>, <gps state> (<gps state short>), <gps country> <gps country short>", item),
            "Amsterdam, North Holland (NH), Netherlands NL");
  // Five place-name tags were expanded, yet the service was asked once: the first one stores the
  // answer with the item and the others read it from there.
  EXPECT_EQ(lookups, 1);
}

TEST_F(ItemTagsTest, GpsTagsMarkAnOkItemWithoutPosition) {
  const char* tags[] = {"<gps lat>",     "<gps lat deg>",     "<gps lat min>", "<gps lat sec>",
                        "<gps lat dir>", "<gps lng>",         "<gps lng deg>", "<gps lng min>",
                        "<gps lng sec>", "<gps lng dir>",     "<gps alt>",     "<gps city>",
                        "<gps state>",   "<gps state short>", "<gps country>", "<gps country short>"};
  for (const char* tag : tags) {
    // A fresh item for each tag is essential: on a shared one the first tag would set NoGpsData,
    // and the later tags would pass without marking anything.
    TRenInfo item;
    run.Items = {&item};
    // The service address is set so that a missing address cannot be the reason why no lookup
    // takes place.
    run.Settings.GpsServiceUrl = "https://geo.test";
    run.Geocoding.Getter = [](const std::string&) {
      ADD_FAILURE() << "no lookup without a position";
      return THttpResponse{};
    };
    Expand(tag, item);
    EXPECT_EQ(item.ErrorCode, TStatus::NoGpsData) << tag;
  }
  TRenInfo item;
  // A missing position still expands to formatted zeros, with four decimals for the latitude, two
  // for seconds and none for the altitude. Place names stay empty.
  ExpectAll({{"<gps lat>", "0.0000"}, {"<gps lng sec>", "0.00"}, {"<gps alt>", "0"}, {"<gps city>", ""}},
            item);
  // A failed item keeps its status and message.
  TRenInfo failed;
  failed.SetErrorCode(TStatus::TagError);
  failed.ErrorMessage = "earlier";
  // Expansion goes on for an item that has already failed; only the marking is skipped, since
  // NoGpsData is set on an Ok item and does not replace another status.
  EXPECT_EQ(Expand("<gps lat>", failed), "0.0000");
  EXPECT_EQ(failed.ErrorCode, TStatus::TagError);
  EXPECT_EQ(failed.ErrorMessage, "earlier");
}

TEST_F(ItemTagsTest, FileSizesOfRealFilesAndFolders) {
  testing::TempTree tree;
  // One byte more than 1024, which makes the rounding visible: 1025 bytes are rounded up to 2 kb,
  // and to 1 in each larger unit. The text form rounds to the nearest tenth instead and gives 1.0
  // kb.
  tree.WriteFile("f/big.bin", std::string(1025, 'x'));
  tree.WriteFile("f/empty.bin");
  TRenInfo big = ReadItem(tree.Path("f/big.bin"), true);
  ExpectAll({{"<filesize>", "1025"},
             {"<filesize b:000000>", "001025"},
             {"<filesize kb>", "2"},
             {"<filesize mb>", "1"},
             {"<filesize gb>", "1"},
             {"<filesize tb>", "1"},
             {"<filesize text>", "1.0 kb"}},
            big);
  TRenInfo empty = ReadItem(tree.Path("f/empty.bin"), true);
  ExpectAll({{"<filesize>", "0"}, {"<filesize kb>", "0"}, {"<filesize text>", "0 b"}}, empty);
  TRenInfo folder = ReadItem(tree.Path("f"), false);
  // A folder has the size -1. The plain tag shows that value, while the unit tags turn it into 0,
  // which is then padded as usual.
  ExpectAll({{"<filesize>", "-1"}, {"<filesize kb>", "0"}, {"<filesize tb:00>", "00"}}, folder);

  // Sizes past the 32-bit range stay exact.
  TRenInfo huge;
  // Set by hand, so no file of that size has to be written. 5000000000 / 1048576 is about 4768.4
  // and rounds up to 4769 mb; in gb, 4.66 becomes 5.
  huge.SetSize(5000000000);
  ExpectAll({{"<filesize>", "5000000000"}, {"<filesize gb>", "5"}, {"<filesize mb>", "4769"}}, huge);
}

TEST_F(ItemTagsTest, ExifToolValues) {
  // An empty loader keeps the real tool from being run, so the values added below are the only
  // ones the tag can find.
  run.ExifTool.Loader = [](TRunContext&, TRenInfo&) {};
  TRenInfo item;
  item.MutableMeta().MutableExifToolValues().AddValue("make", "Canon/EOS");
  item.MutableMeta().MutableExifToolValues().AddValue("model", "R5");
  // The value name is matched without regard to case, and the slash in the value is sanitised
  // because the result goes into a file name. An unknown name or no name at all gives empty text
  // and is not an error.
  ExpectAll({{"<exiftool:Make>", "Canon-EOS"},
             {"<exiftool:model>", "R5"},
             {"<exiftool:lens>", ""},
             {"<exiftool>", ""}},
            item);
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);

  // The integration's own error gives 125 with its message, once, on an OK item.
  TRenInfo missing;
  run.ExifTool.Loader = [](TRunContext&, TRenInfo&) {
    throw EExifToolError("ExifTool not found (/opt/brixc/exiftool)");
  };
  EXPECT_EQ(Expand("a<exiftool:make>b", missing), "ab");
  EXPECT_EQ(missing.ErrorCode, TStatus::NoExifToolValue);
  EXPECT_EQ(missing.ErrorMessage, "ExifTool not found (/opt/brixc/exiftool)");
  TRenInfo failed;
  failed.SetErrorCode(TStatus::NameCollision);
  EXPECT_EQ(Expand("<exiftool:make>", failed), "");
  EXPECT_EQ(failed.ErrorCode, TStatus::NameCollision);
  EXPECT_EQ(failed.ErrorMessage, "");

  // Any other exception is a tag error.
  TRenInfo broken;
  run.ExifTool.Loader = [](TRunContext&, TRenInfo&) { throw Exception("broken"); };
  // Unlike an EExifToolError, which empties the tag, this leaves the tag in the result as it was
  // written.
  EXPECT_EQ(Expand("<exiftool:make>", broken), "<exiftool:make>");
  EXPECT_EQ(broken.ErrorCode, TStatus::TagError);
}

TEST_F(ItemTagsTest, DigestsAndUnreadableFiles) {
  testing::TempTree tree;
  tree.WriteFile("d/abc.txt", "abc");
  tree.WriteFile("d/empty.txt");
  tree.WriteFile("d/gone.txt", "soon gone");
  TRenInfo abc = ReadItem(tree.Path("d/abc.txt"), true);
  // The letter case is part of the expected result: MD5 in lower case, SHA-1 in upper case.
  ExpectAll(
      {{"<md5>", "900150983cd24fb0d6963f7d28e17f72"}, {"<sha1>", "A9993E364706816ABA3E25717850C26C9CD0D89D"}},
      abc);
  TRenInfo empty = ReadItem(tree.Path("d/empty.txt"), true);
  TRenInfo folder = ReadItem(tree.Path("d"), false);
  // An empty file gives empty text and not the well-known digest of zero bytes. A folder does the
  // same, and neither counts as an error.
  for (TRenInfo* item : {&empty, &folder}) {
    ExpectAll({{"<md5>", ""}, {"<sha1>", ""}}, *item);
    EXPECT_EQ(item->ErrorCode, TStatus::Ok);
  }
  // A file that was there when the item was read but cannot be read now.
  TRenInfo gone = ReadItem(tree.Path("d/gone.txt"), true);
  std::filesystem::remove(tree.Path("d/gone.txt"));
  EXPECT_EQ(Expand("x<md5>", gone), "x<md5>");
  EXPECT_EQ(gone.ErrorCode, TStatus::TagError);
  // Cleared so that the next check proves that "<sha1>" sets the error itself and does not just
  // inherit it from "<md5>".
  gone.SetErrorCode(TStatus::Ok);
  EXPECT_EQ(Expand("<sha1>-<name>", gone), "<sha1>-gone");
  EXPECT_EQ(gone.ErrorCode, TStatus::TagError);
}

// A signal while a tag reads a large file ends the run, not the tag: the
// read stops at the next block, the interrupt passes the parser's handler,
// and the item keeps its status. The same for an interrupt out of ExifTool
// or the place-name lookup.
TEST_F(ItemTagsTest, AnInterruptInsideATagEndsTheRunNotTheTag) {
  testing::TempTree tree;
  // 3 GiB in length but sparse, so it takes little disk space. Its size ensures that the reading
  // is far from finished when the signal arrives.
  tree.WriteSparseFile("big.bin", std::int64_t{3} << 30, 0, "x");
  const std::string patterns[] = {"<name>_<md5>", "<sha1>", "<file line:99999999>",
                                  "<file line:2::" + tree.Path("big.bin") + ">"};
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    TRenInfo item = ReadItem(tree.Path("big.bin"), true);
    testing::FakeSystemCalls fake;
    // Two blocks are read normally and the signal comes with the third. The count of 3 checked
    // below shows that no further block was requested.
    fake.RaiseSignalOnCall(testing::SysCall::Read, 3, SIGINT);
    {
      testing::SystemCallsGuard guard(fake);
      // Must be in place before the expansion starts, since by default SIGINT would end the test
      // program. The inner scope removes it and the fake calls before the results are checked.
      const TInterruptCatcher interrupts;
      EXPECT_THROW_MSG(Expand(pattern, item), EInterrupted, kInterruptedBeforeAnyChange);
    }
    EXPECT_EQ(fake.Calls(testing::SysCall::Read), 3);
    EXPECT_EQ(item.ErrorCode, TStatus::Ok);
  }

  run.ExifTool.Loader = [](TRunContext&, TRenInfo&) { throw EInterrupted(kInterruptedBeforeAnyChange); };
  run.Settings.GpsServiceUrl = "https://geo.test";
  run.Geocoding.Getter = [](const std::string&) {
    std::raise(SIGINT);  // Ctrl-C while the service is asked
    return THttpResponse{false, 0, "", true};
  };
  for (const char* pattern : {"<exiftool:Make>", "<gps city>"}) {
    SCOPED_TRACE(pattern);
    TRenInfo item;
    // The place-name tag needs a position. Without one it would mark the item NoGpsData and never
    // reach the getter that raises the signal.
    item.MutableMeta().MutableGps().GpsExists = true;
    run.Items = {&item};
    const TInterruptCatcher interrupts;
    EXPECT_THROW_MSG(Expand(pattern, item), EInterrupted, kInterruptedBeforeAnyChange);
    EXPECT_EQ(item.ErrorCode, TStatus::Ok);
    // An interrupted lookup must not count as done, or the item would be taken for one whose place
    // names are known to be empty.
    EXPECT_FALSE(item.MetaSoFar().Gps().GpsLocationFetched);
  }
}

TEST_F(ItemTagsTest, MediaTypeAndFileType) {
  testing::TempTree tree;
  tree.WriteFile("m/notes.xyz", "x");
  TRenInfo file = ReadItem(tree.Path("m/notes.xyz"), true);
  EXPECT_EQ(Expand("<mediatype>", file), "other");
  EXPECT_EQ(Expand("<filetype>", file), file.FileTypeDescription());
  // Both flags are set on purpose: video takes precedence over image.
  file.IsImage = true;
  file.IsVideo = true;
  EXPECT_EQ(Expand("<mediatype>", file), "video");
  TRenInfo folder = ReadItem(tree.Path("m"), false);
  EXPECT_EQ(Expand("<filetype>", folder), "Folder");
}

}  // namespace
}  // namespace brix
