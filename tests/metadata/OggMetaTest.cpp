// The Ogg page walk: ffmpeg's Vorbis and Opus files (tests/fixtures/
// make-fixtures.sh) through the registry, the comment name format, then
// streams built page by page: how pages join into packets, which packets
// give comments, the comment rules, resynchronisation after garbage, and a
// table of malformed streams that each end keeping the values read before
// the fault. Payloads of other packets are passed over unread.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Stream.h"
#include "metadata/readers/OggMeta.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ExpectThrow.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

// --- Building Ogg streams --------------------------------------------------

constexpr std::uint8_t kContinued = TOggPage::kContinuedPacket;
constexpr std::uint8_t kFirst = TOggPage::kFirstPage;
constexpr std::size_t kMaxPagePayload = 255 * 255;

// A page with the lacing values given as they are.
std::string RawPage(std::uint8_t headerType, const std::vector<std::uint8_t>& lacing,
                    std::string_view payload, std::uint32_t serial = 1) {
  ByteWriter w;
  w.fourcc("OggS").u8(0).u8(headerType).le64(0).le32(serial).le32(0).le32(0xDEADBEEF);
  w.u8(static_cast<std::uint8_t>(lacing.size()));
  for (const std::uint8_t l : lacing) w.u8(l);
  return w.bytes(payload).str();
}
// A page whose lacing values add up to its payload's size.
std::string Page(std::uint8_t headerType, std::string_view payload, std::uint32_t serial = 1) {
  std::vector<std::uint8_t> lacing(payload.size() / 255, 255);
  if (payload.size() % 255 != 0) lacing.push_back(static_cast<std::uint8_t>(payload.size() % 255));
  return RawPage(headerType, lacing, payload, serial);
}
// A packet over as many pages as it needs, every page after the first one
// continuing it.
std::string Pages(std::string_view packet, std::uint8_t firstType = 0) {
  std::string out;
  std::uint8_t type = firstType;
  do {
    const std::size_t n = std::min(packet.size(), kMaxPagePayload);
    out += Page(type, packet.substr(0, n));
    packet.remove_prefix(n);
    type = kContinued;
  } while (!packet.empty());
  return out;
}

std::string LengthPrefixed(std::string_view text) {
  return ByteWriter().le32(static_cast<std::uint32_t>(text.size())).bytes(text).str();
}
std::string CommentList(const std::vector<std::string>& comments, std::string_view vendor = "brix") {
  ByteWriter w;
  w.bytes(LengthPrefixed(vendor)).le32(static_cast<std::uint32_t>(comments.size()));
  for (const std::string& c : comments) w.bytes(LengthPrefixed(c));
  return w.str();
}

const std::string kVorbisId = "\x01vorbis"s + std::string(23, '\x01');
const std::string kVorbisSetup = "\x05vorbis" + std::string(40, 's');
std::string VorbisComments(const std::vector<std::string>& comments) {
  return "\x03vorbis" + CommentList(comments) + "\x01";
}
const std::string kOpusHead = "OpusHead\x01\x01\x38\x01\x80\xBB\0\0\0\0\0"s;
std::string OpusTags(const std::vector<std::string>& comments) { return "OpusTags" + CommentList(comments); }
const std::string kAudio = std::string(3000, '\x55');

// A Vorbis stream as encoders lay it out: the identification header on a
// page of its own, the comment and setup headers together on the next, then
// audio.
std::string Vorbis(const std::vector<std::string>& comments) {
  return Page(kFirst, kVorbisId) + Page(0, VorbisComments(comments) + kVorbisSetup) + Page(0, kAudio) +
         Page(kContinued | TOggPage::kLastPage, kAudio);
}
std::string Opus(const std::vector<std::string>& comments) {
  return Page(kFirst, kOpusHead) + Page(0, OpusTags(comments)) + Page(0, kAudio) + Page(0, kAudio);
}

// --- Fixtures --------------------------------------------------------------

