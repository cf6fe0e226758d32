// The QuickTime and ISO media reader: fixtures made by ffmpeg, heif-enc,
// ImageMagick and exiftool (tests/fixtures/make-fixtures.sh) through the
// registry, then files built box by box: the movie and track headers, user
// data, keys/ilst items, the HEIF item boxes and the EXIF and XMP items they
// hand on, and a table of malformed files that each end keeping the values
// read before the fault, allocating little.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Exif.h"
#include "metadata/FieldText.h"
#include "metadata/Stream.h"
#include "metadata/Xmp.h"
#include "metadata/readers/QtffMeta.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ExpectThrow.h"
#include "support/ReadCountStream.h"
#include "support/ReaderChecks.h"
#include "support/TiffBuilder.h"
#include "support/XmpText.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

using Values = std::map<std::string, std::string>;

// --- Building files --------------------------------------------------------

std::string Box(std::string_view type, std::string_view content) {
  // The size counts its own eight header bytes, so an empty box has size 8 and a box with 5 bytes
  // of content has size 13. Containers are built by nesting calls: the inner string is finished
  // first, so the outer size includes it.
  return ByteWriter().be32(static_cast<std::uint32_t>(content.size() + 8)).fourcc(type).bytes(content).str();
}
// A box whose size field is given as is.
std::string RawBox(std::uint32_t size, std::string_view type, std::string_view content) {
  // The claimed size is not checked against the content. That is how the tests get sizes such as
  // 0, 7 or 0xFFFFFFFF while the bytes that follow stay short.
  return ByteWriter().be32(size).fourcc(type).bytes(content).str();
}
// A box with a 64-bit size (header included).
std::string LargeBox(std::string_view type, std::uint64_t size, std::string_view content) {
  // A 32-bit size of 1 says that the real size follows the type as 64 bits. The header then takes
  // 16 bytes, so 16 is the smallest size that covers it, and a box with 40 bytes of content needs
  // 56. The caller supplies the sum, which lets a test pass 0, 15 or a size beyond the signed
  // range.
  return ByteWriter().be32(1).fourcc(type).be64(size).bytes(content).str();
}
std::string FullBox(std::string_view type, std::uint8_t version, std::string_view content) {
  // One version byte and three zero flag bytes come before the content, so the box is 12 bytes
  // longer than what is passed in. The callers must not write that word themselves.
  return Box(type, ByteWriter().u8(version).pad(3).bytes(content).str());
}
std::string Ftyp(std::string_view brand) {
  // Twelve bytes of content: the major brand, a minor version of 0 and one compatible brand. The
  // box is therefore 20 bytes long, which the tests with fixed offsets count on.
  return Box("ftyp", ByteWriter().fourcc(brand).be32(0).fourcc("isom").str());
}
// Most built files start with this box because the walk takes values only when the first box is
// one it accepts, such as ftyp or moov. The rows that start with wide or mdat show that nothing is
// read otherwise.
const std::string kMp4 = Ftyp("mp42");

// Seconds from 1904-01-01 to 2021-07-04 13:45:10 UTC.
constexpr std::uint32_t k20210704 = 3708251110u;

std::string Mvhd(std::uint32_t creation, std::uint32_t modification, std::uint32_t scale,
                 std::uint32_t duration, std::uint8_t version = 0) {
  // The version changes only the first byte; the times and the duration stay 32 bits wide for
  // version 1 too, which the row about a version-1 header relies on. Four bytes, four 32-bit
  // fields and 80 bytes of padding make 100 bytes of content, a box of 108.
  return Box("mvhd", ByteWriter()
                         .u8(version)
                         .pad(3)
                         .be32(creation)
                         .be32(modification)
                         .be32(scale)
                         .be32(duration)
                         .pad(80)
                         .str());
}
std::string Tkhd(std::uint16_t width, std::uint16_t height, std::size_t payload = 84) {
  ByteWriter w;
  // Width and height are 16.16 fixed-point numbers at content offsets 76 and 80. The width carries
  // a fraction of 0x8000, one half, so a width of 1920 is stored as 1920.5. Tests that expect
  // "1920" thus also check that the fraction is dropped and not rounded up.
  w.pad(76).be16(width).be16(0x8000).be16(height).be16(0);
  std::string content = w.str();
  // With the default of 84 this changes nothing, as 76 bytes of padding and two 4-byte sizes
  // already fill it. A larger payload adds zeros at the end and leaves width and height where they
  // were, so a refusal can only come from the length.
  content.resize(payload, '\0');
  return Box("tkhd", content);
}
// These three containers have no fields of their own, so their children start right after the
// 8-byte header. Meta below differs by the four bytes it puts in front.
std::string Trak(std::string_view children) { return Box("trak", children); }
std::string Moov(std::string_view children) { return Box("moov", children); }
std::string Udta(std::string_view atoms) { return Box("udta", atoms); }
// A QuickTime text atom: length, language code ("und" packed by default),
// text.
std::string TextAtom(std::string_view type, std::string_view text, std::uint16_t language = 0x55C4) {
  // The length field covers the text alone, not the four bytes of length and language. "Brix"
  // gives a length of 4 in a box of 16 bytes. The default language packs three letters at five
  // bits each, counted from a = 1: 21, 14 and 4 for "und" give 0x55C4.
  return Box(type,
             ByteWriter().be16(static_cast<std::uint16_t>(text.size())).be16(language).bytes(text).str());
}
// An ISO meta box: its version-and-flags word, then the children.
std::string Meta(std::string_view children) { return Box("meta", "\0\0\0\0"s + std::string(children)); }
std::string Hdlr(std::string_view handler) {
  return FullBox("hdlr", 0, ByteWriter().be32(0).fourcc(handler).pad(13).str());
}
// The position of a name in the list, counted from 1, is the number that an ilst item uses to
// refer to it, so reordering the names changes which item gets which key. Each entry's size
// includes its own 8-byte header: "make" is stored with size 12.
std::string Keys(const std::vector<std::string>& names) {
  ByteWriter w;
  w.be32(0).be32(static_cast<std::uint32_t>(names.size()));
  for (const std::string& name : names)
    w.be32(static_cast<std::uint32_t>(name.size() + 8)).fourcc("mdta").bytes(name);
  return Box("keys", w.str());
}
std::string DataAtom(std::uint32_t indicator, std::string_view payload, std::uint32_t locale = 0) {
  // The payload starts 16 bytes into the atom, after the header, the type indicator and the
  // locale. A data atom whose claimed size is under 16 has no room for a payload, and one of
  // exactly 16 has an empty one.
  return Box("data", ByteWriter().be32(indicator).be32(locale).bytes(payload).str());
}
std::string TextItem(std::string_view type, std::string_view text, std::uint32_t locale = 0) {
  // Indicator 1 marks the payload as UTF-8 text. The reader takes a text only with this indicator
  // and a locale of 0, which is why tests vary the two separately.
  return Box(type, DataAtom(1, text, locale));
}
std::string IndexItem(std::uint32_t index, std::string_view text) {
  // The four bytes that normally hold the item's type hold a key number here, so Box cannot build
  // it. The 24 is the item's 8-byte header plus the 16 bytes before the payload of the data atom:
  // "Apple" gives 29.
  return ByteWriter().be32(static_cast<std::uint32_t>(24 + text.size())).be32(index).str() +
         DataAtom(1, text);
}
// trkn/disk: reserved, number, total, reserved.
std::string PairItem(std::string_view type, std::uint16_t number, std::uint16_t total,
                     std::size_t payload = 8) {
  std::string data = ByteWriter().be16(0).be16(number).be16(total).be16(0).str();
  // A payload of 6 cuts only the last reserved field and keeps the total, as in the disk item that
  // is expected to read "1 of 2".
  data.resize(payload, '\0');
  return Box(type, DataAtom(0, data));
}
// trkn/disk whose data atom claims dataSize bytes; the item holds the full
// eight bytes of reserved, number, total, reserved whatever the claim.
std::string SizedPairItem(std::string_view type, std::uint32_t dataSize, std::uint16_t number,
                          std::uint16_t total) {
  // The outer box has its true size, so the walk finds the next item whatever the inner atom
  // claims. Only the claim decides what is read: with 17 the number 7 is kept and the total 9 is
  // not, with 18 the total is read as well, and with 16 there is no value.
  return Box(type, RawBox(dataSize, "data",
                          ByteWriter().be32(0).be32(0).be16(0).be16(number).be16(total).be16(0).str()));
}
std::string Ilst(std::string_view items) { return Box("ilst", items); }

