// The ID3v2 tag parser: the frame-name and genre tables, tags of the three
// versions built byte by byte and read through the MP3 reader (sizes, flags,
// extended headers, encodings, genres, where the walk stops), a table of
// malformed tags that end keeping the values read before the fault, and a
// large picture that is passed over unread.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Id3.h"
#include "metadata/Stream.h"
#include "metadata/readers/Mp3Meta.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using namespace std::string_literals;
using testing::ByteWriter;

// --- Building tags ----------------------------------------------------------

std::uint32_t Syncsafe(std::uint32_t v) {
  // Splits the low 28 bits into four groups of seven, one per byte, so the top bit of each byte
  // stays clear. For example 200 is 0xC8: its bit 7 moves up to bit 8 and the low seven bits stay
  // 0x48, giving 0x148, the bytes 00 00 01 48. Bits above 0x0FFFFFFF are dropped without notice.
  return ((v & 0x0FE00000u) << 3) | ((v & 0x001FC000u) << 2) | ((v & 0x00003F80u) << 1) | (v & 0x7Fu);
}

// A tag header followed by body; the tag size is the body's unless given.
std::string Tag(std::uint8_t version, const std::string& body, std::uint8_t flags = 0,
                std::int64_t size = -1) {
  // The size is a 64-bit number so that -1 can stand for "use the body's size" while 0 stays a
  // size a case can ask for. It passes through Syncsafe, so 0x0FFFFFFF is the largest that
  // survives.
  const auto tagSize = static_cast<std::uint32_t>(size < 0 ? static_cast<std::int64_t>(body.size()) : size);
  // The header is ten bytes: magic, major version, revision, flags and four size bytes. The size
  // does not count the header itself, and it is syncsafe whatever the version.
  return ByteWriter().bytes("ID3").u8(version).u8(0).u8(flags).be32(Syncsafe(tagSize)).bytes(body).str();
}

// A version 2.3 or 2.4 frame (size syncsafe in 2.4); the size is the data's
// unless given.
std::string Frame(std::uint8_t version, std::string_view id, const std::string& data, std::uint8_t format = 0,
                  std::int64_t size = -1) {
  // With a 64-bit parameter, 0xFFFFFFFF arrives as a positive number and is written as given,
  // instead of being taken for the -1 default.
  const auto s = static_cast<std::uint32_t>(size < 0 ? static_cast<std::int64_t>(data.size()) : size);
  // The first of the two flag bytes is always 0 here; format is the second, whose bits mean
  // different things in versions 2.3 and 2.4. The size leaves out this ten-byte header. In version
  // 2.4 a given size loses its bits above the lowest 28.
  return ByteWriter().fourcc(id).be32(version == 4 ? Syncsafe(s) : s).u8(0).u8(format).bytes(data).str();
}
std::string Frame3(std::string_view id, const std::string& data) { return Frame(3, id, data); }
std::string Frame4(std::string_view id, const std::string& data) { return Frame(4, id, data); }
// A version 2.2 frame: a three-character id and a 24-bit size.
std::string Frame2(std::string_view id, const std::string& data) {
  // The size is written high byte first and without syncsafe packing. 70,000 letters and their
  // encoding byte make 70,001, or 0x011171, stored as 01 11 71. The id goes out as it is, so it
  // must have exactly three characters for the header to be six bytes long.
  const auto s = static_cast<std::uint32_t>(data.size());
  return ByteWriter()
      .bytes(id)
      .u8(static_cast<std::uint8_t>(s >> 16))
      .u8(static_cast<std::uint8_t>(s >> 8))
      .u8(static_cast<std::uint8_t>(s))
      .bytes(data)
      .str();
}

// Text frame data: the encoding byte, then the bytes.
std::string Latin1(const std::string& text) { return "\x00"s + text; }
// The s suffix makes the literal a string of known length. In Latin1 above this is essential,
// since a plain "\x00" would end at its own zero and add no encoding byte.
std::string Utf8(const std::string& text) { return "\x03"s + text; }

// --- Tables -----------------------------------------------------------------

