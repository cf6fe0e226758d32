// The ASF header object walk: fixtures made by ffmpeg (tests/fixtures/
// make-fixtures.sh) through the registry, then files built byte by byte: the
// file properties with their rounding and dates, the descriptor types, the
// stream properties, how objects are passed over, and a table of malformed
// files that each end keeping the values read before the fault, allocating
// little.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Stream.h"
#include "metadata/readers/AsfMeta.h"
#include "support/ByteWriter.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

// --- Building ASF files ----------------------------------------------------

std::string GuidBytes(const TAsfGuid& guid) { return std::string(guid.begin(), guid.end()); }

// Its stored bytes differ from the header GUID only in the first one, 0x36 instead of 0x30, so a
// signature check that skips that byte would take this object for a header.
const TAsfGuid kOtherObject = AsfGuid("75B22636-668E-11CF-A6D9-00AA0062CE6C");  // a data object
const TAsfGuid kOtherMedia = AsfGuid("59DACFC0-59E6-11D0-A3AC-00A0C90348F6");   // command media

// An object whose size field is given as is.
std::string RawObject(const TAsfGuid& guid, std::uint64_t size, std::string_view content) {
  // The 24 bytes before the content are the 16-byte GUID and the 64-bit size. Nothing ties the
  // size to the content here, which is what lets the malformed cases claim 0, 23 or 2^64 - 1.
  return GuidBytes(guid) + ByteWriter().le64(size).str() + std::string(content);
}
std::string Object(const TAsfGuid& guid, std::string_view content) {
  // An ASF object's size counts its own 24-byte header, so an object without content has size 24,
  // not 0.
  return RawObject(guid, 24 + content.size(), content);
}
// Writes the 30 bytes that open a header object: GUID 16, size 8, then 4 + 1 + 1. The 32-bit 3
// stays the same however many objects follow. One stream case places four objects and expects the
// fourth to be read, so the walk has to end by the size and not by this number.
std::string RawHeader(std::uint64_t size, std::string_view objects) {
  return GuidBytes(TAsfMeta::kHeaderObject) + ByteWriter().le64(size).le32(3).u8(1).u8(2).str() +
         std::string(objects);
}
// A header object holding the objects given, then a data object.
std::string Asf(std::string_view objects) {
  // The trailing object is 74 bytes long. It gives a read that runs over the header object's end
  // real bytes to find, so the malformed cases can tell a reader that stops at the header's end
  // from one that stops at the end of the file.
  return RawHeader(30 + objects.size(), objects) + Object(kOtherObject, std::string(50, 'd'));
}

// The fields must stay in this order, as the reader finds them by position. The content is 80
// bytes and the whole object 104. `created` and `duration` are in units of 100 nanoseconds, but
// `preroll` is in milliseconds, so 3000 means 3 s.
std::string FileProperties(std::uint64_t created, std::uint64_t duration, std::uint64_t preroll = 0) {
  return Object(TAsfMeta::kFilePropertiesObject, ByteWriter()
                                                     .pad(16, 0xF1)  // file id
                                                     .le64(123456)   // file size
                                                     .le64(created)
                                                     .le64(7)  // data packets
                                                     .le64(duration)
                                                     .le64(duration)  // send duration
                                                     .le64(preroll)
                                                     .le32(2)  // flags
                                                     .le32(3200)
                                                     .le32(3200)
                                                     .le32(32000)
                                                     .str());
}

