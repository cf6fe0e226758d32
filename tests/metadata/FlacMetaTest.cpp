// The FLAC block walk: ffmpeg's file (tests/fixtures/make-fixtures.sh)
// through the registry, the comment name format, then files built byte by
// byte: the stream information and the duration it gives, the comments,
// the block chain, and a table of malformed files that each end keeping the
// values read before the fault, allocating little and adding no key from
// beyond the comment block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Stream.h"
#include "metadata/readers/FlacMeta.h"
#include "support/ByteWriter.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

// --- Building FLAC files ---------------------------------------------------

constexpr std::uint8_t kStreamInfo = 0;
constexpr std::uint8_t kPadding = 1;
constexpr std::uint8_t kApplication = 2;
constexpr std::uint8_t kVorbisComment = 4;
constexpr std::uint8_t kPicture = 6;
// The top bit of a block header's first byte marks the last block. It is ORed with a type, so
// kLast | kPadding is 0x81.
constexpr std::uint8_t kLast = 0x80;

// A block whose length field is given as is.
std::string RawBlock(std::uint8_t flagsAndType, std::uint32_t length, std::string_view data) {
  // The header is one big-endian word: flags and type in the top byte, the length in the low 24
  // bits. The mask keeps a larger length from spilling into the type byte. The length is not
  // compared with the data, so a block can claim bytes it does not have: flags 0x81, length
  // 0xFFFFFF and no data give 81 FF FF FF and nothing after it.
  return ByteWriter().be32((std::uint32_t{flagsAndType} << 24) | (length & 0xFFFFFF)).bytes(data).str();
}
// Takes the length from the data itself, so the header is truthful as long as the data stays
// within 24 bits of length. Wrong lengths are built with RawBlock.
std::string Block(std::uint8_t flagsAndType, std::string_view data) {
  return RawBlock(flagsAndType, static_cast<std::uint32_t>(data.size()), data);
}

// STREAMINFO data: block and frame sizes, the 64 packed bits, an MD5.
std::string StreamInfoData(std::uint32_t sampleRate, std::uint64_t totalSamples, std::uint32_t channels = 2,
                           std::uint32_t bitsPerSample = 16) {
  // From the top: 20 bits of rate, 3 of channels less one, 5 of bits per sample less one, 36 of
  // total samples. Stereo at 16 bits is packed as 1 and 15. Nothing is masked, so a total above
  // 0xFFFFFFFFF would run into the bits per sample, and channels must be at least 1 or the
  // subtraction wraps.
  const std::uint64_t packed = (std::uint64_t{sampleRate} << 44) | (std::uint64_t{channels - 1} << 41) |
                               (std::uint64_t{bitsPerSample - 1} << 36) | totalSamples;
  // The fields add up to 2 + 2 + 3 + 3 + 8 + 16 = 34 bytes, with the packed word at offsets 10 to
  // 17. Tests that cut this string depend on that: 16 bytes end inside the packed word, 20 bytes
  // hold all of it but leave the block short.
  return ByteWriter().be16(4096).be16(4096).pad(3).pad(3).be64(packed).pad(16, 0xAA).str();
}
std::string StreamInfo(std::uint32_t sampleRate, std::uint64_t totalSamples, std::uint8_t flags = 0) {
  return Block(flags | kStreamInfo, StreamInfoData(sampleRate, totalSamples));
}

// Lengths inside the comment block are little-endian, unlike the big-endian block headers.
std::string LengthPrefixed(std::string_view text) {
  return ByteWriter().le32(static_cast<std::uint32_t>(text.size())).bytes(text).str();
}
// VORBIS_COMMENT data: vendor, count, comments.
std::string CommentData(const std::vector<std::string>& comments, std::string_view vendor = "brix") {
  ByteWriter w;
  // The count always matches the comments given, so tests that need a false count or length write
  // the bytes themselves. With the default vendor the first comment starts at offset 12: 4 + 4 for
  // the vendor, 4 for the count.
  w.bytes(LengthPrefixed(vendor)).le32(static_cast<std::uint32_t>(comments.size()));
  for (const std::string& c : comments) w.bytes(LengthPrefixed(c));
  return w.str();
}
std::string Comments(const std::vector<std::string>& comments, std::uint8_t flags = 0) {
  return Block(flags | kVorbisComment, CommentData(comments));
}