TEST(Id3Test, FrameNameTable) {
  std::set<std::string_view> ids;
  // The walk relies on the row order: the four-character ids come first, kId3FourCharFrameCount of
  // them, and the three-character ids of version 2.2 follow. A row added in the wrong part fails
  // the length check.
  for (std::size_t i = 0; i < kId3FrameNames.size(); ++i) {
    const TId3FrameName& row = kId3FrameNames[i];
    SCOPED_TRACE(std::string(row.Id));
    EXPECT_EQ(row.Id.size(), i < kId3FourCharFrameCount ? 4u : 3u);
    EXPECT_FALSE(row.Name.empty());
    // insert reports false in second when the id is already there. With a repeated id the lookup
    // below could return only one of the two names.
    EXPECT_TRUE(ids.insert(row.Id).second) << "duplicate id";
    EXPECT_EQ(Id3FrameName(row.Id), row.Name);
  }
  // As repeats are refused above, this also fixes the number of rows; adding or removing a frame
  // name means changing it.
  EXPECT_EQ(ids.size(), 111u);
  // The entries with an empty name are ids the lookup must not find: ids without a row, a wrong
  // letter case, a bare prefix of a real id, and no id at all. They show that the match is exact
  // and that a miss gives an empty name, not an error.
  const std::map<std::string_view, std::string_view> spots = {
      {"COMM", "Comments"},
      {"TIT2", "Title"},
      {"TPE1", "Lead performer"},
      {"TRCK", "Track number"},
      {"TCON", "Genre"},
      {"WPUB", "Publishers official webpage"},
      {"CNT", "PlayCounter"},
      {"TP1", "Artist"},
      {"TT2", "Title"},
      {"WPB", "PublisherURL"},
      {"TYER", ""},
      {"APIC", ""},
      {"tit2", ""},
      {"TIT", ""},
      {"", ""},
  };
  for (const auto& [id, name] : spots) EXPECT_EQ(Id3FrameName(id), name) << id;
}

TEST(Id3Test, GenreTable) {
  // A set drops equal names, so comparing its size with the table's reveals a repeat.
  std::set<std::string_view> names(kId3Genres.begin(), kId3Genres.end());
  EXPECT_EQ(kId3Genres.size(), 192u);
  EXPECT_EQ(names.size(), 192u) << "duplicate genre name";
  // A genre number is an index into the table, so one name inserted or lost shifts those after it.
  // These spots, from the first row to the last, catch such a shift even when the count still
  // fits.
  EXPECT_EQ(kId3Genres[0], "Blues");
  EXPECT_EQ(kId3Genres[17], "Rock");
  EXPECT_EQ(kId3Genres[79], "Hard Rock");
  EXPECT_EQ(kId3Genres[125], "Dance Hall");
  EXPECT_EQ(kId3Genres[147], "Synthpop");
  EXPECT_EQ(kId3Genres[191], "Psybient");
}

