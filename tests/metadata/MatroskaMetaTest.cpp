// The Matroska and WebM element walk: fixtures made by ffmpeg
// (tests/fixtures/make-fixtures.sh) through the registry, then files built
// element by element: what the walk enters, reads and passes over, the
// segment information with its date and duration, the simple tags, where the
// walk ends, and a table of malformed files that each end keeping the
// values read before the fault, allocating little.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <typeinfo>

#include "metadata/FieldText.h"
#include "metadata/Stream.h"
#include "metadata/readers/MatroskaMeta.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;
using M = TMatroskaMeta;

// --- Building EBML files ---------------------------------------------------

// An id as its bytes, marker bit included (the shortest form).
std::string Id(std::uint64_t id) {
  // Precondition: the id is not 0, since leading zero bytes are dropped and 0 would give an empty
  // string.
  std::string bytes;
  // Goes from the top byte down and starts writing at the first byte that is not 0, so 0x4286
  // becomes 42 86. Zero bytes after that point are kept, which is why 0x0100000000000001 keeps its
  // eight bytes.
  for (int shift = 56; shift >= 0; shift -= 8)
    if (const auto b = static_cast<char>(id >> shift); b != 0 || !bytes.empty()) bytes += b;
  return bytes;
}
// A size in length bytes with its marker (the shortest form when 0).
std::string Size(std::uint64_t value, int length = 0) {
  if (length == 0) {
    // A size with its value bits all set means "unknown", so a length of n bytes holds known sizes
    // only up to 2^(7n) - 2. 126 still fits in one byte, while 127 would read as unknown there and
    // takes two.
    length = 1;
    while (length < 8 && value >= (std::uint64_t{1} << (7 * length)) - 1) ++length;
  }
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // Fills from the last byte backwards, so the value ends up big-endian. A caller that gives its
  // own length must pick one that holds the value, or the high bits are lost or run into the
  // marker.
  for (int i = length - 1; i >= 0; --i, value >>= 8)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(value);
  // The marker is the highest bit set in the first byte, and its place tells the length: 0x80 for
  // one byte, 0x40 for two, 0x01 for eight. UnknownSize(1) thus gives FF, and Size(2, 8) gives 01,
  // six zero bytes and 02.
  bytes[0] = static_cast<char>(bytes[0] | (0x80 >> (length - 1)));
  return bytes;
}
// Unknown size: every value bit set.
std::string UnknownSize(int length) { return Size((std::uint64_t{1} << (7 * length)) - 1, length); }
// An element whose size field is given as is.
std::string Raw(std::uint64_t id, const std::string& size, const std::string& data) {
  // Nothing ties size to data here, so a case can claim more bytes than follow, or an unknown
  // size. El is the form whose size matches its data.
  return Id(id) + size + data;
}
std::string El(std::uint64_t id, const std::string& data) { return Raw(id, Size(data.size()), data); }
std::string UInt(std::uint64_t id, std::uint64_t value, int bytes = 0) {
  // Rounds the number of bits in use up to whole bytes: 1280 has 11 bits, hence 53 leading zeros,
  // and (71 - 53) / 8 is 2. For 0 the division gives 0, and max raises that to one byte.
  if (bytes == 0) bytes = std::max(1, (71 - std::countl_zero(value)) / 8);
  std::string data;
  // Writes the high byte first. A shift by 64 or more is undefined for a 64-bit value, so places
  // beyond the eighth byte are written as 0 without shifting.
  for (int i = bytes - 1; i >= 0; --i) data += static_cast<char>(i >= 8 ? 0 : value >> (8 * i));
  return El(id, data);
}
std::string Float64(std::uint64_t id, double value) {
  std::uint64_t bits;
  // Copies the bit pattern of the double; a cast to an integer would convert the number instead.
  // The bytes are then written big-endian, as EBML stores floats.
  std::memcpy(&bits, &value, sizeof bits);
  return El(id, ByteWriter().be64(bits).str());
}
std::string Float32(std::uint64_t id, float value) {
  std::uint32_t bits;
  // The same copy of the bit pattern, giving a 4-byte element, the other float width that the walk
  // accepts for a duration.
  std::memcpy(&bits, &value, sizeof bits);
  return El(id, ByteWriter().be32(bits).str());
}