std::string XmpPacket(std::string_view title) { return testing::XmpMetaWithTitle(title); }
std::string TiffBlock(std::string_view make) { return testing::MakeOnlyTiff(make, true); }
// An EXIF item as encoders store it: the header offset, "Exif", two zero
// bytes, the TIFF header.
std::string ExifItem(std::string_view make) {
  // The offset counts from the end of its own 4-byte field, so 6 skips "Exif" and two zero bytes,
  // and the TIFF header starts at byte 10 of the item. The s suffix matters: without it the
  // literal would end at its first zero byte and the marker would be two bytes short.
  return ByteWriter().be32(6).bytes("Exif\0\0"s).bytes(TiffBlock(make)).str();
}

// --- HEIF boxes ---

std::string Infe(std::uint8_t version, std::uint32_t id, std::string_view type, std::string_view name = "",
                 std::string_view contentType = "") {
  ByteWriter w;
  if (version <= 1) {
    // In these versions the entry has no field for an item type, so the type argument is not
    // written. The strings that follow are the name, the content type and an empty content
    // encoding.
    w.be16(static_cast<std::uint16_t>(id)).be16(0).bytes(name).u8(0).bytes(contentType).u8(0).u8(0);
  } else {
    if (version == 2) w.be16(static_cast<std::uint16_t>(id));
    // Version 3 exists for ids that need more than 16 bits. An id of 70000 written in the version
    // 2 form would be cut to 4464 and match no location.
    if (version == 3) w.be32(id);
    w.be16(0).fourcc(type).bytes(name).u8(0);
    // Only mime items carry a content type, followed here by an empty content encoding. The reader
    // needs this string to tell XMP from other mime items.
    if (type == "mime") w.bytes(contentType).u8(0).u8(0);
  }
  return FullBox("infe", version, w.str());
}
std::string Iinf(const std::vector<std::string>& entries) {
  // The first 32 bits are version and flags, both zero, and this version counts the entries in 16
  // bits. The entries must be whole infe boxes, since they are appended unchanged.
  std::string content = ByteWriter().be32(0).be16(static_cast<std::uint16_t>(entries.size())).str();
  for (const std::string& e : entries) content += e;
  return Box("iinf", content);
}
struct Extent {
  std::uint64_t offset;
  std::uint64_t length;
};
// The id ties a location to the infe entry with the same number. The two are built separately, so
// a test can make them disagree.
struct ItemPlace {
  std::uint32_t id;
  std::vector<Extent> extents;
  // The reader adds the base to the offset of each extent. It reaches the file only when Iloc is
  // called with a baseSize of 4 or 8; with the default of 0 it is left out.
  std::uint64_t base = 0;
};
// iloc with 4-byte offsets and lengths, base offsets of baseSize bytes.
std::string Iloc(std::uint8_t version, const std::vector<ItemPlace>& items, std::uint8_t baseSize = 0,
                 std::uint8_t fieldSize = 4) {
  ByteWriter w;
  // Each of the two bytes after the version word holds two 4-bit field widths: offset and length,
  // then base offset and an index width of 0. Widths of 4 with no base give 0x44 and 0x00; widths
  // of 8 with an 8-byte base give 0x88 and 0x80.
  w.u8(version)
      .pad(3)
      .u8(static_cast<std::uint8_t>(fieldSize << 4 | fieldSize))
      .u8(static_cast<std::uint8_t>(baseSize << 4));
  // Version 2 widens both the item count and the item ids to 32 bits; the other versions use 16.
  // Header and items must agree on this, or every later field is read from the wrong place.
  if (version == 2) {
    w.be32(static_cast<std::uint32_t>(items.size()));
  } else {
    w.be16(static_cast<std::uint16_t>(items.size()));
  }
  for (const ItemPlace& item : items) {
    if (version == 2) {
      w.be32(item.id);
    } else {
      w.be16(static_cast<std::uint16_t>(item.id));
    }
    // Versions 1 and 2 add a word with the construction method. Zero means that the offsets count
    // from the start of the file, which is how Heif computes them.
    if (version == 1 || version == 2) w.be16(0);
    // A data reference index of 0 says that the bytes lie in this same file.
    w.be16(0);
    if (baseSize == 4) w.be32(static_cast<std::uint32_t>(item.base));
    if (baseSize == 8) w.be64(item.base);
    w.be16(static_cast<std::uint16_t>(item.extents.size()));
    for (const Extent& e : item.extents) {
      // Only a width of 8 changes how the extents are written; any other fieldSize still writes
      // 4-byte values. A fieldSize of 2 therefore alters just the widths announced in the header,
      // which is enough for the test of a refused width.
      if (fieldSize == 8) {
        w.be64(e.offset).be64(e.length);
      } else {
        w.be32(static_cast<std::uint32_t>(e.offset)).be32(static_cast<std::uint32_t>(e.length));
      }
    }
  }
  return Box("iloc", w.str());
}
std::string Ispe(std::uint32_t width, std::uint32_t height) {
  return FullBox("ispe", 0, ByteWriter().be32(width).be32(height).str());
}
// The sizes are written without a box that assigns them to items. The reader has only the list of
// properties to go by and reports the largest size in it.
std::string Iprp(std::string_view properties) { return Box("iprp", Box("ipco", properties)); }

// A HEIF file: ftyp, a meta box with the item boxes, then the item bytes.
// The payloads land right after the meta box; their offsets are computed
// here, so the item places name payload indexes.
struct HeifItem {
  // The entry already contains an id, and the field below gives the id used in iloc. They match in
  // a normal file; the test of a location without an entry sets them to 1 and 9.
  std::string infe;
  std::uint32_t id;
  std::vector<std::string> pieces;  // one extent each
};
std::string Heif(const std::vector<HeifItem>& items, std::string_view properties = "",
                 std::uint8_t ilocVersion = 1) {
  const std::string ftyp = Ftyp("heic");
  std::vector<std::string> infes;
  for (const HeifItem& item : items) infes.push_back(item.infe);
  // The iloc size depends only on the counts: build it once with dummy
  // offsets to learn where the payloads start.
  const auto places = [&](std::uint64_t start) {
    std::vector<ItemPlace> result;
    // One running offset goes through the items and their pieces in order. This is the order in
    // which the payload is joined at the end, and the two loops have to stay alike, or the extents
    // would point at another item's bytes.
    std::uint64_t at = start;
    for (const HeifItem& item : items) {
      ItemPlace place{item.id, {}};
      for (const std::string& piece : item.pieces) {
        place.extents.push_back({at, piece.size()});
        at += piece.size();
      }
      result.push_back(place);
    }
    return result;
  };
  const auto meta = [&](std::uint64_t start) {
    return Meta(Hdlr("pict") + Iinf(infes) + Iloc(ilocVersion, places(start)) + std::string(properties));
  };
  // The offsets stored inside the meta box depend on the size of that same box. They are always
  // written as 4 bytes, so the box built for start 0 has the final length. The 8 is the mdat
  // header, which lies between the meta box and the first payload byte.
  const std::uint64_t dataStart = ftyp.size() + meta(0).size() + 8;
  std::string payload;
  for (const HeifItem& item : items)
    for (const std::string& piece : item.pieces) payload += piece;
  return ftyp + meta(dataStart) + Box("mdat", payload);
}