TEST(Id3Test, ResolveGenre) {
  // A text is replaced only if it opens with a bracketed number from 1 to 191, and then as a
  // whole: "(17)Anything else" becomes "Rock" and the rest is lost. Otherwise it comes back
  // unchanged. 0 counts as no match although row 0 is "Blues", and 192 is the first number past
  // the table. A blank inside the bracket is accepted, but one before it is not.
  const std::pair<std::string, std::string> cases[] = {
      {"(17)", "Rock"},
      {"(17)Rock", "Rock"},
      {"(17)Anything else", "Rock"},
      {"(1)", "Classic Rock"},
      {"(191)", "Psybient"},
      {"( 17)", "Rock"},  // leading blanks convert, as any number text does
      {"($11)", "Rock"},  // so does a hexadecimal number
      {"(0)", "(0)"},
      {"(192)", "(192)"},
      {"(200)", "(200)"},
      {"(-1)", "(-1)"},
      {"(x)", "(x)"},
      {"()", "()"},
      {"(17", "(17"},
      {"17", "17"},
      {" (17)", " (17)"},
      {"Rock", "Rock"},
      {")(17)", ")(17)"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TID3::ResolveGenre(text), expected) << text;
}

// --- Tags built byte by byte -----------------------------------------------

struct TagCase {
  const char* name;
  std::string file;
  // Maps a key to the text GetValue should return, where "" means no value. Keys not listed go
  // unchecked, so an empty map tests only that the load does not throw and which children it
  // leaves.
  std::map<std::string, std::string> expect;
};

// Takes a pointer pair so that tests can pass plain arrays of different lengths.
void CheckTags(const TagCase* begin, const TagCase* end) {
  for (const TagCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    // Puts the shared key catalog back to its starting state, so that a case does not depend on
    // the keys an earlier one met.
    ResetMetaKeyCatalogForTesting();
    TMp3Meta reader;
    TMemoryStream stream(c->file);
    // A throw here leaves CheckTags at once, so the cases after it do not run. SCOPED_TRACE names
    // the case that stopped it.
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    for (const auto& [key, value] : c->expect) EXPECT_EQ(reader.GetValue(key), value) << key;
    // Holds for files without a usable tag too, even the empty one: the reader has exactly one
    // child, with the ID3 priority, whether or not the tag gave it values.
    EXPECT_EQ(testing::ChildPriorities(reader), std::vector<std::int32_t>{TMp3Meta::kId3Priority});
  }
}

TEST(Id3Test, HeaderAndVersions) {
  const std::string v4 = Frame4("TIT2", Utf8("Song"));
  // A version 2.3 tag whose size bytes are 00 00 0F 76 (2,038 as a syncsafe
  // number, 3,958 as a plain one): its last frame ends at byte 2,038 of the
  // body, and a frame right after it is outside the tag.
  std::string sized = Frame3("TIT2", Latin1("A"));
  const std::string album = Frame3("TALB", Latin1("Inside"));
  // The filler makes the three frames exactly 2,038 bytes long. TIT2 takes 12 and TALB 17, and
  // PRIV has its own 10-byte header, which leaves 1,999 bytes of data: 12 + 2,009 + 17 = 2,038.
  sized += Frame3("PRIV", std::string(2038 - sized.size() - album.size() - 10, 'p')) + album;
  // The zeros carry the file past byte 3,958 of the body. A parser that took the size for a plain
  // number would then find this whole frame and fail the case, rather than be stopped by the end
  // of the file.
  const std::string outside = Frame3("TPE1", Latin1("Outside")) + std::string(2000, '\0');
  // The size bytes 00 00 01 00 mean 128, which PRIV (109) and TIT2 (19) fill exactly; read as
  // plain 256 they would let TALB in. The two extended headers both say 6 but differ in length:
  // version 2.3 leaves out the four size bytes, so ten bytes are skipped, while version 2.4 counts
  // them, so six are. Where the flag is set without such a header, the letters TIT2 are taken for
  // its size.
  const TagCase cases[] = {
      {"version 2.4", Tag(4, v4), {{"Title", "Song"}}},
      {"version 2.3", Tag(3, Frame3("TIT2", Latin1("Song"))), {{"Title", "Song"}}},
      {"version 2.2", Tag(2, Frame2("TT2", Latin1("Song"))), {{"Title", "Song"}}},
      {"version 1 is read like 2.2", Tag(1, Frame2("TT2", Latin1("Song"))), {{"Title", "Song"}}},
      {"version 0 is no tag", Tag(0, Frame2("TT2", Latin1("Song"))), {{"Title", ""}}},
      {"version 5 is no tag", Tag(5, v4), {{"Title", ""}}},
      {"a tag of size 2,038",
       Tag(3, sized + outside, 0, 2038),
       {{"Title", "A"}, {"Album", "Inside"}, {"lead performer", ""}}},
      {"the tag size is syncsafe in version 2.3 too",
       "ID3\x03\x00\x00\x00\x00\x01\x00"s + Frame3("PRIV", std::string(99, 'p')) +
           Frame3("TIT2", Latin1("Syncsafe")) + Frame3("TALB", Latin1("Outside")) + std::string(200, '\0'),
       {{"Title", "Syncsafe"}, {"Album", ""}}},
      {"fewer than 10 bytes", "ID3\x04\x00\x00\x00\x00\x00"s, {}},
      {"an empty file", "", {}},
      {"one byte before the tag", "\xFF"s + Tag(4, v4), {{"Title", ""}}},
      {"no tag: audio frames only", "\xFF\xFB\x90\x00"s + std::string(400, 'a'), {{"Title", ""}}},
      {"lower-case magic", "id3\x04\x00\x00\x00\x00\x00\x0E"s + v4, {{"Title", ""}}},
      {"a version 2.3 extended header of 6 bytes after its size",
       Tag(3, ByteWriter().be32(6).be16(0).be32(0).str() + Frame3("TIT2", Latin1("Ext3")), 0x40),
       {{"Title", "Ext3"}}},
      {"a version 2.4 extended header whose size counts itself",
       Tag(4, ByteWriter().be32(Syncsafe(6)).u8(1).u8(0).str() + Frame4("TIT2", Utf8("Ext4")), 0x40),
       {{"Title", "Ext4"}}},
      {"an extended header in version 2.2 is not skipped",
       Tag(2, Frame2("TT2", Latin1("NoExt")), 0x40),
       {{"Title", "NoExt"}}},
      {"an extended header flag without one: the first frame is taken for it",
       Tag(3, Frame3("TIT2", Latin1("Lost")) + Frame3("TALB", Latin1("Kept")), 0x40),
       {{"Title", ""}}},
      {"unsynchronisation is not undone",
       Tag(4, Frame4("TIT2", Utf8("a\xFF\x00z"s)), 0x80),
       {{"Title", "a\xFF\x00z"s}}},
      {"a footer flag changes nothing", Tag(4, v4, 0x10), {{"Title", "Song"}}},
      {"a tag size of 0 reads no frame", Tag(4, v4, 0, 0), {{"Title", ""}}},
  };
  CheckTags(std::begin(cases), std::end(cases));
}

TEST(Id3Test, Frames) {
  // In the grouped 2.4 frame, format 0x41 announces a group byte and a four-byte length. The frame
  // size is 13, so 8 bytes remain: the encoding byte and "Grouped". The 200-letter titles tell the
  // size formats apart: 201 is stored as 00 00 01 49 in version 2.4, which read plainly would be
  // 329 and run over the next frame. Many cases end with a further frame because its value shows
  // that the walk resumed at the right byte.
  const TagCase cases[] = {
      {"version 2.4 keys, looked up in lower case",
       Tag(4, Frame4("TIT2", Utf8("Song")) + Frame4("TPE1", Utf8("Band")) + Frame4("TRCK", Utf8("3/12")) +
                  Frame4("TALB", Utf8("Disc")) + Frame4("TDRC", Utf8("2001"))),
       {{"title", "Song"},
        {"lead performer", "Band"},
        {"track number", "3/12"},
        {"ALBUM", "Disc"},
        {"Recording time", "2001"}}},
      {"version 2.2 keys",
       Tag(2, Frame2("TT2", Latin1("Song")) + Frame2("TP1", Latin1("Band")) + Frame2("TRK", Latin1("7")) +
                  Frame2("TYE", Latin1("1999"))),
       {{"Title", "Song"}, {"Artist", "Band"}, {"Track", "7"}, {"Year", "1999"}}},
      {"four-character ids are not read in version 2.2",
       Tag(2, Frame2("TIT", Latin1("x")) + Frame2("TT2", Latin1("Song"))),
       {{"Title", "Song"}}},
      {"encodings 0 to 3; 4 gives nothing",
       Tag(3, Frame3("TIT2", Latin1("caf\xE9")) + Frame3("TALB", "\x01\xFF\xFEO\x00k\x00"s) +
                  Frame3("TPE1", "\x01\xFE\xFF\x00O\x00K"s) + Frame3("TCOM", "\x02\x00\xE9\x00t"s) +
                  Frame3("TPE2", Utf8("\xC3\xA9t\xC3\xA9")) + Frame3("TEXT", "\x04plain"s)),
       {{"Title", "caf\xC3\xA9"},
        {"Album", "Ok"},
        {"Lead performer", "OK"},
        {"Composer", "\xC3\xA9t"},
        {"Band", "\xC3\xA9t\xC3\xA9"},
        {"Lyricist", ""}}},
      {"UTF-16 without a mark is little-endian",
       Tag(4, Frame4("TIT2", "\x01H\x00i\x00"s)),
       {{"Title", "Hi"}}},
      {"version 2.4 frame sizes are syncsafe",
       Tag(4, Frame4("TIT2", Utf8(std::string(200, 'x'))) + Frame4("TALB", Utf8("After"))),
       {{"Title", std::string(200, 'x')}, {"Album", "After"}}},
      {"version 2.3 frame sizes are not",
       Tag(3, Frame3("TIT2", Latin1(std::string(200, 'y'))) + Frame3("TALB", Latin1("After"))),
       {{"Title", std::string(200, 'y')}, {"Album", "After"}}},
      {"version 2.2 sizes are 24-bit",
       Tag(2, Frame2("TT2", Latin1(std::string(70000, 'z'))) + Frame2("TAL", Latin1("After"))),
       {{"Title", std::string(70000, 'z')}, {"Album", "After"}}},
      {"version 2.4 grouping and data length: 5 bytes skipped and counted off",
       Tag(4, Frame(4, "TIT2", "g\x00\x00\x00\x09"s + Utf8("Grouped"), 0x41) + Frame4("TALB", Utf8("Next"))),
       {{"Title", "Grouped"}, {"Album", "Next"}}},
      {"version 2.3 grouping: 1 byte",
       Tag(3, Frame(3, "TIT2", "g"s + Latin1("Grouped"), 0x20) + Frame3("TALB", Latin1("Next"))),
       {{"Title", "Grouped"}, {"Album", "Next"}}},
      {"version 2.3 compressed and encrypted frames are skipped",
       Tag(3, Frame(3, "TIT2", Latin1("Packed"), 0x80) + Frame(3, "TALB", Latin1("Secret"), 0x40) +
                  Frame3("TPE1", Latin1("Plain"))),
       {{"Title", ""}, {"Album", ""}, {"Lead performer", "Plain"}}},
      {"version 2.4 compressed and encrypted frames are skipped",
       Tag(4, Frame(4, "TIT2", Utf8("Packed"), 0x08) + Frame(4, "TALB", Utf8("Secret"), 0x04) +
                  Frame(4, "TPE1", Utf8("Plain"), 0x02)),
       {{"Title", ""}, {"Album", ""}, {"Lead performer", "Plain"}}},
      {"the version 2.3 flag bits of version 2.4 mean nothing there",
       Tag(4, Frame(4, "TIT2", Utf8("Kept"), 0x80) + Frame(4, "TALB", Utf8("Kept too"), 0x20)),
       {{"Title", "Kept"}, {"Album", "Kept too"}}},
      {"the genre is resolved in versions 2.3 and 2.4",
       Tag(4, Frame4("TCON", Utf8("(17)Rock"))),
       {{"Genre", "Rock"}}},
      {"a plain genre number stays", Tag(3, Frame3("TCON", Latin1("17"))), {{"Genre", "17"}}},
      {"(0) stays", Tag(3, Frame3("TCON", Latin1("(0)"))), {{"Genre", "(0)"}}},
      {"version 2.2 TCO is never resolved", Tag(2, Frame2("TCO", Latin1("(17)"))), {{"Genre", "(17)"}}},
      {"comments keep language and description in front",
       Tag(3, Frame3("COMM", Latin1("engdesc\0text"s))),
       {{"Comments", "engdesc\0text"s}}},
      {"multi-value frames keep their separators",
       Tag(4, Frame4("TPE1", Utf8("One\0Two"s))),
       {{"Lead performer", "One\0Two"s}}},
      {"trailing NUL bytes and blanks go", Tag(4, Frame4("TIT2", Utf8("Song \0"s))), {{"Title", "Song"}}},
      {"a URL frame has no encoding byte and gives nothing",
       Tag(3, Frame3("WOAR", "http://example.com/") + Frame3("TIT2", Latin1("After"))),
       {{"Official artist", ""}, {"Title", "After"}}},
      {"frames outside the table are passed over",
       Tag(3, Frame3("TYER", Latin1("1999")) + Frame3("APIC", std::string(300, 'i')) +
                  Frame3("TIT2", Latin1("After"))),
       {{"Title", "After"}, {"TYER", ""}}},
      {"the first of two frames wins",
       Tag(4, Frame4("TIT2", Utf8("First")) + Frame4("TIT2", Utf8("Second"))),
       {{"Title", "First"}}},
      {"an empty text stores nothing and the next frame still counts",
       Tag(4, Frame4("TIT2", Utf8("")) + Frame4("TIT2", Utf8("Second"))),
       {{"Title", "Second"}}},
      {"padding ends the walk",
       Tag(4, Frame4("TIT2", Utf8("Song")) + std::string(20, '\0') + Frame4("TALB", Utf8("Hidden"))),
       {{"Title", "Song"}, {"Album", ""}}},
      {"a frame of size 0 reads nothing and the next follows its header",
       Tag(3, Frame3("TIT2", "") + Frame3("TALB", Latin1("Next"))),
       {{"Title", ""}, {"Album", "Next"}}},
      {"sizes 1 to 4",
       Tag(3, Frame3("TIT2", Latin1("")) + Frame3("TALB", Latin1("a")) + Frame3("TPE1", Latin1("ab")) +
                  Frame3("TCOM", Latin1("abc"))),
       {{"Title", ""}, {"Album", "a"}, {"Lead performer", "ab"}, {"Composer", "abc"}}},
      // Grouping and data length take 5 bytes off a size of 0: the frame
      // reads nothing and the walk goes on right after its header.
      {"a size below the grouping and data-length bytes",
       Tag(4, Frame(4, "TIT2", "", 0x41) + Frame4("TALB", Utf8("Next"))),
       {{"Title", ""}, {"Album", "Next"}}},
      {"a frame longer than the tag reads what remains",
       Tag(3, Frame3("TALB", Latin1("Disc")) + Frame(3, "TIT2", Latin1("Short"), 0, 1000)) + "\xFF\xFB" +
           std::string(2000, 'a'),
       {{"Album", "Disc"}, {"Title", "Short"}}},
  };
  CheckTags(std::begin(cases), std::end(cases));
}

TEST(Id3Test, TheParserReadsWhereTheStreamStands) {
  TID3 tag;
  // Two bytes stand before the tag and two after it, so neither the start nor the end of the
  // stream can pass for the tag's own.
  TMemoryStream shifted("xy" + Tag(4, Frame4("TIT2", Utf8("Song"))) + "\xFF\xFB"s);
  // The magic is looked for at the current position, not at byte 0; without this step the parser
  // would meet "xy" and find no tag.
  shifted.Seek(2);
  tag.LoadFromStream(shifted);
  EXPECT_EQ(tag.MajorVersion(), 4);
  EXPECT_EQ(tag.Revision(), 0);
  EXPECT_EQ(tag.GetValue("Title"), "Song");
  // The tag is 25 bytes, 10 of header and 15 of frame, so a start at 2 must end at 27 of 29. What
  // follows the tag is then next in line for the caller.
  EXPECT_EQ(shifted.Position(), shifted.Size() - 2) << "left at the end of the tag";
}

// --- Malformed tags ---------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  bool raises;  // ends with the stream read error rather than quietly
  // Checked in both outcomes: a read error must not take back values that were stored before it.
  std::map<std::string, std::string> expect;
};