TEST(OggMetaTest, FfmpegFilesThroughTheRegistry) {
  const struct {
    const char* file;
    const char* registeredAs;
    std::map<std::string, std::string> expect;
  } cases[] = {
      {"a.ogg", "x.ogg", {{"Title", "a=b"}, {"Encoder", "Lavc libvorbis"}}},
      {"a.opus", "x.Opus", {{"Title", "Tune"}, {"Encoder", "Lavc libopus"}}},
      {"a.ogg", "x.ogv", {{"Title", "a=b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.registeredAs);
    const auto reader = testing::ExpectFixtureRead({c.file, c.registeredAs, typeid(TOggMeta), c.expect});
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Values.Count(), 2u);
  }
}

// --- Names -----------------------------------------------------------------

TEST(OggMetaTest, CommentNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"ARTIST", "Artist"},
      {"ALBUMARTIST", "Albumartist"},
      {"REPLAYGAIN_TRACK_GAIN", "Replaygain_track_gain"},
      {"METADATA_BLOCK_PICTURE", "Metadata_block_picture"},
      {"tItLe", "Title"},
      {"_X", "_x"},
      {"\xC3\x84RGER", "\xC3\x84rger"},  // bytes above 127 stay as they are
      {"", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(TOggMeta::FormatCommentName(name), expected) << name;
}

// --- The walk --------------------------------------------------------------

struct WalkCase {
  const char* name;
  std::string file;
  std::map<std::string, std::string> expect;
  std::size_t count;  // values stored in all
  bool raises = false;
};

TEST(OggMetaTest, PagesPacketsAndComments) {
  const std::string comment = VorbisComments({"TITLE=Song", "ARTIST=Me"});
  // Cut after the title and two bytes of the next length, then after 7 more.
  const std::string cut1 = comment.substr(0, 35), cut2 = comment.substr(35, 7), cut3 = comment.substr(42);
  // A comment header of the size given, its title first.
  auto sized = [](std::size_t size) {
    std::string packet = VorbisComments({"TITLE=Big", "PADDING=" + std::string(size, 'p')});
    packet.resize(size, '\0');
    return packet;
  };
  const WalkCase cases[] = {
      {"Vorbis: the value runs to the end, later = included",
       Vorbis({"TITLE=a=b", "REPLAYGAIN_TRACK_GAIN=-6.5 dB"}),
       {{"Title", "a=b"}, {"Replaygain_track_gain", "-6.5 dB"}},
       2},
      {"Opus: the tags packet, not the head", Opus({"TITLE=Tune"}), {{"Title", "Tune"}}, 1},
      {"Opus head alone", Page(kFirst, kOpusHead) + Page(0, kAudio), {}, 0},
      {"a comment without =, an empty name or value",
       Vorbis({"NOEQUALS", "=x", "TITLE=", "GENRE=Jazz"}),
       {{"Noequals", ""}, {"Genre", "Jazz"}},
       1},
      {"cover art is skipped in any case; the picture block is kept",
       Vorbis({"COVERART=AAAA", "COVERARTMIME=image/jpeg", "coverArtDescription=x", "COVERAR=kept",
               "METADATA_BLOCK_PICTURE=BBBB"}),
       {{"Coverart", ""}, {"Coverartmime", ""}, {"Coverar", "kept"}, {"Metadata_block_picture", "BBBB"}},
       2},
      {"the first value of a name wins", Vorbis({"TITLE=One", "title=Two"}), {{"Title", "One"}}, 1},
      {"a comment header over three pages",
       Page(kFirst, kVorbisId) + Page(0, cut1) + Page(kContinued, cut2) + Page(kContinued, cut3) +
           Page(0, kAudio),
       {{"Title", "Song"}, {"Artist", "Me"}},
       2},
      {"pages join whatever their serial number",
       Page(0, cut1, 7) + Page(kContinued, cut2, 8) + Page(kContinued, cut3, 9),
       {{"Title", "Song"}, {"Artist", "Me"}},
       2},
      {"a page with no segments that continues the packet",
       Page(0, cut1) + RawPage(kContinued, {}, "") + Page(kContinued, cut2 + cut3),
       {{"Title", "Song"}, {"Artist", "Me"}},
       2},
      {"a comment header at the end of the file",
       Page(kFirst, kVorbisId) + Page(0, comment),
       {{"Title", "Song"}},
       2},
      {"chained streams: both comment headers are read",
       Vorbis({"TITLE=One"}) + Opus({"TITLE=Two", "ALBUM=B"}),
       {{"Title", "One"}, {"Album", "B"}},
       2},
      {"a comment header of exactly 1 MiB is read",
       Pages(sized(TOggMeta::kMaxPacketSize)) + Page(0, kAudio),
       {{"Title", "Big"}},
       2},
      {"a comment header of 1 MiB + 1 gives no comments at all",
       Pages(sized(TOggMeta::kMaxPacketSize + 1)) + Page(0, kAudio),
       {{"Title", ""}},
       0},
      {"the next packet after a dropped one is read",
       Pages(sized(TOggMeta::kMaxPacketSize + 1)) + Opus({"ALBUM=After"}),
       {{"Title", ""}, {"Album", "After"}},
       1},
      {"Theora headers give nothing",
       Page(kFirst, "\x80theora" + std::string(34, 't')) +
           Page(0, "\x81theora" + CommentList({"TITLE=Video"})),
       {},
       0},
      {"a packet must start with the whole signature",
       Page(0, "\x03vorbi") + Page(0, "\x03vorbiX" + CommentList({"TITLE=X"})) +
           Page(0, "OpusTagZ" + CommentList({"TITLE=Y"})),
       {},
       0},
      {"4 bytes of garbage between whole pages",
       Page(kFirst, kVorbisId) + "JUNK" + Page(0, comment) + "JUNKJUNK" + Page(0, kAudio),
       {{"Title", "Song"}, {"Artist", "Me"}},
       2},
      {"garbage is passed in steps of 4 bytes: after 5, the comment header is missed",
       "JUNK!" + Vorbis({"TITLE=Lost"}),
       {},
       0},
      {"garbage ends the current packet: its first page is read alone and runs out",
       Page(0, cut1) + "JUNK" + Page(kContinued, cut2 + cut3),
       {{"Title", "Song"}},
       1,
       true},
      {"a lacing sum past the end: the page is empty and the next bytes are read as pages",
       Page(kFirst, kVorbisId) + RawPage(0, {255, 255}, Page(0, comment)),
       {{"Title", "Song"}, {"Artist", "Me"}},
       2},
      {"lacing values cut by the end: the packet before is read",
       Page(0, comment) + RawPage(kContinued, {}, "").substr(0, 26) + "\x05\x01\x02",
       {{"Title", "Song"}},
       2},
      {"a page cut before its segment count ends the reader",
       Page(0, VorbisComments({"TITLE=Song"})) + Page(0, kAudio) + Page(0, comment).substr(0, 20),
       {{"Title", "Song"}},
       1,
       true},
      {"an empty file", "", {}, 0},
      {"not Ogg", std::string(4099, 'x'), {}, 0},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOggMeta reader;
    TMemoryStream stream(c.file);
    if (c.raises) {
      EXPECT_THROW_MSG(reader.LoadFromStream(stream), EStreamReadError, kStreamReadErrorText);
    } else {
      ASSERT_NO_THROW(reader.LoadFromStream(stream));
    }
    testing::ExpectValues(reader, c.expect);
    EXPECT_EQ(reader.Values.Count(), c.count);
  }
}

// --- Malformed comment headers ----------------------------------------------

TEST(OggMetaTest, MalformedCommentHeadersKeepEarlierValues) {
  const std::string first = Opus({"ALBUM=Kept"});
  const struct {
    const char* name;
    std::string packet;
    std::map<std::string, std::string> expect;
  } cases[] = {
      {"a comment count of 0xFFFFFFFF",
       "\x03vorbis" +
           ByteWriter().bytes(LengthPrefixed("v")).le32(0xFFFFFFFF).bytes(LengthPrefixed("TITLE=Song")).str(),
       {{"Title", "Song"}}},
      {"a comment length of 0xFFFFFFFF gets the rest of its packet",
       "OpusTags" + ByteWriter().bytes(LengthPrefixed("v")).le32(2).le32(0xFFFFFFFF).bytes("TITLE=a=b").str(),
       {{"Title", "a=b"}}},
      {"a vendor length of 0xFFFFFFFF",
       "OpusTags" + ByteWriter().le32(0xFFFFFFFF).le32(1).bytes(LengthPrefixed("TITLE=X")).str(),
       {{"Title", ""}}},
      {"a count cut short", "OpusTags" + LengthPrefixed("v") + "\x01\x00"s, {{"Title", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TOggMeta reader;
    // The bad packet, then a page that would give another value.
    const std::string file = first + Page(0, c.packet) + Page(0, OpusTags({"GENRE=Later"}));
    testing::ExpectMalformedRead(reader, {file, testing::ReadEnd::StreamReadError(), 65536u,
                                          "no copy beyond the bytes that remain", c.expect});
    EXPECT_EQ(reader.GetValue("Album"), "Kept");
    EXPECT_EQ(reader.GetValue("Genre"), "");
  }
}

TEST(OggMetaTest, AnOversizedPacketIsHeldOnlyUpToTheLimit) {
  // 64 MiB in one packet: dropped once past 1 MiB; the rest is passed over.
  std::string packet = VorbisComments({"TITLE=Big"});
  packet.resize(64 * testing::kOneMiB, 'p');
  TMemoryStream stream(Pages(packet) + Opus({"ALBUM=After"}));
  TOggMeta reader;
  testing::AllocationProbe probe;
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_LT(probe.Largest(), 4 * testing::kOneMiB);
  EXPECT_EQ(reader.GetValue("Title"), "");
  EXPECT_EQ(reader.GetValue("Album"), "After");
}

// Pages followed by zeros (a recording preallocated, a download broken off),
// or nothing but zeros: the search for the next page gives up after
// kMaxBytesWithoutPage bytes without one. Garbage shorter than that is
// passed over as before.
TEST(OggMetaTest, ZerosEndTheSearchForPages) {
  const std::string vorbis = Page(kFirst, kVorbisId) + Page(0, VorbisComments({"TITLE=Song"}) + kVorbisSetup);
  const std::string opus = Page(kFirst, kOpusHead) + Page(0, OpusTags({"ARTIST=Band"}));
  const std::int64_t search = TOggMeta::kMaxBytesWithoutPage + 64;
  const std::string almost(static_cast<std::size_t>(TOggMeta::kMaxBytesWithoutPage), '\0');
  const testing::ZeroTailCase cases[] = {
      {"Vorbis headers and audio, then zeros",
       vorbis + Page(0, std::string(4000, 'a')),
       {{"Title", "Song"}},
       search},
      {"Opus headers, then zeros", opus, {{"Artist", "Band"}}, search},
      {"cut inside an audio page",
       vorbis + Page(0, std::string(4000, 'a')).substr(0, 500),
       {{"Title", "Song"}},
       search},
      {"cut inside the comment header, which is lost",
       Page(kFirst, kVorbisId) + Page(0, VorbisComments({"TITLE=Song"}) + kVorbisSetup).substr(0, 50),
       {{"Title", ""}},
       search},
      {"nothing but zeros", "", {}, search},
      {"zeros just short of the limit, then the headers", almost + vorbis, {{"Title", "Song"}}, search},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TOggMeta>(c);
}

// Counts the bytes read, to show that audio pages are passed over unread.
using testing::TReadCountStream;

TEST(OggMetaTest, AudioPagesAreReadNoFurtherThanTheirFirstBytes) {
  // 200 audio pages of 4,000 bytes, every second one continuing a packet,
  // after the headers of a Vorbis stream.
  std::string file = Page(kFirst, kVorbisId) + Page(0, VorbisComments({"TITLE=Song"}) + kVorbisSetup);
  const std::int64_t headers = static_cast<std::int64_t>(file.size());
  for (int i = 0; i < 200; ++i) file += Page(i % 2 == 0 ? 0 : kContinued, std::string(4000, 'a'));
  TReadCountStream stream(file);
  TOggMeta reader;
  reader.LoadFromStream(stream);
  EXPECT_EQ(reader.GetValue("Title"), "Song");
  // A page header is 27 bytes and 16 lacing values here; a packet's first 8
  // bytes are looked at.
  EXPECT_LE(stream.BytesRead(), headers + 200 * (27 + 16) + 100 * 8);
}

}  // namespace
}  // namespace brix
