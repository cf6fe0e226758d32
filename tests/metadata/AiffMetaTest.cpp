// The AIFF chunk walk: the fixture made by ffmpeg through the registry, then
// files built byte by byte (the common and text chunks, the ID3 child, pad
// bytes, sizes 0 and negative, several forms), a table of malformed files
// that end keeping the values read before the fault, and sound data that is
// passed over unread.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Id3.h"
#include "metadata/Stream.h"
#include "metadata/readers/AiffMeta.h"
#include "support/ByteWriter.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using namespace std::string_literals;
using testing::ByteWriter;

// --- Building AIFF files ----------------------------------------------------

// A chunk whose size field is given as is; the data is followed by a pad
// byte when its length is odd.
std::string RawChunk(std::string_view id, std::uint32_t size, std::string_view data) {
  return ByteWriter().fourcc(id).be32(size).bytes(data).align(2).str();
}
std::string Chunk(std::string_view id, std::string_view data) {
  return RawChunk(id, static_cast<std::uint32_t>(data.size()), data);
}
std::string Comm(std::uint16_t channels) {
  // Channels, sample frames, sample size, 80-bit rate (8000 Hz).
  return Chunk("COMM", ByteWriter()
                           .be16(channels)
                           .be32(1600)
                           .be16(16)
                           .bytes("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00"s)
                           .str());
}
std::string Form(std::string_view type, const std::string& chunks, std::int64_t size = -1) {
  const auto s = static_cast<std::uint32_t>(size < 0 ? static_cast<std::int64_t>(chunks.size() + 4) : size);
  return ByteWriter().fourcc("FORM").be32(s).fourcc(type).bytes(chunks).str();
}
std::string Aiff(const std::string& chunks) { return Form("AIFF", chunks); }

// An ID3 version 2.4 tag with one UTF-8 title frame.
std::string Id3Title(std::string_view title) {
  const std::string frame = ByteWriter()
                                .fourcc("TIT2")
                                .be32(static_cast<std::uint32_t>(title.size() + 1))
                                .be16(0)
                                .u8(3)
                                .bytes(title)
                                .str();
  return ByteWriter()
      .bytes("ID3")
      .u8(4)
      .u8(0)
      .u8(0)
      .be32(static_cast<std::uint32_t>(frame.size()))
      .bytes(frame)
      .str();
}

// --- Fixture ----------------------------------------------------------------

TEST(AiffMetaTest, Fixture) {
  for (const char* name : {"a.aiff", "a.AIF", "a.aifc"}) {
    SCOPED_TRACE(name);
    // The title comes through the ID3 child.
    const auto reader =
        testing::ExpectFixtureRead({"a.aiff",
                                    name,
                                    typeid(TAiffMeta),
                                    {{"Name", "Intro"}, {"NumChannels", "1"}, {"Title", "Intro"}},
                                    std::vector<std::int32_t>{TAiffMeta::kId3Priority}});
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Values.Count(), 2u);
    ASSERT_EQ(reader->Children.Count(), 1u);
    EXPECT_TRUE(typeid(reader->Children[0]) == typeid(TID3));
  }
}

// --- The walk over built files ---------------------------------------------

struct WalkCase {
  const char* name;
  std::string file;
  std::map<std::string, std::string> expect;
  std::size_t children;
};