// Sets no last flag of its own. Unless the blocks carry kLast, a walk reaches the end of the file
// still expecting a header.
std::string Flac(const std::string& blocks) { return "fLaC" + blocks; }
// A file that ends properly: the blocks given and a last padding block.
std::string Closed(const std::string& blocks) {
  return Flac(blocks + Block(kLast | kPadding, std::string(8, '\0')));
}

// --- Fixture ---------------------------------------------------------------

TEST(FlacMetaTest, FfmpegFileThroughTheRegistry) {
  const auto reader = testing::ExpectFixtureRead({"a.flac",
                                                  "a.FLAC",
                                                  typeid(TFlacMeta),
                                                  {{"SampleRate", "44100"},
                                                   {"TotalSamples", "132300"},
                                                   {"Channels", "1"},
                                                   {"BitsPerSample", "16"},
                                                   {"Duration", "3"},
                                                   {"Title", "Song"},
                                                   {"Tracknumber", "3/12"}}});
  // Fatal, because the next check dereferences the reader.
  ASSERT_NE(reader, nullptr);
  // Seven is the number of values listed above, so this fails if the reader stores anything
  // further.
  EXPECT_EQ(reader->Values.Count(), 7u);
  // The catalog is looked up by the lower-case key and gives back the name in its formatted
  // spelling.
  EXPECT_EQ(MetaKeyCatalog().at("tracknumber").Name, "Tracknumber");
}

// --- Names -----------------------------------------------------------------

TEST(FlacMetaTest, CommentNames) {
  // An underscore is dropped and the next byte starts a new word; a word's first byte is raised
  // and the rest are lowered. Whatever byte comes first uses up that place: in X1_2Y the 2 does,
  // so the Y becomes y, and in the UTF-8 row the byte C3 does, so the R becomes r.
  const std::pair<const char*, const char*> cases[] = {
      {"ARTIST", "Artist"},
      {"ALBUMARTIST", "Albumartist"},
      {"REPLAYGAIN_TRACK_GAIN", "ReplaygainTrackGain"},
      {"musicbrainz_trackid", "MusicbrainzTrackid"},
      {"tItLe", "Title"},
      {"_LEADING", "Leading"},
      {"TRAILING_", "Trailing"},
      {"A__B", "AB"},
      {"X1_2Y", "X12y"},
      {"\xC3\x84RGER", "\xC3\x84rger"},  // bytes above 127 stay as they are
      {"", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(TFlacMeta::FormatCommentName(name), expected) << name;
}

// --- Stream information ----------------------------------------------------

struct StreamInfoCase {
  // Has to fit the 20-bit field; 0xFFFFF, the largest value that does, is among the cases.
  std::uint32_t sampleRate;
  std::uint64_t totalSamples;
  const char* duration;     // "" when none is stored
  const char* totalStored;  // the low 32 bits, signed
};

TEST(FlacMetaTest, StreamInfoAndDuration) {
  // Halves show the rounding: 3/2 = 1.5 gives 2, 5/2 = 2.5 also gives 2, 7/2 = 3.5 gives 4.
  // 22050/44100 = 0.5 rounds to 0, and a zero is not stored. The duration comes from the full
  // 36-bit total, not the stored one: 0x100000000 samples at 1000 Hz give 4294967 seconds although
  // the low 32 bits are 0 and TotalSamples is absent. The limit for a duration is the signed
  // maximum, 2147483647.
  const StreamInfoCase cases[] = {
      {44100, 13230000, "300", "13230000"},
      {44100, 132300, "3", "132300"},
      // Whole seconds, halves to even.
      {2, 3, "2", "3"},
      {2, 5, "2", "5"},
      {2, 7, "4", "7"},
      {44100, 66150, "2", "66150"},
      {44100, 22050, "", "22050"},
      {44100, 22051, "1", "22051"},
      // The total keeps its low 32 bits; a duration beyond 32 bits is not stored.
      {1, 0x7FFFFFFF, "2147483647", "2147483647"},
      {1, 0x80000000, "", "-2147483648"},
      {1, 0xFFFFFFFFFull, "", "-1"},
      {1000, 0x100000000ull, "4294967", ""},
      {0xFFFFF, 0xFFFFFFFFFull, "65536", "-1"},
      // No rate or no total: no duration.
      {0, 100, "", "100"},
      {44100, 0, "", ""},
  };
  for (const StreamInfoCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sampleRate) + " Hz, " + std::to_string(c.totalSamples) + " samples");
    TFlacMeta reader;
    TMemoryStream stream(Closed(StreamInfo(c.sampleRate, c.totalSamples)));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.GetValue("Duration"), c.duration);
    EXPECT_EQ(reader.GetValue("TotalSamples"), c.totalStored);
    // A rate of 0 is treated like the other zeros: no value is stored, and GetValue returns an
    // empty string.
    EXPECT_EQ(reader.GetValue("SampleRate"), c.sampleRate == 0 ? "" : std::to_string(c.sampleRate));
  }
}