std::string ManyLocations(std::uint8_t version, std::uint32_t count, std::uint16_t extentCount,
                          std::size_t items) {
  // Offset, length and base-offset sizes of 0: extents take no bytes.
  ByteWriter w;
  // With all widths at 0 an item takes only its id and small fixed fields: 6 bytes in version 0, 8
  // in version 1, 10 in version 2. A few bytes can thus announce 0xFFFF extents, each read as
  // offset 0 and length 0.
  w.u8(version).pad(3).u8(0).u8(0);
  if (version == 2) {
    w.be32(count);
  } else {
    w.be16(static_cast<std::uint16_t>(count));
  }
  // The number of items written is separate from the count in the header, so a box can announce
  // four billion items and hold three. Every item has id 1; whether the locations lead to any
  // reading depends on the infe entry the test adds.
  for (std::size_t i = 0; i < items; ++i) {
    if (version == 2) {
      w.be32(1);
    } else {
      w.be16(1);
    }
    if (version != 0) w.be16(0);
    w.be16(0).be16(extentCount);
  }
  return Box("iloc", w.str());
}

// --- The atom-name table ---------------------------------------------------

TEST(QtffMetaTest, AtomNameTable) {
  ASSERT_EQ(kQtffAtomNames.size(), 29u);
  std::set<std::string_view> atoms;
  for (std::size_t i = 0; i < kQtffAtomNames.size(); ++i) {
    // Each row is checked in both directions: the atom may occur only once, and looking it up must
    // give back this row's name. With a duplicate atom, one of the two names could not be reached.
    const TQtffAtomName& row = kQtffAtomNames[i];
    SCOPED_TRACE(row.Name);
    ASSERT_EQ(row.Atom.size(), 4u);
    // The first 26 rows start with the single byte A9, never UTF-8.
    EXPECT_EQ(row.Atom[0] == '\xA9', i < 26);
    EXPECT_TRUE(atoms.insert(row.Atom).second) << "duplicate atom";
    EXPECT_EQ(QtffAtomName(row.Atom), row.Name);
  }
  // The order of insertion: left pair of columns, then the right pair.
  EXPECT_EQ(kQtffAtomNames[0].Atom, "\xA9inf");
  EXPECT_EQ(kQtffAtomNames[15].Name, "ComposerKeywords");
  // The literal is split because a hex escape takes in every hex digit after it. Written in one
  // piece, the c of "com" would become part of the escape. Atoms such as "\xA9trk" need no split,
  // as t is not a hex digit.
  EXPECT_EQ(kQtffAtomNames[16].Atom,
            "\xA9"
            "com");
  EXPECT_EQ(kQtffAtomNames[25].Atom, "\xA9trk");
  EXPECT_EQ(kQtffAtomNames[26].Name, "AlbumArtist");
  EXPECT_EQ(kQtffAtomNames[28].Atom, "disk");
  EXPECT_EQ(QtffAtomName("\xC2\xA9nam"), std::nullopt);
  EXPECT_EQ(QtffAtomName("\xA9NAM"), std::nullopt) << "types compare exactly";
}

// --- Fixtures --------------------------------------------------------------

using testing::FixtureCase;