// One entry of the extended content description, kept as raw parts so that a case can make the
// type, the bytes and the announced length disagree.
struct Descriptor {
  std::string Name;  // UTF-8, written as UTF-16LE with a terminating zero
  // The cases use 0 for text, 1 for a byte array, 2 for BOOL, 3 for DWORD, 4 for QWORD and 5 for
  // WORD; 9 serves as an unknown type.
  std::uint16_t Type;
  std::string Value;  // the stored bytes
  // Any negative number selects the real size. The BOOL case sets 2 here while storing 4 bytes.
  int Length = -1;    // the value length field when not the value's size
};
// Each char becomes one 16-bit unit, so this is right for ASCII but not for multi-byte UTF-8.
// Cases that need other characters spell out the UTF-16 bytes themselves.
std::string Utf16(std::string_view ascii) {
  ByteWriter w;
  // Without the cast a char above 127 could be sign-extended, turning 0xE9 into the unit 0xFFE9.
  for (const char c : ascii) w.le16(static_cast<unsigned char>(c));
  return w.str();
}
// Lays out a 16-bit count, then for each descriptor the name length, name, type, value length and
// value. The count comes from the vector, so a case that needs a false count builds the object by
// hand.
std::string Descriptors(const std::vector<Descriptor>& descriptors) {
  ByteWriter w;
  w.le16(static_cast<std::uint16_t>(descriptors.size()));
  for (const Descriptor& d : descriptors) {
    // The terminating zero is part of the name and of its length: an empty name is stored as 2
    // bytes with length 2.
    const std::string name = Utf16(d.Name) + "\0\0"s;
    w.le16(static_cast<std::uint16_t>(name.size())).bytes(name);
    w.le16(d.Type).le16(static_cast<std::uint16_t>(d.Length < 0 ? d.Value.size() : d.Length)).bytes(d.Value);
  }
  return Object(TAsfMeta::kExtendedContentDescriptionObject, w.str());
}
// A text value with its terminating zero unit. Cases about a missing terminator pass Utf16()
// directly instead.
std::string Text(std::string_view ascii) { return Utf16(ascii) + "\0\0"s; }

// The fixed fields take 54 bytes, 78 with the object header, and the two variable blocks follow.
// Both length fields are taken from the data given, so a case with a false length writes the
// object through RawObject() with that 78.
std::string StreamProperties(const TAsfGuid& type, std::string_view typeData,
                             std::string_view correctionData = "") {
  return Object(TAsfMeta::kStreamPropertiesObject,
                ByteWriter()
                    .bytes(GuidBytes(type))
                    .pad(16, 0xEC)  // error-correction type
                    .le64(0)        // time offset
                    .le32(static_cast<std::uint32_t>(typeData.size()))
                    .le32(static_cast<std::uint32_t>(correctionData.size()))
                    .le16(1)  // flags: stream 1
                    .le32(0)
                    .bytes(typeData)
                    .bytes(correctionData)
                    .str());
}
// The sizes come first, and `rest` is filler standing for the remainder of the type data. The
// default gives 8 + 43 = 51 bytes; another `rest` checks that the reader skips by the stored
// length and not by a fixed one.
std::string VideoData(std::uint32_t width, std::uint32_t height, std::size_t rest = 43) {
  return ByteWriter().le32(width).le32(height).pad(rest, 0x77).str();
}

// --- The GUID table --------------------------------------------------------