TEST(Id3Test, MalformedTagsKeepEarlierValues) {
  // Placed ahead of the fault in most cases, so that "Kept" proves the walk got that far and its
  // result survived.
  const std::string title = Frame3("TIT2", Latin1("Kept"));
  // These frames come to 100,000 bytes of bare headers. The title goes behind them, so it is found
  // only if a frame of size 0 still moves the walk on by its ten-byte header.
  const std::string manyEmpty = [] {
    std::string frames;
    for (int i = 0; i < 10000; ++i) frames += Frame3("XXXX", "");
    return frames;
  }();
  // The split is between data and structure. Text or skipped data that runs past the end finishes
  // quietly with what is there, while a cut header, or a missing encoding byte, raises. In the
  // file cut at 38 bytes, the tag header and title take 25, the TALB header reaches 35, and the
  // encoding byte leaves room for "Ha". The huge sizes check that adding them to a position does
  // not wrap round to an earlier place.
  const MalformedCase cases[] = {
      {"the largest tag size, few bytes", Tag(3, title, 0, 0x0FFFFFFF), false, {{"Title", "Kept"}}},
      {"a frame size of 0xFFFFFFFF",
       Tag(3, title + Frame(3, "TALB", Latin1("Rest"), 0, 0xFFFFFFFF)),
       false,
       {{"Title", "Kept"}, {"Album", "Rest"}}},
      {"a skipped frame of size 0xFFFFFFFF",
       Tag(3, title + Frame(3, "APIC", "pic", 0, 0xFFFFFFFF) + Frame3("TALB", Latin1("Gone"))),
       false,
       {{"Title", "Kept"}, {"Album", ""}}},
      {"an extended header of size 0xFFFFFFFF",
       Tag(3, "\xFF\xFF\xFF\xFF"s + title, 0x40),
       false,
       {{"Title", ""}}},
      {"a version 2.4 extended header of size 0 (it steps back onto its size)",
       Tag(4, "\x00\x00\x00\x00"s + Frame4("TIT2", Utf8("x")), 0x40),
       false,
       {{"Title", ""}}},
      {"10,000 empty frames", Tag(3, manyEmpty + title), false, {{"Title", "Kept"}}},
      {"a frame header cut by the tag's end", Tag(3, title + "TAL\x00"s), true, {{"Title", "Kept"}}},
      {"a frame id alone at the tag's end", Tag(3, title + "TALB"), true, {{"Title", "Kept"}}},
      {"flag bytes cut", Tag(3, title + "TALB\x00\x00\x00\x02\x00"s), true, {{"Title", "Kept"}}},
      {"a frame of size 0 last: its encoding byte is past the end",
       Tag(3, title + Frame3("TALB", "")),
       true,
       {{"Title", "Kept"}}},
      {"a tag cut by the end of the file",
       Tag(3, title + Frame3("TALB", Latin1("Half"))).substr(0, 38),
       false,
       {{"Title", "Kept"}, {"Album", "Ha"}}},
      {"a header cut in its extended size", "ID3\x03\x00\x40\x00\x00\x00\x10\x00\x00"s, true, {}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMp3Meta reader;
    // 65536 is the allocation limit handed to the check. Sizes in the cases claim up to 4 GB, so a
    // buffer sized from such a field, rather than from the bytes left, would go over it.
    testing::ExpectMalformedRead(
        reader, {c.file, c.raises ? testing::ReadEnd::StreamReadError() : testing::ReadEnd::Completes(),
                 65536u, "nothing allocated beyond the bytes that remain", c.expect});
  }
}

// Counts the bytes read, to show that a picture frame is passed over unread.
using testing::TReadCountStream;

TEST(Id3Test, ALargePictureIsNeverRead) {
  // The picture data starts with an encoding byte, the MIME type and its zero, the picture type 3
  // and an empty description. The s suffix is needed to keep the zeros. 5 << 20 is 5,242,880
  // bytes, far above both limits checked at the end.
  const std::string picture = "\x00image/jpeg\x00\x03\x00"s + std::string(5 << 20, '\xAB');
  // The performer frame lies behind the picture, so finding "Band" shows that the picture was
  // stepped over by its size, not that the walk gave up there.
  const std::string tag = Tag(3, Frame3("TIT2", Latin1("Song")) + Frame3("APIC", picture) +
                                     Frame3("TPE1", Latin1("Band")) + std::string(1024, '\0'));
  TReadCountStream stream(tag + "\xFF\xFB"s + std::string(4096, 'a'));
  TMp3Meta reader;
  // Created after the tag and the stream, whose own strings run to megabytes and would otherwise
  // spoil the limit below.
  testing::AllocationProbe probe;
  reader.LoadFromStream(stream);
  EXPECT_EQ(reader.GetValue("Title"), "Song");
  EXPECT_EQ(reader.GetValue("Lead performer"), "Band");
  // The tag header, the two text frames and the picture's header come to 50 bytes. The limit
  // leaves room for the padding check and the reader's look at what follows, but not for a block
  // read of the picture.
  EXPECT_LT(stream.BytesRead(), 256);
  EXPECT_LT(probe.Largest(), 4096u) << "the tag is not copied";
}

}  // namespace
}  // namespace brix