TEST(AiffMetaTest, Walk) {
  const std::string sound = Chunk("SSND", std::string(8, '\0') + std::string(3001, 's'));
  const WalkCase cases[] = {
      {"common, text and sound chunks",
       Aiff(Comm(2) + Chunk("NAME", "Song") + Chunk("AUTH", "Band") + Chunk("(c) ", "2001 Band") + sound),
       {{"NumChannels", "2"}, {"Name", "Song"}, {"Author", "Band"}, {"Copyright", "2001 Band"}},
       0},
      {"a NAME of 5 bytes and its pad byte",
       Aiff(Chunk("NAME", "Intro") + Chunk("AUTH", "Next")),
       {{"Name", "Intro"}, {"Author", "Next"}},
       0},
      {"texts are Mac OS Roman",
       Aiff(Chunk("NAME", "Caf\x8E \xA5"s)),
       {{"Name", "Caf\xC3\xA9 \xE2\x80\xA2"}},
       0},
      {"an AIFF-C form",
       Form("AIFC", Chunk("FVER", "\xA2\x80\x51\x40"s) + Comm(6)),
       {{"NumChannels", "6"}},
       0},
      {"0 channels store nothing",
       Aiff(Comm(0) + Chunk("NAME", "x")),
       {{"NumChannels", ""}, {"Name", "x"}},
       0},
      {"the channel count is signed", Aiff(Comm(0xFFFF)), {{"NumChannels", "-1"}}, 0},
      {"an ID3 chunk gives its frames through the child",
       Aiff(Comm(1) + sound + Chunk("ID3 ", Id3Title("Intro"))),
       {{"Title", "Intro"}, {"NumChannels", "1"}},
       1},
      {"an ID3 chunk without a tag leaves an empty child",
       Aiff(Chunk("ID3 ", "not a tag") + Chunk("NAME", "After")),
       {{"Name", "After"}},
       1},
      // The tag header says its frame follows; the chunk (and the form) hold
      // the header alone. The frame after them is still the tag's.
      {"the ID3 tag is bounded by the file, not by its chunk",
       Form("AIFF", RawChunk("ID3 ", 10, Id3Title("Outside").substr(0, 10)) + Id3Title("Outside").substr(10),
            4 + 8 + 10),
       {{"Title", "Outside"}},
       1},
      {"a chunk of size 0 is passed over after its header",
       Aiff(Chunk("NAME", "") + Chunk("AUTH", "Next")),
       {{"Name", ""}, {"Author", "Next"}},
       0},
      {"an ID3 chunk of size 0 makes no child",
       Aiff(Chunk("ID3 ", "") + Chunk("NAME", "x")),
       {{"Name", "x"}},
       0},
      {"a negative size ends the form's walk",
       Aiff(Chunk("NAME", "Kept") + RawChunk("MARK", 0xFFFFFFFE, "") + Chunk("AUTH", "Lost")),
       {{"Name", "Kept"}, {"Author", ""}},
       0},
      {"two forms are both read; the first value wins",
       Aiff(Chunk("NAME", "First")) + Form("AIFC", Chunk("NAME", "Second") + Chunk("AUTH", "Band")),
       {{"Name", "First"}, {"Author", "Band"}},
       0},
      {"chunks past the form's size are not read",
       Form("AIFF", Chunk("NAME", "In") + Chunk("AUTH", "Out"), 4 + 10),
       {{"Name", "In"}, {"Author", ""}},
       0},
      {"a form size beyond the file: the walk ends at the file's end",
       Form("AIFF", Chunk("NAME", "In") + Chunk("AUTH", "Also"), 0xFFFFFFFF),
       {{"Name", "In"}, {"Author", "Also"}},
       0},
      {"a form of size 0 reads no chunk", Form("AIFF", "", 0) + Chunk("NAME", "Skipped"), {{"Name", ""}}, 0},
      {"8SVX yields nothing", Form("8SVX", Chunk("NAME", "Amiga")), {{"Name", ""}}, 0},
      {"a form after an 8SVX one is not read",
       Form("8SVX", Chunk("NAME", "Amiga")) + Aiff(Chunk("NAME", "Later")),
       {{"Name", ""}},
       0},
      {"not a form", "RIFF\x10\x00\x00\x00WAVE"s + Chunk("NAME", "x"), {{"Name", ""}}, 0},
      {"an empty file", "", {}, 0},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TAiffMeta reader;
    testing::ExpectBuiltRead(reader, {c.file, c.expect});
    EXPECT_EQ(reader.Children.Count(), c.children);
  }
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  bool raises;  // ends with the stream read error rather than quietly
  std::map<std::string, std::string> expect;
};