TEST(AsfMetaTest, GuidsAreStoredInFileOrderAndDistinct) {
  // The first three groups of a written GUID are stored little-endian and the last eight bytes as
  // written: 75B22636-668E-11CF begins 36 26 B2 75 8E 66 CF 11. A table built in plain text order
  // would match no real file.
  EXPECT_EQ(GuidBytes(TAsfMeta::kHeaderObject),
            "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s);
  EXPECT_EQ(GuidBytes(TAsfMeta::kVideoMedia),
            "\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"s);
  EXPECT_EQ(TAsfMeta::kGuids.size(), 6u);
  // The table holds pointers, so the GUIDs are dereferenced to compare their values. Two equal
  // entries would collapse into one and leave fewer than 6, and the walk could not tell those two
  // objects apart.
  std::set<TAsfGuid> distinct;
  for (const TAsfGuid* guid : TAsfMeta::kGuids) distinct.insert(*guid);
  EXPECT_EQ(distinct.size(), 6u);
}

// --- Fixtures --------------------------------------------------------------

struct FixtureCase {
  // A file name, the extensions it is read under, and the values expected. An empty expected
  // string means that the key must have no value.
  const char* file;
  std::vector<const char*> extensions;
  std::map<std::string, std::string> expect;
};

TEST(AsfMetaTest, Fixtures) {
  const FixtureCase cases[] = {
      // The play duration of ffmpeg's files includes the 3.1 s preroll. Its
      // WMA has a creation time of 0 in Unix time, and repeats the title and
      // author of the (unread) content description as descriptors.
      {"wmv_album.wmv",
       {".wmv", ".ASF"},
       {{"AlbumTitle", "Holidays"},
        {"CreationDate", "2021-07-04 13:45:10"},
        {"Duration", "4"},
        {"HasVideo", "1"},
        {"HasAudio", ""},
        {"ImageWidth", "160"},
        {"ImageHeight", "120"}}},
      {"wma_tags.wma",
       {".wma"},
       {{"AlbumTitle", "Holidays"},
        {"TrackNumber", "3"},
        {"Genre", "Pop"},
        {"CreationDate", "1970-01-01 00:00:00"},
        {"Duration", "4"},
        {"HasAudio", "1"},
        {"HasVideo", ""},
        {"ImageWidth", ""},
        {"Title", "Song"},
        {"Author", "Band"}}},
  };
  for (const FixtureCase& c : cases) {
    for (const char* extension : c.extensions) {
      SCOPED_TRACE(std::string(c.file) + " as " + extension);
      // The same bytes are read under each extension, and typeid requires the registry to pick
      // this reader for each. The upper-case ".ASF" checks that the choice ignores case.
      testing::ExpectFixtureRead(
          {c.file, std::string("a") + extension, typeid(TAsfMeta), c.expect, std::vector<std::int32_t>{}});
    }
  }
}

// --- The walk over built files ---------------------------------------------

struct WalkCase {
  // A file built in memory and the values its read must leave, with an empty string again for a
  // key that must not be stored.
  const char* name;
  std::string file;
  std::map<std::string, std::string> expect;
};

void ExpectWalk(const WalkCase& c) {
  SCOPED_TRACE(c.name);
  // The catalog lives outside the reader, so it is reset for each case, and the reader is new each
  // time. A row's result then does not depend on the rows before it.
  ResetMetaKeyCatalogForTesting();
  TAsfMeta reader;
  testing::ExpectBuiltRead(reader, {c.file, c.expect});
}

// File times and durations count units of 100 nanoseconds, ten million to the second.
constexpr std::uint64_t kSecond = 10'000'000;
constexpr std::uint64_t kMax64 = ~std::uint64_t{0};
// 9999-12-31 23:59:59 in 100-nanosecond units since 1601.
constexpr std::uint64_t kLastSecond = 265'046'774'399 * kSecond;

TEST(AsfMetaTest, FileProperties) {
  // Placed behind the object under test: its value appears only if the walk went on past that
  // object and landed exactly on the next one.
  const std::string after = Descriptors({{"After", 0, Text("yes")}});
  // Leaves the duration at 0, so these rows differ in the creation date alone.
  auto created = [&](std::uint64_t c) { return Asf(FileProperties(c, 0) + after); };
  // Ties go to the even second: 25,000,000 units are 2.5 s and give 2, while one unit more gives
  // 3. The longest duration is 1844674407370.955 s and rounds up to ...371; adding half a second
  // to the 64-bit count before dividing would overflow there. The last second of 9999 has an odd
  // number, 265046774399, so a tie on top of it rounds up into the year 10000 and no date is
  // stored. One unit below the tie still gives 9999. The preroll is not subtracted from the play
  // duration.
  const WalkCase cases[] = {
      {"10 s of play with a 3 s preroll stores 10",
       Asf(FileProperties(0, 10 * kSecond, 3000)),
       {{"Duration", "10"}}},
      {"a duration of 0 stores 0", Asf(FileProperties(0, 0)), {{"Duration", "0"}}},
      {"durations round halves to even: 2.5 s to 2",
       Asf(FileProperties(0, 25 * kSecond / 10)),
       {{"Duration", "2"}}},
      {"3.5 s to 4", Asf(FileProperties(0, 35 * kSecond / 10)), {{"Duration", "4"}}},
      {"a unit above the half rounds up", Asf(FileProperties(0, 25 * kSecond / 10 + 1)), {{"Duration", "3"}}},
      {"the longest duration", Asf(FileProperties(0, kMax64)), {{"Duration", "1844674407371"}}},
      {"a creation date of 0 is the epoch", created(0), {{"CreationDate", "1601-01-01 00:00:00"}}},
      {"half a second rounds to the even 0", created(kSecond / 2), {{"CreationDate", "1601-01-01 00:00:00"}}},
      {"one and a half to 2", created(kSecond * 3 / 2), {{"CreationDate", "1601-01-01 00:00:02"}}},
      {"a summer afternoon", created(132'698'799'100'000'000), {{"CreationDate", "2021-07-04 13:45:10"}}},
      {"a leap day", created(125'962'992'000'000'000), {{"CreationDate", "2000-02-29 12:00:00"}}},
      {"the last second of 9999",
       created(kLastSecond + kSecond / 2 - 1),
       {{"CreationDate", "9999-12-31 23:59:59"}, {"After", "yes"}}},
      {"a date past 9999 stores none and the walk goes on",
       created(kLastSecond + kSecond / 2),
       {{"CreationDate", ""}, {"Duration", "0"}, {"After", "yes"}}},
      {"the largest date stores none", created(kMax64), {{"CreationDate", ""}, {"After", "yes"}}},
      {"the first file properties win",
       Asf(FileProperties(0, 10 * kSecond) + FileProperties(kSecond, 20 * kSecond)),
       {{"Duration", "10"}, {"CreationDate", "1601-01-01 00:00:00"}}},
      {"a known object is read by its fields whatever its size field",
       Asf(RawObject(TAsfMeta::kFilePropertiesObject, 0, FileProperties(0, 5 * kSecond).substr(24)) + after),
       {{"Duration", "5"}, {"After", "yes"}}},
  };
  for (const WalkCase& c : cases) ExpectWalk(c);
}

TEST(AsfMetaTest, Descriptors) {
  // Where a second descriptor follows, it checks the position left by the first. The BOOL row
  // announces 2 bytes but stores 4; moving by the announced length would read the next name length
  // from the middle of the value. Trimming has to come before the prefix is removed, or "
  // WM/TrackNumber " would keep its WM/. As removal comes before storing, "WM/Genre" and "Genre"
  // are one key and the first value stays. "WM/" alone leaves an empty key, which stores nothing.
  const WalkCase cases[] = {
      {"WM/Year as text and IsVBR as BOOL",
       Asf(Descriptors({{"WM/Year", 0, Text("2004")}, {"IsVBR", 2, ByteWriter().le32(1).str()}})),
       {{"Year", "2004"}, {"IsVBR", "1"}}},
      {"a byte array stores nothing; the walk goes on after it",
       Asf(Descriptors({{"WM/Picture", 1, std::string(300, '\xFF')}, {"WM/AlbumTitle", 0, Text("Album")}})),
       {{"Picture", ""}, {"AlbumTitle", "Album"}}},
      {"DWORD, QWORD and WORD in decimal",
       Asf(Descriptors({{"D", 3, ByteWriter().le32(0xFFFFFFFFu).str()},
                        {"Q", 4, ByteWriter().le64(kMax64).str()},
                        {"W", 5, ByteWriter().le16(65535).str()}})),
       {{"D", "4294967295"}, {"Q", "18446744073709551615"}, {"W", "65535"}}},
      {"a BOOL is 32 bits whatever its value length",
       Asf(Descriptors({{"B", 2, ByteWriter().le32(0).str(), 2}, {"Next", 0, Text("n")}})),
       {{"B", "0"}, {"Next", "n"}}},
      {"an unknown type is passed over by its length",
       Asf(Descriptors({{"Odd", 9, "\x01\x02\x03\x04\x05"s}, {"Next", 0, Text("n")}})),
       {{"Odd", ""}, {"Next", "n"}}},
      {"names and texts are trimmed at both ends before WM/ goes",
       Asf(Descriptors({{"  WM/TrackNumber ", 0, Text(" 7 ")}})),
       {{"TrackNumber", "7"}}},
      {"WM/ is removed with its case only",
       Asf(Descriptors({{"wm/Lower", 0, Text("kept")}})),
       {{"wm/Lower", "kept"}, {"Lower", ""}}},
      {"a name of WM/ alone, an empty name and an empty value store nothing",
       Asf(Descriptors(
           {{"WM/", 0, Text("a")}, {"", 0, Text("b")}, {"Empty", 0, Text("")}, {"Last", 0, Text("c")}})),
       {{"Empty", ""}, {"Last", "c"}}},
      {"the first value of a name wins",
       Asf(Descriptors({{"WM/Genre", 0, Text("Jazz")}, {"Genre", 0, Text("Pop")}})),
       {{"Genre", "Jazz"}}},
      {"a text without its terminating zero",
       Asf(Descriptors({{"WM/Composer", 0, Utf16("Bach")}})),
       {{"Composer", "Bach"}}},
      {"UTF-16 beyond ASCII",
       Asf(Descriptors({{"WM/Writer", 0, "\xF6\x00\x6C\x00\xAC\x20\x00\x00"s}})),
       {{"Writer", "\xC3\xB6l\xE2\x82\xAC"}}},
      {"no descriptors", Asf(Descriptors({}) + FileProperties(0, kSecond)), {{"Duration", "1"}}},
  };
  for (const WalkCase& c : cases) ExpectWalk(c);
}

TEST(AsfMetaTest, StreamProperties) {
  // A Duration expected from file properties placed after the streams shows that the type data and
  // the error-correction data were both skipped in full, for instance 108 and 9 bytes for the 320
  // x 240 stream. The row with another media type carries valid video data, so a reader that
  // ignored the type would store 640. Sizes are read as 32-bit signed numbers, which makes
  // 0xFFFFFFFF come out as -1.
  const WalkCase cases[] = {
      {"an audio-only file stores HasAudio and no size",
       Asf(StreamProperties(TAsfMeta::kAudioMedia, std::string(18, 'a'), std::string(8, 'e'))),
       {{"HasAudio", "1"}, {"HasVideo", ""}, {"ImageWidth", ""}}},
      {"video stores its size",
       Asf(StreamProperties(TAsfMeta::kVideoMedia, VideoData(640, 480))),
       {{"HasVideo", "1"}, {"ImageWidth", "640"}, {"ImageHeight", "480"}}},
      {"the first video stream's size wins; both lengths are passed over",
       Asf(StreamProperties(TAsfMeta::kAudioMedia, std::string(18, 'a')) +
           StreamProperties(TAsfMeta::kVideoMedia, VideoData(320, 240, 100), std::string(9, 'e')) +
           StreamProperties(TAsfMeta::kVideoMedia, VideoData(1920, 1080)) + FileProperties(0, 7 * kSecond)),
       {{"HasAudio", "1"},
        {"HasVideo", "1"},
        {"ImageWidth", "320"},
        {"ImageHeight", "240"},
        {"Duration", "7"}}},
      {"another stream type stores nothing",
       Asf(StreamProperties(kOtherMedia, VideoData(640, 480)) + FileProperties(0, kSecond)),
       {{"HasAudio", ""}, {"HasVideo", ""}, {"ImageWidth", ""}, {"Duration", "1"}}},
      {"sizes above 2^31 - 1 are stored as signed numbers",
       Asf(StreamProperties(TAsfMeta::kVideoMedia, VideoData(0x80000000u, 0xFFFFFFFFu))),
       {{"ImageWidth", "-2147483648"}, {"ImageHeight", "-1"}}},
  };
  for (const WalkCase& c : cases) ExpectWalk(c);
}

TEST(AsfMetaTest, OtherObjectsAndSignature) {
  // A reader that loses its place, or that accepts a wrong signature, shows in whether this
  // duration of 1 s is stored.
  const std::string tail = FileProperties(0, kSecond);
  const WalkCase cases[] = {
      {"other objects are passed over by their size",
       Asf(Object(kOtherObject, std::string(1000, 'x')) + tail),
       {{"Duration", "1"}}},
      {"an object of exactly its header", Asf(Object(kOtherObject, "") + tail), {{"Duration", "1"}}},
      {"the first 16 bytes must be the header GUID",
       GuidBytes(kOtherObject) + Asf(tail).substr(16),
       {{"Duration", ""}}},
      {"one byte off", "\x31" + Asf(tail).substr(1), {{"Duration", ""}}},
      {"fewer than 16 bytes", GuidBytes(TAsfMeta::kHeaderObject).substr(0, 15), {{"Duration", ""}}},
      {"an empty file", "", {{"Duration", ""}}},
      {"objects after the header object are not read",
       Asf(tail) + Object(TAsfMeta::kFilePropertiesObject, FileProperties(0, 9 * kSecond).substr(24)),
       {{"Duration", "1"}}},
  };
  for (const WalkCase& c : cases) ExpectWalk(c);
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  // Like WalkCase, with the way the read must end added.
  const char* name;
  std::string file;
  // True when loading must end in a stream read error, false when the walk must stop or go on
  // without one. Either way the values in `expect` must be there afterwards.
  bool raises;
  std::map<std::string, std::string> expect;
};

TEST(AsfMetaTest, MalformedFilesKeepEarlierValues) {
  // Two good objects in front of the fault; their values must survive it.
  const std::string before =
      FileProperties(0, 10 * kSecond) + Descriptors({{"WM/AlbumTitle", 0, Text("Kept")}});
  // A good object behind the fault. Its absence proves that the walk stopped there; in one row its
  // presence proves that the walk recovered.
  const std::string later = Descriptors({{"Later", 0, Text("unread")}});
  const std::map<std::string, std::string> kept = {{"Duration", "10"}, {"AlbumTitle", "Kept"}, {"Later", ""}};
  // An unknown object with an impossible size ends the walk quietly, while a field cut short
  // raises. A size below 24 would not move past the object's own header and could loop forever;
  // 2^63 + 24 less the 24 bytes is negative as a signed number. The cut file properties lack 44
  // bytes and the data object behind has 74, yet an error is expected: fields may not be completed
  // from beyond the header object. HasAudio is stored before its type data is skipped, so it
  // survives a bad length, but HasVideo waits until both sizes are read and is missing when the
  // height is cut.
  const MalformedCase cases[] = {
      {"an unknown object of size 0", Asf(before + RawObject(kOtherObject, 0, "") + later), false, kept},
      {"an unknown object of size 23", Asf(before + RawObject(kOtherObject, 23, "") + later), false, kept},
      {"an unknown object of size 2^64 - 1", Asf(before + RawObject(kOtherObject, kMax64, "") + later), false,
       kept},
      {"an unknown object of size 2^63 + 24",
       Asf(before + RawObject(kOtherObject, (std::uint64_t{1} << 63) + 24, "") + later), false, kept},
      {"an unknown object that runs one byte past the header object",
       Asf(before + RawObject(kOtherObject, 24 + later.size() + 1, "") + later), false, kept},
      {"a header size of 29", RawHeader(29, before), true, {{"Duration", ""}}},
      {"a header size of 30: nothing to read", RawHeader(30, before), true, {{"Duration", ""}}},
      {"a header size of 2^64 - 1", RawHeader(kMax64, before), true, {{"Duration", ""}}},
      {"a header size one byte past the end",
       RawHeader(30 + before.size() + 1, before),
       true,
       {{"Duration", ""}}},
      {"a header cut inside its size",
       GuidBytes(TAsfMeta::kHeaderObject) + "\x40\0\0"s,
       true,
       {{"Duration", ""}}},
      {"an object header cut short", Asf(before + GuidBytes(kOtherObject) + "\x30\0"s), true, kept},
      {"cut file properties", Asf(before + FileProperties(0, kSecond).substr(0, 60)), true, kept},
      {"65535 descriptors announced, one there",
       Asf(before +
           Object(TAsfMeta::kExtendedContentDescriptionObject,
                  ByteWriter().le16(65535).bytes(Descriptors({{"One", 0, Text("1")}}).substr(26)).str())),
       true,
       {{"Duration", "10"}, {"AlbumTitle", "Kept"}, {"One", "1"}}},
      {"a name length of 65535 takes what is there, then the type is missing",
       Asf(before + Object(TAsfMeta::kExtendedContentDescriptionObject,
                           ByteWriter().le16(1).le16(65535).bytes(Utf16("Name")).str())),
       true, kept},
      {"a value length of 65535 takes what is there",
       Asf(before + Object(TAsfMeta::kExtendedContentDescriptionObject, ByteWriter()
                                                                            .le16(1)
                                                                            .le16(4)
                                                                            .bytes(Utf16("Nm"))
                                                                            .le16(0)
                                                                            .le16(65535)
                                                                            .bytes(Utf16("Val"))
                                                                            .str())),
       false,
       {{"Duration", "10"}, {"Nm", "Val"}}},
      {"a cut DWORD value",
       Asf(before + Object(TAsfMeta::kExtendedContentDescriptionObject,
                           ByteWriter().le16(1).le16(2).bytes(Utf16("N")).le16(3).le16(4).le16(7).str())),
       true, kept},
      {"stream properties whose type data runs past the header object",
       Asf(before +
           RawObject(TAsfMeta::kStreamPropertiesObject, 78,
                     ByteWriter()
                         .bytes(GuidBytes(TAsfMeta::kAudioMedia))
                         .pad(24)
                         .le32(0xFFFFFFFFu)
                         .le32(0)
                         .le16(1)
                         .le32(0)
                         .str()) +
           later),
       false,
       {{"Duration", "10"}, {"HasAudio", "1"}, {"Later", ""}}},
      {"video type data shorter than its size fields moves nothing back",
       Asf(before + StreamProperties(TAsfMeta::kVideoMedia, "") + ByteWriter().le32(64).le32(48).str() +
           later),
       false,
       {{"Duration", "10"}, {"HasVideo", "1"}, {"ImageWidth", "64"}, {"Later", "unread"}}},
      {"cut video sizes",
       Asf(before + StreamProperties(TAsfMeta::kVideoMedia, "\x40\0\0\0\x30\0"s)),
       true,
       {{"Duration", "10"}, {"HasVideo", ""}}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader for each row, so that values kept from one malformed file cannot satisfy the
    // next.
    TAsfMeta reader;
    // The allocation limit is one fixed number for all rows, whatever the lengths in the file
    // claim. A buffer sized from the 0xFFFFFFFF type data length would break it.
    testing::ExpectMalformedRead(
        reader, {c.file, c.raises ? testing::ReadEnd::StreamReadError() : testing::ReadEnd::Completes(),
                 65536u, "nothing sized by the file is allocated", c.expect});
  }
}

// Counts the bytes read, to show that the data object is never touched.
using testing::TReadCountStream;

TEST(AsfMetaTest, OnlyTheHeaderObjectIsRead) {
  // The 100000 bytes sit inside the header object, so they have to be passed over by moving the
  // position. The megabyte added below lies behind it and should not be reached at all.
  const std::string header = Asf(FileProperties(0, kSecond) + Object(kOtherObject, std::string(100000, 'x')));
  TReadCountStream stream(header + Object(kOtherObject, std::string(1 << 20, 'd')));
  TAsfMeta reader;
  reader.LoadFromStream(stream);
  // Needed beside the byte count: a reader that gave up at once would also read little.
  EXPECT_EQ(reader.GetValue("Duration"), "1");
  // The opening fields, the file properties and the unknown object's header come to 30 + 104 + 24
  // = 158 bytes, so 256 leaves some room but none for reading the skipped content.
  EXPECT_LT(stream.BytesRead(), 256);
}

}  // namespace
}  // namespace brix