TEST(FlacMetaTest, ChannelsAndBitsPerSample) {
  // Both fields hold the value less one, so 8 channels and 32 bits fill their 3 and 5 bits
  // completely. A reader that forgot to add one back would fail on each row.
  const struct { std::uint32_t channels, bits; } cases[] = {{1, 4}, {2, 16}, {8, 32}, {6, 24}};
  for (const auto& c : cases) {
    TFlacMeta reader;
    TMemoryStream stream(Closed(Block(kStreamInfo, StreamInfoData(48000, 48000, c.channels, c.bits))));
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.GetIntValue("Channels"), static_cast<std::int32_t>(c.channels));
    EXPECT_EQ(reader.GetIntValue("BitsPerSample"), static_cast<std::int32_t>(c.bits));
    // One second for each row: the total counts samples per channel, so neither channels nor
    // sample size may enter the division.
    EXPECT_EQ(reader.GetValue("Duration"), "1");
  }
}

// --- Comments and the block chain ------------------------------------------

struct WalkCase {
  const char* name;
  std::string file;
  // An empty string means that the name must have no value.
  std::map<std::string, std::string> expect;
  std::size_t count;  // values stored in all
};

TEST(FlacMetaTest, CommentsAndBlocks) {
  // This block alone yields five values: rate, total, channels, bits per sample and a duration of
  // 441000 / 44100 = 10. Rows that add one title to it therefore count 6.
  const std::string info = StreamInfo(44100, 441000);
  const WalkCase cases[] = {
      {"a title", Closed(info + Comments({"TITLE=Song"})), {{"Title", "Song"}, {"Duration", "10"}}, 6},
      {"the value ends at a second =", Closed(Comments({"DESCRIPTION=a=b"})), {{"Description", "a"}}, 1},
      {"a comment without = stores nothing",
       Closed(Comments({"NOEQUALS", "GENRE=Jazz"})),
       {{"Noequals", ""}, {"Genre", "Jazz"}},
       1},
      {"an empty name or value stores nothing", Closed(Comments({"=Song", "TITLE=", "A=="})), {}, 0},
      {"underscores and case",
       Closed(Comments({"replaygain_track_GAIN=-6.5 dB"})),
       {{"ReplaygainTrackGain", "-6.5 dB"}},
       1},
      {"UTF-8 stays as it is", Closed(Comments({"ARTIST=Zo\xC3\xAB"})), {{"Artist", "Zo\xC3\xAB"}}, 1},
      {"trailing blanks and NULs go", Closed(Comments({"ALBUM=Blue \0\0"s})), {{"Album", "Blue"}}, 1},
      {"the first value of a name wins", Closed(Comments({"TITLE=One", "title=Two"})), {{"Title", "One"}}, 1},
      {"a count of 0 reads no comment",
       Closed(Block(kVorbisComment, CommentData({}) + LengthPrefixed("TITLE=Hidden"))),
       {{"Title", ""}},
       0},
      {"a second comment block adds its names",
       Closed(Comments({"TITLE=One"}) + Comments({"TITLE=Two", "ALBUM=B"})),
       {{"Title", "One"}, {"Album", "B"}},
       2},
      {"other blocks are passed over",
       Closed(Block(kPadding, std::string(100, '\0')) + Block(kApplication, "abcdTITLE=App") +
              Block(kPicture, LengthPrefixed("TITLE=Picture")) + info + Comments({"TITLE=Song"})),
       {{"Title", "Song"}, {"SampleRate", "44100"}},
       6},
      {"a comment block is left at its length, whatever its comments took",
       Closed(Block(kVorbisComment, CommentData({"TITLE=One"}) + LengthPrefixed("ALBUM=Inside")) +
              Comments({"ALBUM=Next"})),
       {{"Title", "One"}, {"Album", "Next"}},
       2},
      {"a stream information block longer than 34 bytes",
       Closed(Block(kStreamInfo, StreamInfoData(8000, 16000) + "extra") + Comments({"TITLE=After"})),
       {{"Duration", "2"}, {"Title", "After"}},
       6},
      {"the first stream information wins",
       Closed(StreamInfo(8000, 8000) + StreamInfo(16000, 64000)),
       {{"SampleRate", "8000"}, {"Duration", "1"}},
       5},
      {"the walk stops after the last block",
       Flac(info + Comments({"TITLE=Song"}, kLast) + Comments({"ALBUM=After"})),
       {{"Title", "Song"}, {"Album", ""}},
       6},
      {"a last block that runs past the end of the file",
       Flac(info + RawBlock(kLast | kPadding, 0xFFFFFF, "")),
       {{"SampleRate", "44100"}},
       5},
      {"the signature must come first", "ID3\x04\0\0\0\0\0\0"s + Closed(info), {}, 0},
      {"a cut signature", "fLa", {}, 0},
      {"an empty file", "", {}, 0},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFlacMeta reader;
    testing::ExpectBuiltRead(reader, {c.file, c.expect});
    // Catches stored values that a row's map does not name. The row with an empty name or value
    // has an empty map, so only the count of 0 shows that nothing was kept.
    EXPECT_EQ(reader.Values.Count(), c.count);
  }
}