// The "webm" written here is the DocType that the cases built with Mkv read back, whatever their
// segment holds.
const std::string kEbmlHeader =
    El(M::kEbmlHeaderId, UInt(0x4286, 1) + UInt(0x42F7, 1) + El(M::kDocTypeId, "webm") + UInt(0x4287, 2));
// A segment of unknown size (as live writers leave it) holding body.
std::string Segment(const std::string& body) { return Raw(M::kSegmentId, UnknownSize(8), body); }
std::string Info(const std::string& children) { return El(M::kInfoId, children); }
std::string VideoTrack(std::uint64_t width, std::uint64_t height, const std::string& more = "") {
  // Track type 1 reads back as "Video" and the language is fixed at "eng", so cases can expect
  // both without naming them. The text in more lands inside the video element, after the height.
  return El(M::kTrackEntryId,
            UInt(0xD7, 1) + UInt(M::kTrackTypeId, 1) + El(M::kLanguageId, "eng") +
                El(M::kVideoId, UInt(M::kPixelWidthId, width) + UInt(M::kPixelHeightId, height) + more));
}
std::string Tracks(const std::string& entries) { return El(M::kTracksId, entries); }
std::string SimpleTag(const std::string& children) { return El(M::kSimpleTagId, children); }
std::string NamedTag(std::string_view name, std::string_view value) {
  // The name stands before the string. Both are needed for a value to be stored: a tag that lacks
  // its name or has an empty string leaves nothing.
  return SimpleTag(El(M::kTagNameId, std::string(name)) + El(M::kTagStringId, std::string(value)));
}
std::string Tags(const std::string& simpleTags) {
  // An empty element stands ahead of the simple tags, so the walk has to get past a child of size
  // 0 before it meets the first tag.
  return El(M::kTagsId, El(M::kTagId, El(0x63C0, "") + simpleTags));
}
std::string Cluster(std::size_t payload = 16) {
  // Only the second child grows with payload. The default keeps files small, while the test that
  // counts bytes read asks for a megabyte.
  return El(M::kClusterId, UInt(0xE7, 0) + El(0xA3, std::string(payload, 'm')));
}
// A file: EBML header, then a segment holding body.
std::string Mkv(const std::string& body) { return kEbmlHeader + Segment(body); }

// --- Fixtures --------------------------------------------------------------

struct FixtureCase {
  const char* file;
  // The name the fixture is read under, which may differ from its own in stem and in the letter
  // case of its extension.
  const char* as;
  std::map<std::string, std::string> expect;
};

TEST(MatroskaMetaTest, Fixtures) {
  // The same WebM file is read under two names. Under "clip.MKV" the DocType must still be "webm",
  // because it comes from the bytes of the file and not from its extension. An expected "" stands
  // for a key that has no value.
  const FixtureCase cases[] = {
      {"a.webm",
       "clip.webm",
       {{"DocType", "webm"},
        {"Title", "Clip"},
        {"DateUTC", "2021-07-04 13:45:10"},
        {"Duration", "2"},
        {"MuxingApp", "Lavf59.27.100"},
        {"WritingApp", "Lavf59.27.100"},
        {"TrackType", "Video"},
        {"Language", "und"},
        {"ImageWidth", "1280"},
        {"ImageHeight", "720"},
        {"Encoder", "Lavf59.27.100"}}},
      {"a.webm", "clip.MKV", {{"DocType", "webm"}, {"ImageWidth", "1280"}}},
      {"a.mka",
       "tune.mka",
       {{"DocType", "matroska"},
        {"Title", "Tune"},
        {"Artist", "Brix"},
        {"Duration", "1"},
        {"TrackType", "Audio"},
        {"ImageWidth", ""},
        {"DateUTC", ""}}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.as);
    // The typeid is the reader class expected for that name, so the case covers the choice of
    // reader as well as the values.
    testing::ExpectFixtureRead({c.file, c.as, typeid(TMatroskaMeta), c.expect});
  }
}