TEST(QtffMetaTest, Fixtures) {
  // Each row gives the file, the expected values and the expected child readers by priority. An
  // empty expected string means that the key has no value, as for the creation time of a.m4a. The
  // location in loc.mov can be checked by hand: 0.8577 degrees is 51.462 minutes, and 0.462
  // minutes is 27.72 seconds.
  const FixtureCase cases[] = {
      {"c.mp4",
       {{"HeaderFileType", "isom"},
        {"Duration", "3"},
        {"CreationTime", "2021-07-04 13:45:10"},
        {"ModifyTime", "2021-07-04 13:45:10"},
        {"ImageWidth", "1920"},
        {"ImageHeight", "1080"},
        {"Title", "Harbour"},
        {"Artist", "Brix Films"},
        {"Encoder", "Lavf59.27.100"}},
       {}},
      {"a.m4a",
       {{"HeaderFileType", "M4A"},
        {"Duration", "1"},
        {"CreationTime", ""},
        {"ImageWidth", ""},
        {"Title", "Sea Song"},
        {"Artist", "Brix Band"},
        {"Album", "Shore"},
        {"Track", "3 of 12"},
        {"Disk", "1 of 2"}},
       {}},
      {"loc.mov",
       {{"HeaderFileType", "qt"},
        {"CreationTime", "2022-01-02 03:04:05"},
        {"ImageWidth", "64"},
        {"ImageHeight", "36"},
        {"LocationISO6709", "+48.8577+002.2950+035.000/"},
        {"GPSLatitude", "48 deg 51' 27.72\" N"},
        {"GPSLongitude", "2 deg 17' 42.00\" E"},
        {"GPSAltitude", "35.000"}},
       {}},
      {"a.heic",
       {{"HeaderFileType", "heic"},
        {"ImageWidth", "640"},
        {"ImageHeight", "480"},
        {"Make", "Canon"},
        {"Model", "EOS R"},
        {"Title", "Sunset"}},
       {TQtffMeta::kXmpPriority, TQtffMeta::kExifPriority}},
      {"a.avif", {{"HeaderFileType", "avif"}, {"ImageWidth", "64"}, {"ImageHeight", "48"}}, {}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ExpectFixtureRead({c.file, c.file, typeid(TQtffMeta), c.expect, c.children});
  }
}

// --- The box walk over built files -----------------------------------------

using testing::WalkCase;

TEST(QtffMetaTest, Walk) {
  // Some rows put this header inside moov and others put it directly at the top level, where it is
  // read too. At the end of a row it serves as a probe: a Duration of "12", from 12345 / 1000,
  // shows that the walk got that far, and an empty one shows that it stopped earlier. The
  // modification time is one second short of a day after the creation time.
  const std::string header = Mvhd(k20210704, k20210704 + 86399, 1000, 12345);
  const std::string hd = Trak(Tkhd(1920, 1080));
  // The two tracks appear in both orders, so neither the first nor the last track may win by
  // position. The track of 640 by 4000 is narrower than the one of 1920 by 1080 and still replaces
  // it, and both values must come from the same track: 640 and 4000, not 1920 and 4000.
  const std::string uhd = Trak(Tkhd(3840, 2160));
  // A row lists only the keys it cares about, and an empty string means no value. Durations are
  // rounded to whole seconds with halves going to the even number: 2500 / 1000 = 2.5 gives 2, 7 /
  // 2 = 3.5 gives 4, and 2501 / 1000 gives 3. A time of 0 gives no date, while 1 gives one second
  // past midnight on 1904-01-01.
  const WalkCase cases[] = {
      {"ftyp brand, movie header and a track",
       kMp4 + Box("mdat", std::string(100, 'm')) + Moov(header + hd),
       {{"HeaderFileType", "mp42"},
        {"Duration", "12"},
        {"CreationTime", "2021-07-04 13:45:10"},
        {"ModifyTime", "2021-07-05 13:45:09"},
        {"ImageWidth", "1920"},
        {"ImageHeight", "1080"}}},
      {"the brand is trimmed", Ftyp("qt  ") + Moov(hd), {{"HeaderFileType", "qt"}, {"ImageWidth", "1920"}}},
      {"a stream starting with moov has no file type",
       Moov(header),
       {{"HeaderFileType", ""}, {"Duration", "12"}}},
      {"a first box of another type yields nothing",
       Box("wide", "") + Moov(header),
       {{"Duration", ""}, {"CreationTime", ""}}},
      {"mdat first yields nothing", Box("mdat", "") + kMp4 + Moov(header), {{"Duration", ""}}},
      {"duration rounds halves to even: 2.5 s",
       kMp4 + Moov(Mvhd(0, 0, 1000, 2500)),
       {{"Duration", "2"}, {"CreationTime", ""}, {"ModifyTime", ""}}},
      {"3.5 s", kMp4 + Moov(Mvhd(0, 0, 2, 7)), {{"Duration", "4"}}},
      {"2.501 s",
       kMp4 + Moov(Mvhd(1, 0, 1000, 2501)),
       {{"Duration", "3"}, {"CreationTime", "1904-01-01 00:00:01"}}},
      {"a time scale of 0 gives no duration", kMp4 + Moov(Mvhd(0, 0, 0, 5)), {{"Duration", ""}}},
      {"the largest 32-bit time",
       kMp4 + Moov(Mvhd(0xFFFFFFFFu, 0, 0, 0)),
       {{"CreationTime", "2040-02-06 06:28:15"}}},
      {"a leap day", kMp4 + Moov(Mvhd(3665779200u, 0, 0, 0)), {{"CreationTime", "2020-02-29 00:00:00"}}},
      {"a version-1 header is read in the version-0 layout",
       kMp4 + Moov(Mvhd(0, k20210704, 1000, 3000, 1)),
       {{"CreationTime", ""}, {"ModifyTime", "2021-07-04 13:45:10"}, {"Duration", "3"}}},
      {"two tracks, larger second", kMp4 + Moov(hd + uhd), {{"ImageWidth", "3840"}, {"ImageHeight", "2160"}}},
      {"two tracks, larger first", kMp4 + Moov(uhd + hd), {{"ImageWidth", "3840"}, {"ImageHeight", "2160"}}},
      {"a taller track replaces both values",
       kMp4 + Moov(hd + Trak(Tkhd(640, 4000))),
       {{"ImageWidth", "640"}, {"ImageHeight", "4000"}}},
      {"an audio track stores nothing, a later video track does",
       kMp4 + Moov(Trak(Tkhd(0, 0)) + hd),
       {{"ImageWidth", "1920"}}},
      {"a track header of 92 bytes gives no size",
       kMp4 + Moov(Trak(Tkhd(1920, 1080, 92)) + header),
       {{"ImageWidth", ""}, {"Duration", "12"}}},
      {"other track children are passed over",
       kMp4 +
           Moov(Trak(Box("edts", std::string(20, 'e')) + Box("mdia", std::string(50, 'x')) + Tkhd(320, 240))),
       {{"ImageWidth", "320"}}},
      {"user data texts",
       kMp4 + Moov(Udta(TextAtom("\xA9nam", "Caf\x8E") +
                        TextAtom("\xA9"
                                 "ART",
                                 "Ann") +
                        TextAtom("\xA9mak", "Brix") + Box("free", "xx") + TextAtom("\xA9too", "Tool"))),
       {{"Title", "Caf\xC3\xA9"}, {"Artist", "Ann"}, {"Make", "Brix"}, {"Encoder", "Tool"}}},
      {"only the first text record of an atom is read",
       kMp4 + Moov(Udta(Box("\xA9nam",
                            ByteWriter().be16(3).be16(0).bytes("OneXX").be16(3).be16(0).bytes("Two").str()) +
                        TextAtom("\xA9too", "T"))),
       {{"Title", "One"}, {"Encoder", "T"}}},
      {"the first of two titles wins",
       kMp4 + Moov(Udta(TextAtom("\xA9nam", "First") + TextAtom("\xA9nam", "Second"))),
       {{"Title", "First"}}},
      {"an empty atom ends the user data",
       kMp4 + Moov(Udta(TextAtom("\xA9nam", "T") + Box("none", "") + TextAtom("\xA9too", "after"))),
       {{"Title", "T"}, {"Encoder", ""}}},
      {"an ilst in a meta box of the user data",
       kMp4 + Moov(header +
                   Udta(Meta(Hdlr("mdir") + Ilst(TextItem("\xA9nam", "  Sea  ") + TextItem("aART", "Band") +
                                                 PairItem("trkn", 3, 12) + PairItem("disk", 1, 2, 6))))),
       {{"Title", "Sea"},
        {"AlbumArtist", "Band"},
        {"Track", "3 of 12"},
        {"Disk", "1 of 2"},
        {"Duration", "12"}}},
      {"trkn: 17 bytes give the number alone, 18 bytes a total of 0",
       kMp4 + Meta(Ilst(SizedPairItem("trkn", 17, 7, 9) + SizedPairItem("disk", 18, 2, 0))),
       {{"Track", "7"}, {"Disk", "2 of 0"}}},
      {"trkn of 16 bytes is empty, text items of another indicator too",
       kMp4 + Meta(Ilst(SizedPairItem("trkn", 16, 7, 1) + Box("\xA9nam", DataAtom(21, "\x01"s)))),
       {{"Track", ""}, {"Title", ""}}},
      {"an item with a locale is ignored; the first non-empty title wins",
       kMp4 + Meta(Ilst(TextItem("\xA9nam", "Local", 0x656E0000) + TextItem("\xA9nam", "  ") +
                        TextItem("\xA9nam", "Plain") + TextItem("\xA9nam", "Later"))),
       {{"Title", "Plain"}}},
      {"only the first inner atom of an item counts",
       kMp4 + Meta(Ilst(Box("\xA9nam", Box("mean", "x") + DataAtom(1, "No")) +
                        Box("\xA9too", DataAtom(1, "One") + DataAtom(1, "Two")))),
       {{"Title", ""}, {"Encoder", "One"}}},
      {"a data atom under 16 bytes gives an empty text",
       kMp4 +
           Meta(Ilst(Box("\xA9nam", RawBox(12, "data", ByteWriter().be32(1).be32(0).bytes("Hidden").str())) +
                     TextItem("\xA9too", "T"))),
       {{"Title", ""}, {"Encoder", "T"}}},
      {"an unknown four-letter item stores nothing",
       kMp4 + Meta(Ilst(TextItem("cprt", "Nobody") + TextItem("\xA9"
                                                              "cmt",
                                                              "Note"))),
       {{"cprt", ""}, {"Comment", "Note"}}},
      {"keys and items by index",
       kMp4 + Moov(Meta(Hdlr("mdta") +
                        Keys({"com.apple.quicktime.make", "com.apple.quicktime.creationdate",
                              "com.android.version", "com.apple.quicktime.location.ISO6709"}) +
                        Ilst(IndexItem(1, "Apple") + IndexItem(2, "2021-07-04T13:45:10+0200") +
                             IndexItem(3, "11") + IndexItem(4, "+40.7128-074.0060/") + IndexItem(0, "zero") +
                             IndexItem(5, "beyond") + IndexItem(1000, "four digits")))),
       {{"Make", "Apple"},
        {"Creationdate", "2021-07-04T13:45:10+0200"},
        {"ComAndroidVersion", "11"},
        {"LocationISO6709", "+40.7128-074.0060/"},
        {"GPSLatitude", "40 deg 42' 46.08\" N"},
        {"GPSLongitude", "74 deg 0' 21.60\" W"},
        {"GPSAltitude", ""},
        {"0", ""},
        {"1000", ""}}},
      {"a keys box of another version has no keys",
       kMp4 + Meta(Box("keys", ByteWriter().be32(1).be32(1).be32(12).fourcc("mdta").fourcc("make").str()) +
                   Ilst(IndexItem(1, "Apple") + TextItem("\xA9too", "T"))),
       {{"Make", ""}, {"Encoder", "T"}}},
      {"a key smaller than its header ends the key list",
       kMp4 + Meta(Box("keys",
                       ByteWriter()
                           .be32(0)
                           .be32(2)
                           .be32(12)
                           .fourcc("mdta")
                           .fourcc("make")
                           .be32(4)
                           .pad(12)
                           .str()) +
                   Ilst(IndexItem(1, "Apple") + IndexItem(2, "Two"))),
       {{"Make", "Apple"}}},
      {"an XMP_ box at the top and in the user data reach one child",
       kMp4 + Box("XMP_", XmpPacket("Top")) +
           Moov(Udta(Box("XMP_", XmpPacket("Inner")) + TextAtom("\xA9too", "T"))),
       {{"Title", "Top"}, {"Encoder", "T"}},
       {TQtffMeta::kXmpPriority}},
      {"64-bit sizes",
       kMp4 + LargeBox("mdat", 16 + 40, std::string(40, 'm')) + LargeBox("moov", 16, "") + header,
       {{"Duration", "12"}}},
      {"a top-level box of size 0 is not skipped: its content is read as boxes",
       kMp4 + RawBox(0, "skip", "") + header,
       {{"Duration", "12"}}},
      {"a 64-bit size of 0 ends the walk", kMp4 + LargeBox("mdat", 0, "") + header, {{"Duration", ""}}},
      {"a skip past the end ends the walk quietly",
       kMp4 + hd + RawBox(0x7FFFFFFF, "mdat", "") + header,
       {{"ImageWidth", "1920"}, {"Duration", ""}}},
      {"seven bytes after the last box are not read", kMp4 + header + "\0\0\0\x0Fmvh"s, {{"Duration", "12"}}},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TQtffMeta>(c);
}

TEST(QtffMetaTest, LocationKeyIsComparedExactly) {
  TQtffMeta reader;
  // The key differs from LocationISO6709 only in case. The value is stored, but no GPS values are
  // derived, because the check that starts the split is exact. The stored key itself is found in
  // either spelling, as the last check on this reader shows.
  reader.SetValue("locationiso6709", "+10.5+020.25/");
  EXPECT_EQ(reader.GetValue("GPSLatitude"), "");
  reader.SetValue("LocationISO6709", "+48.8577+002.2950+035.000/");
  // The split comes before the location is stored, so the GPS keys are
  // stored although the location keeps its first value.
  EXPECT_EQ(reader.GetValue("GPSLatitude"), "48 deg 51' 27.72\" N");
  EXPECT_EQ(reader.GetValue("LocationISO6709"), "+10.5+020.25/");
  // A new reader is needed, since the first value stored under a key stays. In the old one the GPS
  // keys and the location are already taken.
  TQtffMeta other;
  other.SetValue("LocationISO6709", "-33.8568+151.2153-012.5/");
  EXPECT_EQ(other.GetValue("GPSLatitude"), "33 deg 51' 24.48\" S");
  EXPECT_EQ(other.GetValue("GPSLongitude"), "151 deg 12' 55.08\" E");
  EXPECT_EQ(other.GetValue("GPSAltitude"), "-12.5");
  EXPECT_EQ(other.GetValue("LocationISO6709"), "-33.8568+151.2153-012.5/");
}

// The language code of a user-data text tells its encoding: a Macintosh
// language (below 0x400) Mac OS Roman, a packed ISO 639-2 code UTF-8, or
// UTF-16 after the mark FE FF; UTF-8 that does not decode is Mac OS Roman.
TEST(QtffMetaTest, UserDataTextsByLanguageCode) {
  constexpr std::uint16_t kEnglish = 0;            // Macintosh language 0
  // This code and the next one lie on the two sides of the boundary, 0x3FF and 0x400. Moving the
  // limit by one in either direction makes a row fail.
  constexpr std::uint16_t kLastMacintosh = 0x3FF;  // the highest Macintosh code
  constexpr std::uint16_t kFirstPacked = 0x400;
  constexpr std::uint16_t kFrench = 0x1645;  // "fra" packed
  const auto title = [](std::string_view text, std::uint16_t language) {
    return kMp4 + Moov(Udta(TextAtom("\xA9nam", text, language)));
  };
  // The byte 8E is "é" in Mac OS Roman, while C3 A9 is "é" in UTF-8 but "√©" in Mac OS Roman. When
  // UTF-8 decoding fails, the whole text is decoded again, so even the valid pair C3 A9 in the
  // mixed row comes out as "√©". In the UTF-16 row D83D DE00 is a surrogate pair for one
  // character, U+1F600, which takes four bytes in UTF-8.
  const WalkCase cases[] = {
      {"Macintosh language: Mac OS Roman", title("Caf\x8E", kEnglish), {{"Title", "Caf\xC3\xA9"}}},
      {"Macintosh language: UTF-8 bytes read as Mac OS Roman",
       title("\xC3\xA9", kLastMacintosh),
       {{"Title", "\xE2\x88\x9A\xC2\xA9"}}},  // "√©"
      {"packed language: UTF-8", title("Zo\xC3\xAB", kFirstPacked), {{"Title", "Zo\xC3\xAB"}}},
      {"packed language: UTF-16 after its mark",
       title("\xFE\xFF\x00Z\x00o\x00\xEB\xD8\x3D\xDE\x00"s, kFrench),
       {{"Title", "Zo\xC3\xAB\xF0\x9F\x98\x80"}}},  // "Zoë😀"
      {"packed language: invalid UTF-8 read as Mac OS Roman",
       title("Caf\x8E \xC3\xA9", kFrench),
       {{"Title", "Caf\xC3\xA9 \xE2\x88\x9A\xC2\xA9"}}},
      {"packed language: a mark alone gives no text", title("\xFE\xFF", kFrench), {{"Title", ""}}},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TQtffMeta>(c);
  // ffmpeg writes "und" with UTF-8 texts.
  testing::ExpectFixtureRead({"mov_accented.mov",
                              "mov_accented.mov",
                              typeid(TQtffMeta),
                              {{"Title", "Mov T\xC3\xAFtle"}, {"Artist", "Zo\xC3\xAB Bront\xC3\xAB"}}});
}

// --- ISO 6709 --------------------------------------------------------------

TEST(QtffMetaTest, Iso6709Table) {
  struct Case {
    const char* text;
    // Matching the pattern and converting the coordinates are separate steps. A text can match and
    // still give an empty latitude or longitude, and one bad coordinate does not clear the other.
    bool matches;
    const char* latitude;
    const char* longitude;
    const char* altitude;
  };
  // The place of the decimal point selects the form. After two latitude digits the value is in
  // degrees, after four in degrees and minutes, after six in degrees, minutes and seconds;
  // longitude has one digit more in each form. So -3351.411 is 33 degrees and 51.411 minutes, and
  // 0.411 minutes is 24.66 seconds. An altitude loses its leading zeros, and one of +000 gives no
  // value.
  const Case cases[] = {
      {"+48.8577+002.2950+035.000/", true, "48 deg 51' 27.72\" N", "2 deg 17' 42.00\" E", "35.000"},
      {"+40.7128-074.0060/", true, "40 deg 42' 46.08\" N", "74 deg 0' 21.60\" W", ""},
      // Degrees and decimal minutes, then degrees, minutes and seconds.
      {"-3351.411+15112.918/", true, "33 deg 51' 24.66\" S", "151 deg 12' 55.08\" E", ""},
      {"+485127.72-0021742.00+12/", true, "48 deg 51' 27.72\" N", "2 deg 17' 42.00\" W", "12"},
      {"+48.8577+002.2950-0012.5/", true, "48 deg 51' 27.72\" N", "2 deg 17' 42.00\" E", "-12.5"},
      {"+48.8577+002.2950+000/", true, "48 deg 51' 27.72\" N", "2 deg 17' 42.00\" E", ""},
      // No "." in a coordinate, or one in a place no form has.
      {"+48+002.2950/", true, "", "2 deg 17' 42.00\" E", ""},
      {"+4.5+02.2950/", true, "", "", ""},
      // The pattern lets these through; they do not convert.
      {"+1.2.3+002.2950/", true, "", "2 deg 17' 42.00\" E", ""},
      {"+4851.2.3+00217.1.1/", true, "", "", ""},
      {"+485127.7.2+0021742.00/", true, "", "2 deg 17' 42.00\" E", ""},
      {"48.8577+002.2950/", false, "", "", ""},
      {"", false, "", "", ""},
      {"+48.8577", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<TIso6709Location> location = ParseISO6709(c.text);
    // This has to be an ASSERT: if a text matched or failed against expectation, the checks below
    // would read a location that is not there or compare with strings that were not meant for it.
    ASSERT_EQ(location.has_value(), c.matches);
    if (!location) continue;
    EXPECT_EQ(location->Latitude, c.latitude);
    EXPECT_EQ(location->Longitude, c.longitude);
    EXPECT_EQ(location->Altitude, c.altitude);
  }
  // The last argument is false for a longitude, which needs three digits of degrees. "045.5" gives
  // 45 degrees 30 minutes, while "45.5" has its point where no longitude form allows it and gives
  // an empty text.
  EXPECT_EQ(FormatISO6709Coordinate('-', "045.5", false), "45 deg 30' 0.00\" W");
  EXPECT_EQ(FormatISO6709Coordinate('+', "45.5", false), "");
}

// --- HEIF items ------------------------------------------------------------

TEST(QtffMetaTest, HeifItems) {
  const std::string exif = ExifItem("Canon");
  const std::string xmp = XmpPacket("Sunset");
  const std::string exifInfe = Infe(2, 1, "Exif");
  const std::string xmpInfe = Infe(2, 2, "mime", "", "application/rdf+xml");
  // The largest size stands in the middle, so taking the first or the last one would fail.
  const std::string sizes = Iprp(Ispe(512, 512) + Ispe(4032, 3024) + Ispe(320, 240));
  // The split at byte 17 falls inside the 8-byte TIFF header, which starts at byte 10, so neither
  // extent can be read by itself. In the row without a marker the offset 2 skips "xx" and the TIFF
  // header is found at byte 6. The row with id 70000 needs version 2 of iloc as well, because the
  // other versions store ids in 16 bits. An empty list of children checks that the item was not
  // handed on at all.
  const WalkCase cases[] = {
      {"EXIF and XMP items and the largest image size",
       Heif({{exifInfe, 1, {exif}}, {xmpInfe, 2, {xmp}}}, sizes),
       {{"HeaderFileType", "heic"},
        {"Make", "Canon"},
        {"Title", "Sunset"},
        {"ImageWidth", "4032"},
        {"ImageHeight", "3024"}},
       {TQtffMeta::kXmpPriority, TQtffMeta::kExifPriority}},
      {"an item split over two extents is joined in order",
       Heif({{exifInfe, 1, {exif.substr(0, 17), exif.substr(17)}}}),
       {{"Make", "Canon"}},
       {TQtffMeta::kExifPriority}},
      {"an EXIF item without the marker is read through its header offset",
       Heif({{exifInfe, 1, {ByteWriter().be32(2).bytes("xx").bytes(TiffBlock("Nikon")).str()}}}),
       {{"Make", "Nikon"}},
       {TQtffMeta::kExifPriority}},
      {"a header offset past the item gives nothing",
       Heif({{exifInfe, 1, {ByteWriter().be32(100).bytes(TiffBlock("Nikon")).str()}}}),
       {{"Make", ""}},
       {}},
      {"item types in infe version 3 with 32-bit ids",
       Heif({{Infe(3, 70000, "Exif"), 70000, {exif}}}, "", 2),
       {{"Make", "Canon"}},
       {TQtffMeta::kExifPriority}},
      {"infe versions 0 and 1 have no item type and are never kept",
       Heif({{Infe(0, 1, "", "Exif", "application/rdf+xml"), 1, {exif}},
             {Infe(1, 2, "", "", "application/rdf+xml"), 2, {xmp}}}),
       {{"Make", ""}, {"Title", ""}},
       {}},
      {"XMP needs the exact content type",
       Heif({{Infe(2, 2, "mime", "", "application/RDF+xml"), 2, {xmp}},
             {Infe(2, 3, "mime", "", "text/plain"), 3, {xmp}}}),
       {{"Title", ""}},
       {}},
      {"an item type other than Exif or mime is discarded",
       Heif({{Infe(2, 1, "hvc1"), 1, {exif}}, {Infe(2, 4, "uri ", "urn:x"), 4, {exif}}}),
       {{"Make", ""}},
       {}},
      {"an iloc of version 3 yields no locations", Heif({{exifInfe, 1, {exif}}}, "", 3), {{"Make", ""}}, {}},
      {"a location without a matching entry is passed over",
       Heif({{exifInfe, 9, {exif}}}),
       {{"Make", ""}},
       {}},
  };
  for (const WalkCase& c : cases) testing::ExpectWalk<TQtffMeta>(c);
}

TEST(QtffMetaTest, ItemLocationForms) {
  // Built by hand: base offsets of 4 and 8 bytes, 8-byte fields, an offset
  // size of 2 (refused), and the stream position kept for the boxes after.
  const std::string exif = ExifItem("Canon");
  const std::string ftyp = Ftyp("heic");
  const auto file = [&](const std::string& iloc, std::size_t payloadAt) {
    std::string meta = Meta(Iinf({Infe(2, 1, "Exif")}) + iloc);
    std::string tail = Moov(Mvhd(0, 0, 10, 20));
    std::string bytes = ftyp + meta + tail;
    // The file is filled up to payloadAt, so the EXIF item lands exactly at the offset that the
    // case wrote into its iloc. The boxes must end before that offset, or the insertion would
    // split them. The filler reads as a box of size 0x7A7A7A7A, far past the end, which ends the
    // walk quietly.
    bytes.resize(std::max(bytes.size(), payloadAt), 'z');
    return bytes.insert(payloadAt, exif);
  };
  struct Case {
    const char* name;
    std::string file;
    const char* make;
  };
  // Both accepted forms must add base and offset to reach 500: 400 + 100 and 50 + 450. Ignoring
  // the base would read filler or box bytes and find no make. The last row names offset 500
  // correctly, so only the announced width can be the cause of the empty result.
  const Case cases[] = {
      {"a 32-bit base offset", file(Iloc(1, {{1, {{100, exif.size()}}, 400}}, 4), 500), "Canon"},
      {"a 64-bit base offset and 64-bit fields", file(Iloc(0, {{1, {{450, exif.size()}}, 50}}, 8, 8), 500),
       "Canon"},
      {"an offset size of 2 is refused", file(Iloc(1, {{1, {{500, exif.size()}}}}, 0, 2), 500), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQtffMeta reader;
    TMemoryStream stream(c.file);
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.GetValue("Make"), c.make);
    // The item bytes lie behind the movie box. Reading them moves the stream, and the reader has
    // to return to the end of the meta box to find this duration, 20 / 10.
    EXPECT_EQ(reader.GetValue("Duration"), "2") << "the walk goes on after the items";
  }
}

TEST(QtffMetaTest, WholeFileExtentYieldsNothing) {
  // An extent length of 0 stands for the whole file, which opens with a box
  // header, not EXIF.
  const std::string meta = Meta(Iinf({Infe(2, 1, "Exif")}) + Iloc(0, {{1, {{0, 0}}}}));
  TQtffMeta reader;
  // Taken as an EXIF item, the file would have the ftyp size, 20, as its header offset. The bytes
  // at 24 are the type of the meta box and not a TIFF header, and no "Exif" follows the first four
  // bytes either.
  TMemoryStream stream(Ftyp("heic") + meta + Moov(Mvhd(0, 0, 10, 20)));
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_EQ(reader.GetValue("Make"), "");
  EXPECT_EQ(reader.GetValue("Duration"), "2");
}

TEST(QtffMetaTest, WholeFileExtentsPastTheCapArePassedOver) {
  // One EXIF item of 0xFFFF extents of length 0, each the whole 2 KB file:
  // 128 MiB announced, nothing copied, and the walk goes on.
  const std::string meta = Meta(Iinf({Infe(2, 1, "Exif")}) + ManyLocations(1, 1, 0xFFFF, 1));
  const std::string file =
      Ftyp("heic") + meta + Box("free", std::string(2048, 'f')) + Moov(Mvhd(0, 0, 10, 20));
  TQtffMeta reader;
  TMemoryStream stream(file);
  // The probe is created after the file and the stream, so that building them does not count
  // towards the largest block.
  testing::AllocationProbe probe;
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  // The list of 0xFFFF extents is the largest block; no copy is made.
  EXPECT_LT(probe.Largest(), 2 * testing::kOneMiB);
  // An empty make alone would not show this, because a whole file does not parse as EXIF anyway.
  // The count of children shows that the item was dropped before it was put together.
  EXPECT_EQ(reader.Children.Count(), 0u) << "no item reached the EXIF parser";
  EXPECT_EQ(reader.GetValue("Duration"), "2");
}

TEST(QtffMetaTest, ItemBytesOfOneReadAreCapped) {
  // Five locations of one EXIF item, each 960 whole-file extents of a
  // 66 KB file (about 63 MB, under the cap of one item): four are put
  // together, then the bytes of the read reach their cap and the fifth is
  // passed over, so many locations cannot make the read quadratic.
  const std::string meta = Meta(Iinf({Infe(2, 1, "Exif")}) + ManyLocations(1, 5, 960, 5));
  std::string file = Ftyp("heic") + meta + Box("free", std::string(66000, 'f'));
  file += Moov(Mvhd(0, 0, 10, 20));
  // The file has 66,247 bytes, so one location announces 960 times that, about 63.6 million. The
  // two assertions below keep the test meaningful if a cap changes: one item must fit the cap for
  // an item, and five must exceed the cap for a read.
  const std::int64_t item = 960 * static_cast<std::int64_t>(file.size());
  ASSERT_LT(item, static_cast<std::int64_t>(TQtffMeta::kMaxItemSize));
  ASSERT_GT(5 * item, static_cast<std::int64_t>(TQtffMeta::kMaxItemBytesPerRead));
  testing::TReadCountStream stream(file);
  TQtffMeta reader;
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_EQ(reader.GetValue("Duration"), "2");
  // The lower bound shows that four locations were read in full, with the box headers on top. The
  // upper bound leaves room for half an item, so starting to copy the fifth one in full would fail
  // the test.
  EXPECT_GT(stream.BytesRead(), 4 * item);
  EXPECT_LT(stream.BytesRead(), 4 * item + item / 2);
}

// --- The entry for other readers -------------------------------------------

TEST(QtffMetaTest, LoadBoxReadsAMovieBoxInPlace) {
  const std::string moov = Moov(Mvhd(k20210704, 0, 600, 1800) + Trak(Tkhd(720, 576)));
  const std::string before(37, 'j');
  TMemoryStream stream(before + moov + "tail");
  // The box starts at an odd position in the middle of the stream, so sizes and ends have to be
  // counted from the current position and not from 0. The word "tail" behind it makes reading too
  // far visible in the position check.
  stream.Seek(static_cast<std::int64_t>(before.size()));
  TQtffMeta reader;
  reader.LoadBox(stream, static_cast<std::int64_t>(moov.size()));
  EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(before.size() + moov.size()));
  testing::ExpectValues(reader, {{"HeaderFileType", ""},
                                 {"Duration", "3"},
                                 {"CreationTime", "2021-07-04 13:45:10"},
                                 {"ImageWidth", "720"},
                                 {"ImageHeight", "576"}});
  TMemoryStream shortStream(moov);
  TQtffMeta other;
  // The size passed in is one byte more than the stream holds. LoadBox reports this as a read
  // error, unlike a top-level walk, where skipping past the end is quiet.
  EXPECT_THROW_MSG(other.LoadBox(shortStream, static_cast<std::int64_t>(moov.size()) + 1), EStreamReadError,
                   kStreamReadErrorText);
}

// --- Malformed files -------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string file;
  // True when the read ends with the stream read error, false when it ends
  // quietly.
  bool raises;
  // Only the keys listed here are compared. An empty string states that a key must have no value,
  // which marks the boxes that must not have been reached.
  Values expect;
  std::vector<std::int32_t> children = {};
};

TEST(QtffMetaTest, MalformedFilesKeepEarlierValues) {
  // The movie header and the track stand at the top level and come before the fault in each row
  // that uses this prefix. Their values, 5000 / 1000 = 5 seconds and 640 by 480, have to survive
  // whatever follows.
  const std::string before = kMp4 + Mvhd(k20210704, 0, 1000, 5000) + Trak(Tkhd(640, 480));
  const Values kept = {{"Duration", "5"}, {"ImageWidth", "640"}};
  // This box stands behind the fault. An Encoder of "After" shows that the damage stayed within
  // its own box and the walk went on; an empty one shows that the walk ended there.
  const std::string after = Udta(TextAtom("\xA9too", "After"));
  const std::string exifInfe = Infe(2, 1, "Exif");
  // The locations from ManyLocations have id 1, so with this entry of id 2 none of them matches.
  // The rows then test only the parsing of iloc, with no item read afterwards.
  const std::string otherInfe = Infe(2, 2, "Exif");
  // In the overflow row the offset 0xFFFFFFFFFFFFFFF0 plus the base 0x20 would wrap to 16, a valid
  // place in the file, so the sum has to be checked and not just compared with the end. Sizes of 7
  // and 15 are one below the two header lengths, 8 and 16. A moov with an enormous size is still
  // entered and its children read, whereas a meta box of such a size ends in the read error. The
  // track of 4000 by 3000 sits behind a child of size 0 and must not replace 640.
  const MalformedCase cases[] = {
      {"user data ending in a zero terminator",
       before + Moov(Udta(TextAtom("\xA9nam", "T") + "\0\0\0\0"s) + after),
       false,
       {{"Title", "T"}, {"Encoder", "After"}, {"Duration", "5"}}},
      {"user data with an atom of size 3",
       before + Moov(Udta(TextAtom("\xA9nam", "T") + "\0\0\0\x03zzzzzzzz"s) + after),
       false,
       {{"Title", "T"}, {"Encoder", "After"}}},
      {"a track child of size 0",
       before + Moov(Trak(RawBox(0, "edts", "") + Tkhd(4000, 3000)) + after),
       false,
       {{"ImageWidth", "640"}, {"Encoder", "After"}}},
      {"an ilst item of size 0",
       before + Meta(Ilst(TextItem("\xA9nam", "T") + RawBox(0, "\xA9too", "") + TextItem("\xA9too", "X"))) +
           after,
       false,
       {{"Title", "T"}, {"Encoder", "After"}}},
      {"an infe entry of size 0",
       before + Meta(Box("iinf", ByteWriter().be32(0).be16(2).str() + RawBox(0, "infe", "") + exifInfe)) +
           after,
       false,
       {{"Encoder", "After"}, {"Duration", "5"}}},
      {"iloc version 1: 0xFFFF items of 0xFFFF zero-width extents",
       before + Meta(Iinf({otherInfe}) + ManyLocations(1, 0xFFFF, 0xFFFF, 4)) + after,
       false,
       {{"Duration", "5"}, {"Encoder", "After"}}},
      {"iloc version 2: four billion items in a short box",
       before + Meta(Iinf({otherInfe}) + ManyLocations(2, 0xFFFFFFFFu, 0, 3)) + after,
       false,
       {{"Encoder", "After"}}},
      {"iloc version 0: more than 65,536 extents in all",
       before + Meta(ManyLocations(0, 3, 0xFFFF, 3)) + after,
       false,
       {{"Encoder", "After"}}},
      {"an extent past the end of the file",
       before + Meta(Iinf({exifInfe}) + Iloc(0, {{1, {{10, 0xFFFFFF00u}}}})) + after, true, kept},
      {"base offset plus offset overflows",
       before + Meta(Iinf({exifInfe}) + Iloc(0, {{1, {{0xFFFFFFFFFFFFFFF0ull, 10}}, 0x20}}, 8, 8)) + after,
       true, kept},
      {"an XMP_ box past the end", before + RawBox(0xFFFFFF00u, "XMP_", XmpPacket("T")), true, kept},
      {"a 64-bit size of 15 ends the walk",
       before + LargeBox("free", 15, "") + after,
       false,
       {{"Duration", "5"}, {"Encoder", ""}}},
      {"a 32-bit size of 7 ends the walk", before + RawBox(7, "free", "") + after, false, {{"Encoder", ""}}},
      {"a 64-bit size beyond every end",
       before + LargeBox("moov", 0xFFFFFFFFFFFFFFFFull, "") + after,
       false,
       {{"Encoder", "After"}}},
      {"a 64-bit meta size beyond every end",
       before + LargeBox("meta", 0x8000000000000010ull, Ilst(TextItem("\xA9nam", "T"))), true, kept},
      {"a key of 4 GB",
       before +
           Meta(Box("keys",
                    ByteWriter().be32(0).be32(1).be32(0xFFFFFFFFu).fourcc("mdta").bytes("make").str())) +
           after,
       false,
       {{"Encoder", "After"}}},
      {"a text of 4 GB",
       before +
           Meta(Ilst(Box("\xA9nam",
                         RawBox(0xFFFFFFFFu, "data", ByteWriter().be32(1).be32(0).bytes("Cut").str())))) +
           after,
       false,
       {{"Title", "Cut"}, {"Encoder", "After"}}},
      {"infe strings without zero bytes stop at the entry's end",
       before +
           Meta(Box("iinf",
                    ByteWriter().be32(0).be16(1).str() +
                        FullBox("infe", 2, ByteWriter().be16(1).be16(0).fourcc("mime").bytes("name").str())) +
                Iloc(0, {{1, {{0, 4}}}})) +
           after,
       false,
       {{"Encoder", "After"}}},
      {"infe strings of megabytes without zero bytes stop at the text cap",
       before +
           Meta(Box("iinf", ByteWriter().be32(0).be16(1).str() +
                                RawBox(0x7FFFFFFF, "infe",
                                       ByteWriter().u8(2).pad(3).be16(1).be16(0).fourcc("mime").str() +
                                           std::string(3 * kMaxTextBytes + 100, 'A')))) +
           after,
       false,
       {{"Encoder", "After"}}},
      {"a cut movie header",
       kMp4 + Mvhd(1, 1, 1, 1).substr(0, 20),
       true,
       {{"HeaderFileType", "mp42"}, {"Duration", ""}}},
      {"a cut track header", before + Trak(Tkhd(1, 1)).substr(0, 60), true, kept},
      {"an EXIF item of nothing but zero bytes after the marker",
       Heif({{exifInfe,
              1,
              {"\0\0\0\x06"
               "Exif\0\0\0\0"s}}}),
       true,
       {{"HeaderFileType", "heic"}, {"Make", ""}}},
      {"an empty file", "", true, {}},
      {"a cut first header",
       "\0\0\0\x14"s
       "fty",
       true,
       {}},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TQtffMeta reader;
    // The same limit of 2 MiB applies to every row, including those whose size fields claim about
    // 4 GB. A claimed size must therefore be held against the bytes that remain before memory is
    // taken for it.
    testing::ExpectMalformedRead(
        reader, {c.file, c.raises ? testing::ReadEnd::StreamReadError() : testing::ReadEnd::Completes(),
                 2 * testing::kOneMiB, "no copy beyond the bytes that remain", c.expect});
  }
}

TEST(QtffMetaTest, EveryExtentZeroWidthKeepsTheListSmall) {
  // 0xFFFF items of 0xFFFF extents that take no bytes: four billion
  // extents announced, at most 65,536 kept, memory and time bounded.
  const std::string file =
      kMp4 + Meta(Iinf({Infe(2, 2, "Exif")}) + ManyLocations(1, 0xFFFF, 0xFFFF, 0xFFFF)) + Mvhd(0, 0, 1, 9);
  // Here all 0xFFFF announced items are present, at 8 bytes each, so the box takes about half a
  // megabyte and its shortness cannot end the list. What has to end it is the limit on extents.
  // The duration comes from a header behind the meta box and shows that the walk continued.
  TQtffMeta reader;
  TMemoryStream stream(file);
  testing::AllocationProbe probe;
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_LT(probe.Largest(), 4 * testing::kOneMiB);
  EXPECT_EQ(reader.GetValue("Duration"), "9");
}

// A header followed by zeros (a recording preallocated, a download broken
// off): a box type with a zero byte ends the walk, and a child smaller than
// its header ends a meta or property box, so the zeros are not walked a few
// bytes at a time.
TEST(QtffMetaTest, HeaderThenZeros) {
  const std::string header = Mvhd(k20210704, 0, 1000, 5000) + Trak(Tkhd(640, 480));
  const std::string moov = Moov(header + Udta(TextAtom("\xA9nam", "Clip")));
  const std::string heif = Heif({{Infe(2, 1, "Exif"), 1, {ExifItem("Canon")}}}, Iprp(Ispe(4032, 3024)));
  const Values movie = {{"Duration", "5"}, {"ImageWidth", "640"}, {"Title", "Clip"}};
  // The rows end where the zeros are to begin. Where a box is cut, its claimed size reaches beyond
  // its content, as with a moov of 0x1000 bytes, so the reader meets the zeros while it is still
  // inside that box. In the last row both iprp and ipco are open at that point, and each level has
  // to stop on the zeros.
  const testing::ZeroTailCase cases[] = {
      {"a whole MP4, then zeros", kMp4 + Box("mdat", std::string(64, 'm')) + moov, movie},
      {"a movie box first, its media data cut short",
       kMp4 + moov + RawBox(0x10000, "mdat", std::string(64, 'm')), movie},
      {"cut inside the movie box, after the movie header",
       kMp4 + RawBox(0x1000, "moov", header + RawBox(0x200, "udta", "")),
       {{"Duration", "5"}, {"ImageWidth", "640"}}},
      {"cut inside a track",
       kMp4 + RawBox(0x1000, "moov", Mvhd(0, 0, 1000, 5000) + RawBox(0x800, "trak", "")),
       {{"Duration", "5"}}},
      {"a whole HEIF image, then zeros", heif, {{"Make", "Canon"}, {"ImageWidth", "4032"}}},
      {"a meta box whose children run into the zeros",
       Ftyp("heic") + RawBox(0x7FFFFFFF, "meta", "\0\0\0\0"s + Iprp(Ispe(800, 600))),
       {{"ImageWidth", "800"}}},
      {"a property container that runs into the zeros",
       Ftyp("heic") + Meta(RawBox(0x20000000, "iprp", RawBox(0x1FFFFFF0, "ipco", Ispe(800, 600)))),
       {{"ImageWidth", "800"}}},
  };
  for (const testing::ZeroTailCase& c : cases) testing::ExpectZeroTail<TQtffMeta>(c);
}

// A large file that holds a head, zero bytes, and a tail at its end; counts
// the bytes read, to show that media data is passed over unread.
class TSparseStream final : public TStream {
 public:
  // The tail must start at or after the end of the head. The bytes between them are not stored,
  // which lets a test use a file of gigabytes with a few hundred bytes of memory.
  TSparseStream(std::string head, std::int64_t at, std::string tail)
      : head_(std::move(head)), at_(at), tail_(std::move(tail)) {}
  std::int64_t Size() const override { return at_ + static_cast<std::int64_t>(tail_.size()); }
  std::int64_t BytesRead() const { return read_; }

 protected:
  std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) override {
    // A read that crosses the end is cut to the bytes that are left and returns the smaller count.
    // The position must not lie beyond Size().
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count, Size() - position));
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t p = position + static_cast<std::int64_t>(i);
      // Zero is the value of a byte in the gap, and the two checks below replace it when the
      // position falls in the head or the tail.
      char c = '\0';
      if (p < static_cast<std::int64_t>(head_.size())) c = head_[static_cast<std::size_t>(p)];
      if (p >= at_) c = tail_[static_cast<std::size_t>(p - at_)];
      static_cast<char*>(buffer)[i] = c;
    }
    // Bytes from the gap count as well, so a reader that went through the media data and did not
    // skip it would show up in the total.
    read_ += static_cast<std::int64_t>(n);
    return n;
  }

 private:
  std::string head_;
  std::int64_t at_;
  std::string tail_;
  std::int64_t read_ = 0;
};