// A file cut short inside its metadata and filled up with zeros: zero bytes
// read as a stream information block of length 0, which no block is, and
// the walk ends instead of going on four bytes at a time.
TEST(FlacMetaTest, HeaderThenZeros) {
  // Without a last block the walk carries on into whatever follows the comments, which is how it
  // gets to the zeros.
  const std::string head = Flac(StreamInfo(44100, 441000) + Comments({"TITLE=Song"}));
  // In the second row the padding header still claims 8192 bytes but only 96 are present, so the
  // first zeros are taken as padding before any can be read as a header. In the third row 20 bytes
  // are too few for stream information, so the ALBUM comment behind it must not be reached.
  const testing::ZeroTailCase cases[] = {
      {"cut after the comments", head, {{"Title", "Song"}, {"Duration", "10"}}},
      {"cut inside a padding block",
       head + Block(kPadding, std::string(8192, '\0')).substr(0, 100),
       {{"Title", "Song"}}},
      {"a stream information block shorter than 34 bytes ends the walk",
       head + Block(kStreamInfo, StreamInfoData(8000, 8000).substr(0, 20)) + Comments({"ALBUM=Lost"}),
       {{"Title", "Song"}, {"Album", ""}}},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TFlacMeta>(c);
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  std::map<std::string, std::string> expect;
};

TEST(FlacMetaTest, MalformedFilesKeepEarlierValues) {
  const std::string info = StreamInfo(44100, 441000);
  // Bytes after a comment block that would read as comments: a reader that
  // left its block would store "Junk".
  const std::string junk = Block(kPadding, LengthPrefixed("JUNK=1") + LengthPrefixed("JUNK=2"));
  // A vendor length of 0xFFFFFFFF uses up the block, so the count and the title after it are never
  // read. The cut at 37 bytes falls inside the second comment: 12 bytes of vendor and count, 14
  // for TITLE=Song, 4 of length, then the 7 bytes ALBUM=C, which leave the value C. The cut stream
  // information still holds its rate bits at offsets 10 to 12, yet no rate is stored from a
  // partial block.
  const MalformedCase cases[] = {
      {"no last block", Flac(info + Comments({"TITLE=Song"})), {{"Title", "Song"}, {"SampleRate", "44100"}}},
      {"a comment count of 0xFFFFFFFF",
       Flac(info +
            Block(kVorbisComment, ByteWriter().bytes(LengthPrefixed("v")).le32(0xFFFFFFFF).str() +
                                      LengthPrefixed("TITLE=Song")) +
            junk),
       {{"Title", "Song"}, {"Junk", ""}}},
      {"a comment length of 0xFFFFFFFF gets the rest of its block",
       Flac(info +
            Block(kVorbisComment, ByteWriter()
                                      .bytes(LengthPrefixed("v"))
                                      .le32(3)
                                      .bytes(LengthPrefixed("GENRE=Jazz"))
                                      .le32(0xFFFFFFFF)
                                      .bytes("ARTIST=Me")
                                      .str()) +
            junk),
       {{"Genre", "Jazz"}, {"Artist", "Me"}, {"Junk", ""}}},
      {"a vendor length of 0xFFFFFFFF",
       Flac(info +
            Block(kVorbisComment,
                  ByteWriter().le32(0xFFFFFFFF).le32(1).bytes(LengthPrefixed("TITLE=X")).str()) +
            junk),
       {{"Title", ""}, {"Junk", ""}, {"SampleRate", "44100"}}},
      {"a comment block cut by the end of the file",
       Flac(info +
            RawBlock(kVorbisComment, 0xFFFFFF, CommentData({"TITLE=Song", "ALBUM=Cut"}).substr(0, 37))),
       {{"Title", "Song"}, {"Album", "C"}}},
      {"a cut stream information",
       Flac(RawBlock(kStreamInfo, 34, StreamInfoData(44100, 1).substr(0, 16))),
       {{"SampleRate", ""}}},
      {"a cut block header", Flac(info + "\x04\x00"s), {{"SampleRate", "44100"}}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The catalog is shared between readers, so a key added by an earlier row or test would
    // otherwise still be there for the junk check below.
    ResetMetaKeyCatalogForTesting();
    TFlacMeta reader;
    // Each row ends in a stream read error, including the one whose only fault is the absent last
    // block. The limit of 65536 stays the same while some rows claim lengths near 4 GiB, so a
    // reader that allocated by the claimed length would exceed it.
    testing::ExpectMalformedRead(reader, {c.file, testing::ReadEnd::StreamReadError(), 65536u,
                                          "no copy beyond the bytes that remain", c.expect});
    // The value check for Junk looks only at this reader; this one also notices a name that was
    // entered in the shared catalog. The key is lower case there.
    EXPECT_EQ(MetaKeyCatalog().count("junk"), 0u);
  }
}

}  // namespace
}  // namespace brix