// --- The walk over built files ---------------------------------------------

struct WalkCase {
  const char* name;
  std::string file;
  // Lists only the keys a case is about; the files often yield others, such as DocType, that the
  // map leaves out. An expected "" means that nothing was stored for the key.
  std::map<std::string, std::string> expect;
};

TEST(MatroskaMetaTest, Walk) {
  // Often placed after the element under test as a marker: an ImageWidth of 1280 shows that the
  // walk went on past that element, and "" shows that it ended there.
  const std::string video = Tracks(VideoTrack(1280, 720));
  // Where a case says that nothing is stored, a second value for the same key usually follows: the
  // first stored value wins, so reading 16 after a width of 0 proves the 0 was dropped. Several
  // cases put PixelWidth or TrackType straight into the segment, as the walk acts on those ids
  // without asking for their usual parent. The s suffix on literals keeps embedded zero bytes, at
  // which a plain literal would be cut.
  const WalkCase cases[] = {
      {"a WebM video track",
       Mkv(video + Cluster()),
       {{"DocType", "webm"},
        {"TrackType", "Video"},
        {"Language", "eng"},
        {"ImageWidth", "1280"},
        {"ImageHeight", "720"},
        {"DisplayWidth", ""},
        {"DisplayUnit", ""}}},
      {"display size and unit",
       Mkv(Tracks(VideoTrack(
           640, 480,
           UInt(M::kDisplayWidthId, 853) + UInt(M::kDisplayHeightId, 480) + UInt(M::kDisplayUnitId, 0)))),
       {{"DisplayWidth", "853"}, {"DisplayHeight", "480"}, {"DisplayUnit", "Pixels"}}},
      {"unnamed track type and display unit in decimal",
       Mkv(UInt(M::kTrackTypeId, 5) + UInt(M::kDisplayUnitId, 7)),
       {{"TrackType", "5"}, {"DisplayUnit", "7"}}},
      {"the first track's values win; a later track fills what the first lacks",
       Mkv(Tracks(El(M::kTrackEntryId, UInt(M::kTrackTypeId, 2) + El(0xE1, UInt(0x9F, 2))) +
                  VideoTrack(320, 240))),
       {{"TrackType", "Audio"}, {"Language", "eng"}, {"ImageWidth", "320"}}},
      {"a size of 0 stores nothing",
       Mkv(Tracks(VideoTrack(0, 0) + VideoTrack(16, 9))),
       {{"ImageWidth", "16"}, {"ImageHeight", "9"}}},
      {"an integer of 0 bytes is 0",
       Mkv(Raw(M::kPixelWidthId, Size(0), "") + UInt(M::kPixelWidthId, 7)),
       {{"ImageWidth", "7"}}},
      {"of an integer longer than 8 bytes the last 8 count",
       Mkv(El(M::kPixelWidthId, "\xFF\xFF"s + ByteWriter().be64(1920).str()) + UInt(M::kPixelHeightId, 1080)),
       {{"ImageWidth", "1920"}, {"ImageHeight", "1080"}}},
      {"a size is kept to its low 32 bits, signed",
       Mkv(UInt(M::kPixelWidthId, 0x1FFFFFFFFull) + UInt(M::kPixelHeightId, 0x100000002ull)),
       {{"ImageWidth", "-1"}, {"ImageHeight", "2"}}},
      {"segment information",
       Mkv(Info(UInt(M::kTimecodeScaleId, 1000000) + El(M::kTitleId, "Holiday") +
                El(M::kMuxingAppId, "mux 1") + El(M::kWritingAppId, "writer 2") +
                UInt(M::kDateUtcId, 678120310000000000ull) + Float64(M::kDurationId, 5432.0)) +
           video),
       {{"Title", "Holiday"},
        {"MuxingApp", "mux 1"},
        {"WritingApp", "writer 2"},
        {"DateUTC", "2022-06-28 14:45:10"},
        {"Duration", "5"},
        {"ImageWidth", "1280"}}},
      {"a DateUTC of 0 is the start of 2001",
       Mkv(Info(UInt(M::kDateUtcId, 0, 8))),
       {{"DateUTC", "2001-01-01 00:00:00"}}},
      {"999,999,500 ns carry into the next second",
       Mkv(Info(UInt(M::kDateUtcId, 999999500))),
       {{"DateUTC", "2001-01-01 00:00:01"}}},
      {"a text with trailing zero bytes and blanks loses them",
       Mkv(Info(El(M::kTitleId, "Trip \0\0"s))),
       {{"Title", "Trip"}}},
      {"children of Info it does not know are passed over",
       Mkv(Info(El(0x73A4, std::string(16, 'u')) + El(0xEC, std::string(300, '\0')) + El(M::kTitleId, "T")) +
           video),
       {{"Title", "T"}, {"ImageWidth", "1280"}}},
      {"a simple tag TITLE with the string Foo", Mkv(Tags(NamedTag("TITLE", "Foo"))), {{"Title", "Foo"}}},
      {"tag names are lower-cased after their first letter",
       Mkv(Tags(NamedTag("DATE_RECORDED", "2020") + NamedTag("artist", "Ann") + NamedTag("1ST", "x"))),
       {{"Date_recorded", "2020"}, {"Artist", "Ann"}, {"1st", "x"}}},
      {"a simple tag without a name stores nothing; a nested simple tag is passed over",
       Mkv(Tags(SimpleTag(El(M::kTagStringId, "orphan")) +
                SimpleTag(El(M::kTagNameId, "OUTER") + El(M::kTagStringId, "o") + NamedTag("INNER", "i")))),
       {{"Outer", "o"}, {"Inner", ""}}},
      {"a simple tag with an empty string stores nothing",
       Mkv(Tags(NamedTag("EMPTY", "") + NamedTag("EMPTY", "later"))),
       {{"Empty", "later"}}},
      {"Info's duration beats a DURATION tag after it",
       Mkv(Info(Float64(M::kDurationId, 2000.0)) + Tags(NamedTag("DURATION", "00:00:02.000000000"))),
       {{"Duration", "2"}}},
      {"tags after the first cluster are not read",
       Mkv(video + Cluster() + Tags(NamedTag("TITLE", "Late")) + Info(El(M::kTitleId, "Late"))),
       {{"ImageWidth", "1280"}, {"Title", ""}}},
      {"elements the walk does not act on are passed over by their size",
       Mkv(El(0x114D9B74, std::string(40, 's')) + El(0xEC, std::string(200, '\0')) +
           El(0x1C53BB6B, UInt(M::kPixelWidthId, 1)) + video),
       {{"ImageWidth", "1280"}}},
      {"a master of unknown size is entered all the same",
       kEbmlHeader + Raw(M::kSegmentId, UnknownSize(1), Raw(M::kTracksId, UnknownSize(4), VideoTrack(8, 6))),
       {{"ImageWidth", "8"}, {"ImageHeight", "6"}}},
      {"an 8-byte id is passed over",
       Mkv(Raw(0x0100000000000001ull, Size(2), "zz") + video),
       {{"ImageWidth", "1280"}}},
      {"sizes in 8 bytes", Mkv(Raw(M::kPixelWidthId, Size(2, 8), "\x01\x00"s)), {{"ImageWidth", "256"}}},
      {"no signature is needed", Info(El(M::kTitleId, "Bare")), {{"Title", "Bare"}, {"DocType", ""}}},
      {"an id whose first byte is 0 ends the walk",
       Mkv(El(M::kTitleId, "x") + "\x00"s + video),
       {{"DocType", "webm"}, {"ImageWidth", ""}}},
      {"a size whose first byte is 0 ends the walk",
       Mkv(Id(M::kTracksId) + "\x00"s + VideoTrack(1, 1)),
       {{"DocType", "webm"}, {"ImageWidth", ""}}},
      {"a first byte of 0 inside Info ends the walk; what Info read is kept",
       Mkv(Raw(M::kInfoId, Size(100), Float64(M::kDurationId, 7000.0) + El(M::kTitleId, "In") + "\x00"s) +
           video),
       {{"Duration", "7"}, {"Title", "In"}, {"ImageWidth", ""}}},
      {"a first byte of 0 inside a simple tag ends the walk; the tag is kept",
       Mkv(Tags(Raw(M::kSimpleTagId, Size(50), El(M::kTagNameId, "A") + El(M::kTagStringId, "b") + "\x00"s)) +
           video),
       {{"A", "b"}, {"ImageWidth", ""}}},
      {"a text running past the end gets the bytes that remain",
       Mkv(Raw(M::kLanguageId, Size(1000), "ger")),
       {{"Language", "ger"}}},
      {"a title running past the end",
       Mkv(Raw(M::kInfoId, Size(1000),
               El(M::kMuxingAppId, "m") + Raw(M::kTitleId, Size((std::uint64_t{1} << 56) - 2), "cut"))),
       {{"Title", "cut"}, {"MuxingApp", "m"}}},
      {"an empty file", "", {{"DocType", ""}}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Readers share one key catalogue, so whatever the previous case recorded is cleared before
    // the next one starts.
    ResetMetaKeyCatalogForTesting();
    // A new reader for each case, because the first value of a key wins and a reused reader would
    // go on answering with old values.
    TMatroskaMeta reader;
    testing::ExpectBuiltRead(reader, {c.file, c.expect, std::vector<std::int32_t>{}});
  }
}

struct DurationCase {
  const char* name;
  // The children of Info, in file order; the order matters to the cases where the scale follows
  // the duration or the duration occurs twice.
  std::string info;
  const char* seconds;  // "" when nothing is stored
};

TEST(MatroskaMetaTest, Duration) {
  const auto scale = [](std::uint64_t v) { return UInt(M::kTimecodeScaleId, v); };
  const auto dur64 = [](double v) { return Float64(M::kDurationId, v); };
  const double inf = std::numeric_limits<double>::infinity();
  // Seconds are duration times scale in nanoseconds: 54320 x 100,000 ns is 5.432 s, stored as 5.
  // With the scale placed last, the answer is still 5 and not the 54 of the default scale, so the
  // value can only be settled once the children of Info are read. That is also why the last
  // duration counts here, while elsewhere the first value wins. Results that are not finite, are
  // not above 0 after rounding or exceed 2147483647 are not stored.
  const DurationCase cases[] = {
      {"default scale of 1 ms", dur64(5432.0), "5"},
      {"scale 1,000,000", scale(1000000) + dur64(5432.0), "5"},
      {"scale 100,000", scale(100000) + dur64(54320.0), "5"},
      {"the scale may follow the duration", dur64(54320.0) + scale(100000), "5"},
      {"a 4-byte float", Float32(M::kDurationId, 90500.0f), "90"},
      {"halves to even: 2.5 s", dur64(2500.0), "2"},
      {"halves to even: 3.5 s", dur64(3500.0), "4"},
      {"under half a second rounds to 0, which is not stored", dur64(400.0), ""},
      {"0", dur64(0.0), ""},
      {"negative", dur64(-5000.0), ""},
      {"NaN", dur64(std::nan("")), ""},
      {"infinite", dur64(inf), ""},
      {"1e300", dur64(1e300), ""},
      {"largest that fits 32 bits", scale(1000000000) + dur64(2147483647.0), "2147483647"},
      {"one more does not fit", scale(1000000000) + dur64(2147483648.0), ""},
      {"a scale of 0", scale(0) + dur64(5000.0), ""},
      {"a scale of 2^64 - 1", scale(~std::uint64_t{0}) + dur64(1.0), ""},
      {"the last duration counts", dur64(1000.0) + dur64(9000.0), "9"},
  };
  for (const DurationCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMatroskaMeta reader;
    // A value after Info shows that the walk goes on whatever the duration.
    TMemoryStream stream(Mkv(Info(c.info) + Tracks(VideoTrack(2, 2))));
    // NaN, infinity and huge products must be turned down without raising. A raise ends the whole
    // test here, so the cases after it do not run.
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.GetValue("Duration"), c.seconds);
    EXPECT_EQ(reader.GetValue("ImageWidth"), "2");
  }
}