TEST(AiffMetaTest, MalformedFilesKeepEarlierValues) {
  const std::string before = Chunk("NAME", "Kept") + Comm(2);
  const std::map<std::string, std::string> kept = {{"Name", "Kept"}, {"NumChannels", "2"}};
  const std::string manyEmpty = [] {
    std::string chunks;
    for (int i = 0; i < 10000; ++i) chunks += Chunk("MARK", "");
    return chunks;
  }();
  const std::string manyForms = [] {
    std::string forms;
    for (int i = 0; i < 10000; ++i) forms += Form("AIFF", "", 4);
    return forms;
  }();
  const MalformedCase cases[] = {
      {"a text of size 0x7FFFFFFF",
       Aiff(before + RawChunk("AUTH", 0x7FFFFFFF, "Rest")),
       false,
       {{"Name", "Kept"}, {"Author", "Rest"}}},
      {"a sound chunk of size 0x7FFFFFFF",
       Aiff(before + RawChunk("SSND", 0x7FFFFFFF, "") + Chunk("AUTH", "Gone")),
       false,
       {{"Name", "Kept"}, {"Author", ""}}},
      {"a cut common chunk",
       Aiff(Chunk("NAME", "Kept") + "COMM\x00\x00\x00\x12\x00"s),
       true,
       {{"Name", "Kept"}}},
      {"a cut chunk header", Aiff(before + "AUTH\x00\x00"s), true, kept},
      {"three bytes after the form", Aiff(before) + "xyz", true, kept},
      {"a form header cut in its size", "FORM\x00\x00"s, true, {}},
      {"an ID3 chunk whose tag is cut", Aiff(before + Chunk("ID3 ", Id3Title("Cut").substr(0, 14))), true,
       kept},
      {"10,000 empty chunks", Aiff(manyEmpty + Chunk("AUTH", "Last")), false, {{"Author", "Last"}}},
      {"10,000 empty forms", manyForms + Aiff(Chunk("AUTH", "Last")), false, {{"Author", "Last"}}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAiffMeta reader;
    testing::ExpectMalformedRead(
        reader, {c.file, c.raises ? testing::ReadEnd::StreamReadError() : testing::ReadEnd::Completes(),
                 65536u, "nothing allocated beyond the bytes that remain", c.expect});
  }
}

// A recording whose form was sized for the whole file before its sound came
// (or a download broken off): an id that is not four printable characters
// ends the form's walk, so the zeros are not walked eight bytes at a time.
TEST(AiffMetaTest, HeaderThenZeros) {
  const std::string chunks = Comm(2) + Chunk("NAME", "Take");
  const testing::ZeroTailCase cases[] = {
      {"a form sized for the whole file",
       Form("AIFF", chunks, 0x7FFFFFFF),
       {{"Name", "Take"}, {"NumChannels", "2"}}},
      {"cut inside the sound data",
       Form("AIFF", chunks + RawChunk("SSND", 100000, std::string(100, 's')), 0x7FFFFFFF),
       {{"Name", "Take"}}},
      {"an id with a byte above 0x7E ends the form",
       Aiff(chunks + RawChunk("\x80XYZ", 2, "ab") + Chunk("AUTH", "Lost")),
       {{"Name", "Take"}, {"Author", ""}}},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TAiffMeta>(c);
}

// Counts the bytes read, to show that sound data is passed over unread.
using testing::TReadCountStream;

TEST(AiffMetaTest, SoundDataIsNeverRead) {
  TReadCountStream stream(
      Aiff(Comm(2) + Chunk("SSND", std::string(1 << 20, 's')) + Chunk("ID3 ", Id3Title("Song"))));
  TAiffMeta reader;
  reader.LoadFromStream(stream);
  EXPECT_EQ(reader.GetValue("Title"), "Song");
  EXPECT_LT(stream.BytesRead(), 256);
}

}  // namespace
}  // namespace brix