TEST(QtffMetaTest, MediaDataIsNeverRead) {
  // A 3 GB file: ftyp, a 64-bit mdat, then the movie box at its end.
  const std::int64_t mdat = std::int64_t{3} << 30;
  const std::string moov = Moov(Mvhd(k20210704, 0, 1000, 60000) + Trak(Tkhd(1920, 1080)));
  const std::string head =
      kMp4 + ByteWriter().be32(1).fourcc("mdat").be64(static_cast<std::uint64_t>(mdat)).str();
  // A box size includes its own header, so the 16 header bytes are part of the 3 GB and the movie
  // box starts at 20 + 3,221,225,472. That is beyond the range of a signed 32-bit position, so the
  // skip must be computed in 64 bits.
  const auto moovAt = static_cast<std::int64_t>(kMp4.size()) + mdat;
  TSparseStream stream(head, moovAt, moov);
  TQtffMeta reader;
  reader.LoadFromStream(stream);
  testing::ExpectValues(
      reader, {{"Duration", "60"}, {"ImageWidth", "1920"}, {"CreationTime", "2021-07-04 13:45:10"}});
  // The file holds only 252 stored bytes: 20 of ftyp, 16 of mdat header and 216 of movie box. The
  // limit leaves room for reading some of them twice, but not for going through the media data.
  EXPECT_LT(stream.BytesRead(), 1024);
}

}  // namespace
}  // namespace brix