TEST(MatroskaMetaTest, DateText) {
  // Rounding has two steps: nanoseconds go to the nearest millisecond, halves to even, and the
  // milliseconds are then cut to whole seconds. So 999,499,999 ns becomes 999 ms and stays in
  // second 0, while 999,500,000 ns becomes 1000 ms and moves on to second 1. The carry must also
  // pass through minutes, days and a leap day. The last row shows that the count is taken as
  // unsigned; as a signed number it would be -1.
  const struct {
    std::uint64_t nanoseconds;
    const char* text;
  } cases[] = {
      {0, "2001-01-01 00:00:00"},
      {999499999, "2001-01-01 00:00:00"},
      {999500000, "2001-01-01 00:00:01"},  // 999.5 ms rounds to 1000
      {999999500, "2001-01-01 00:00:01"},
      {86399999999999ull, "2001-01-02 00:00:00"},
      {99705600000000000ull, "2004-02-29 00:00:00"},
      {99791999998500000ull, "2004-02-29 23:59:59"},  // 998.5 ms rounds to 998
      {99791999999500000ull, "2004-03-01 00:00:00"},
      {678120310000000000ull, "2022-06-28 14:45:10"},
      {~std::uint64_t{0}, "2585-07-21 23:34:33"},
  };
  for (const auto& c : cases) EXPECT_EQ(MatroskaDateText(c.nanoseconds), c.text) << c.nanoseconds;
}

TEST(MatroskaMetaTest, Names) {
  // Numbers without a name come back in decimal. 0, 4 and 34 lie just outside the named ranges,
  // and 2^64 - 1 shows that the number is not taken as signed.
  const std::map<std::uint64_t, std::string> trackTypes = {
      {1, "Video"},     {2, "Audio"},    {3, "Complex"},  {16, "Logo"},
      {17, "Subtitle"}, {18, "Buttons"}, {32, "Control"}, {33, "Metadata"},
      {0, "0"},         {4, "4"},        {34, "34"},      {~std::uint64_t{0}, "18446744073709551615"}};
  for (const auto& [value, text] : trackTypes) EXPECT_EQ(MatroskaTrackTypeName(value), text) << value;
  // 5 is the first number past the named units and so comes back as a digit, whereas 4 is itself
  // named "Unknown".
  const std::map<std::uint64_t, std::string> units = {{0, "Pixels"},  {1, "Centimeters"},
                                                      {2, "Inches"},  {3, "Display aspect ratio"},
                                                      {4, "Unknown"}, {5, "5"}};
  for (const auto& [value, text] : units) EXPECT_EQ(MatroskaDisplayUnitName(value), text) << value;
  // Only the first byte is raised and the rest lowered, and only ASCII letters change: "_X"
  // becomes "_x", since the underscore uses up the first place, and the two bytes of an accented
  // letter stay as they are while the T between them is lowered.
  const std::map<std::string, std::string> tagNames = {
      {"ARTIST", "Artist"}, {"DATE_RECORDED", "Date_recorded"},         {"eNCODER", "Encoder"},
      {"_X", "_x"},         {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"}, {"", ""}};
  for (const auto& [name, key] : tagNames) EXPECT_EQ(TMatroskaMeta::FormatTagName(name), key) << name;
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  // "" when the read ends quietly, else the message; the class is
  // EStreamReadError for the read error, Exception otherwise.
  std::string error;
  // Checked after the read has ended, with or without an error: what was stored before the fault
  // must still be there, and a "" shows that nothing after it was stored.
  std::map<std::string, std::string> expect;
};

TEST(MatroskaMetaTest, MalformedFilesKeepEarlierValues) {
  // The largest known size in eight bytes; one more would set each value bit and mean "unknown".
  // It is the 72057594037927934 of the error message below.
  const std::string huge = Size((std::uint64_t{1} << 56) - 2, 8);
  // The segment has an unknown size, so whatever a case appends to this string still counts as
  // part of the segment. The track comes first, so its values are stored before the fault is met.
  const std::string before = kEbmlHeader + Raw(M::kSegmentId, UnknownSize(8), Tracks(VideoTrack(640, 480)));
  const std::map<std::string, std::string> kept = {{"DocType", "webm"}, {"ImageWidth", "640"}};
  const std::string readError = kStreamReadErrorText;
  // The float is the last thing in this string, so dropping 3 bytes leaves 5 of its 8 while the
  // size fields still promise them.
  const std::string cutDuration = before + Info(Float64(M::kDurationId, 5000.0));
  // Numbers, ids and sizes that cannot be read in full raise the read error. A duration whose size
  // is neither 4 nor 8 raises its own message, even at 2^56 - 2 bytes, so its size is checked
  // before its data is read. Texts take what remains and passed-over elements lead to the end of
  // the stream, so both end quietly. The huge tag name swallows the rest of the file, which leaves
  // no string and so no value.
  const MalformedCase cases[] = {
      {"a Duration of 2 bytes",
       before + Info(El(M::kTitleId, "T") + El(M::kDurationId, "\x40\x00"s) + El(M::kMuxingAppId, "after")),
       "Invalid ElementSize: 2",
       {{"DocType", "webm"}, {"ImageWidth", "640"}, {"Title", "T"}, {"MuxingApp", ""}, {"Duration", ""}}},
      {"a Duration of 2^56 - 2 bytes", before + Info(Raw(M::kDurationId, huge, "\x40\x00"s)),
       "Invalid ElementSize: 72057594037927934", kept},
      {"a Duration of 0 bytes", before + Info(El(M::kDurationId, "")), "Invalid ElementSize: 0", kept},
      {"a Duration cut short", cutDuration.substr(0, cutDuration.size() - 3), readError, kept},
      {"an integer running past the end", before + Raw(M::kPixelHeightId, Size(4), "\x01"), readError, kept},
      {"an integer of 2^56 - 2 bytes", before + Raw(M::kTrackTypeId, huge, std::string(64, '\x01')),
       readError, kept},
      {"a DateUTC cut short", before + Info(Raw(M::kDateUtcId, Size(8), "\x01\x02")), readError, kept},
      {"an id cut short", before + "\x1A\x45"s, readError, kept},
      {"a size cut short", before + Id(M::kInfoId) + "\x10\x00"s, readError, kept},
      {"a passed-over element of 2^56 - 2 bytes", before + Raw(0xEC, huge, std::string(64, 'v')), "", kept},
      {"a text of 2^56 - 2 bytes", before + Raw(M::kDocTypeId, huge, std::string(64, 'd')), "", kept},
      {"a simple tag name of 2^56 - 2 bytes",
       before + Tags(Raw(M::kSimpleTagId, huge, Raw(M::kTagNameId, huge, "NAME"))),
       "",
       {{"ImageWidth", "640"}, {"Name", ""}}},
      {"Info of 2^56 - 2 bytes reads to the end",
       before + Raw(M::kInfoId, huge, Float64(M::kDurationId, 3000.0)),
       "",
       {{"ImageWidth", "640"}, {"Duration", "3"}}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TMatroskaMeta reader;
    const testing::ReadEnd end = c.error.empty()        ? testing::ReadEnd::Completes()
                                 : c.error == readError ? testing::ReadEnd::StreamReadError()
                                                        : testing::ReadEnd::Raises(c.error);
    // 65536 bytes is well above what these small files need and far below the sizes they claim, so
    // a buffer made from a size field would break the limit.
    testing::ExpectMalformedRead(reader,
                                 {c.file, end, 65536u, "no copy beyond the bytes that remain", c.expect});
  }
}

// A text element whose size reaches to the end of a large file (a file cut
// short and filled up, or a size made up): at most kMaxTextBytes of it are
// kept and the rest is passed over, so nothing near the file's size is
// allocated.
TEST(MatroskaMetaTest, TextElementsKeepTheirFirstMegabyte) {
  // Stands before the title in both files, so its value shows that capping the title does not
  // disturb what was read earlier.
  const std::string muxer = El(M::kMuxingAppId, "brix");
  const std::string title = std::string(kMaxTextBytes + 100, 'T');
  struct Case {
    const char* name;
    std::string file;
    // The number of zero bytes the stream supplies after file, so that a gigabyte can be walked
    // without being held in memory.
    std::int64_t zeros;
    std::string expect;  // the title
  };
  // In the first file the title claims 2^30 bytes: "Big" and then zeros. The kept part is "Big"
  // with a long tail of zeros, and trimming trailing zeros leaves the three letters. In the second
  // file the title has 100 bytes more than the cap, with no zeros to trim, so the cut shows at
  // exactly kMaxTextBytes.
  const Case cases[] = {
      {"a title of 1 GB, mostly zeros",
       Mkv(Raw(M::kInfoId, Size(std::uint64_t{1} << 31, 8),
               muxer + Raw(M::kTitleId, Size(std::uint64_t{1} << 30, 8), "Big"))),
       std::int64_t{1} << 30, "Big"},
      {"a title longer than the cap",
       Mkv(Info(muxer + El(M::kTitleId, title) + El(M::kWritingAppId, "After"))), 0,
       std::string(kMaxTextBytes, 'T')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TReadCountStream stream(c.file, c.zeros);
    TMatroskaMeta reader;
    // Made after the stream and the reader, so the memory that holds the file itself is not
    // counted.
    testing::AllocationProbe probe;
    reader.LoadFromStream(stream);
    // Leaves room for the capped text and for a buffer that grows, yet stays far below the
    // gigabyte that the first title claims.
    EXPECT_LT(probe.Largest(), 3 * kMaxTextBytes);
    // For the first file this allows little more than the cap: the rest of the title has to be
    // passed over by moving the position, not by reading it.
    EXPECT_LT(stream.BytesRead(), static_cast<std::int64_t>(c.file.size() + kMaxTextBytes) + 1024);
    EXPECT_EQ(reader.GetValue("Title"), c.expect);
    EXPECT_EQ(reader.GetValue("MuxingApp"), "brix");
  }
}

// Counts the bytes read, to show that the walk passes over what it skips
// and stops at the first cluster.
using testing::TReadCountStream;

TEST(MatroskaMetaTest, MediaDataIsNeverRead) {
  // Codec data and attachments passed over, then clusters of a megabyte.
  const std::string file =
      Mkv(Tracks(VideoTrack(1280, 720, El(0x63A2, std::string(100000, 'c')))) +
          El(0x1941A469, std::string(200000, 'a')) + Cluster(1 << 20) + Cluster(1 << 20));
  TReadCountStream stream(file);
  TMatroskaMeta reader;
  reader.LoadFromStream(stream);
  EXPECT_EQ(reader.GetValue("ImageHeight"), "720");
  // A second cluster follows the first, so reaching the end shows that the walk jumped there and
  // did not step through the clusters one by one.
  EXPECT_EQ(stream.Position(), stream.Size()) << "the first cluster ends the walk at the end of the stream";
  // Ids, sizes and the few small values fit within this bound. The payloads start at 100,000
  // bytes, so reading even one of them in full would exceed it.
  EXPECT_LT(stream.BytesRead(), 256);
}

}  // namespace
}  // namespace brix
