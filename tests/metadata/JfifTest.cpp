// The JFIF header and the JPS stereo descriptor, built byte by byte: the
// version text, density units, the mono and stereo layouts, half-size flags,
// descriptors longer than four bytes, comments, and blocks that end early.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "metadata/Stream.h"
#include "metadata/readers/Jfif.h"
#include "support/ByteWriter.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

using testing::ByteWriter;

// The JFIF block after "JFIF" and its zero byte.
std::string JfifBlock(std::uint8_t major, std::uint8_t minor, std::uint8_t units, std::uint16_t x,
                      std::uint16_t y, std::uint8_t thumbWidth = 0, std::uint8_t thumbHeight = 0) {
  // Nine bytes in all, with both densities high byte first. The thumbnail's width and height are
  // the last two, and its pixels, if a case wants them, are appended by the caller.
  return ByteWriter().u8(major).u8(minor).u8(units).be16(x).be16(y).u8(thumbWidth).u8(thumbHeight).str();
}

// The JPS block from the low byte of the descriptor length on.
std::string JpsBlock(std::uint8_t flags, std::uint8_t layout, std::uint8_t type,
                     std::string_view comment = "", std::uint8_t separation = 0,
                     std::string_view extraDescriptor = "") {
  // The length byte counts the separation, flags, layout and type bytes plus any extra ones, but
  // not itself or the comment. Three extra bytes make it 7. The comment has its own 16-bit length,
  // high byte first, right after the descriptor.
  return ByteWriter()
      .u8(static_cast<std::uint8_t>(4 + extraDescriptor.size()))
      .u8(separation)
      .u8(flags)
      .u8(layout)
      .u8(type)
      .bytes(extraDescriptor)
      .be16(static_cast<std::uint16_t>(comment.size()))
      .bytes(comment)
      .str();
}

struct BlockCase {
  const char* name;
  std::string block;
  // Expected GetValue per key; "" means no value.
  std::map<std::string, std::string> expect;
  // Set when the block is too short for a field that must be there; the values in expect are
  // checked all the same.
  bool throws = false;
};

// Shared by both readers in this file. Reader needs a default constructor, LoadFromStream and
// GetValue. It cannot be deduced from the cases, so callers name it.
template <class Reader>
void RunCases(const std::vector<BlockCase>& cases) {
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader for each case keeps a value from an earlier block from answering for one that
    // is missing here.
    Reader reader;
    TMemoryStream stream(c.block);
    if (c.throws) {
      // Checks the message as well as the type, so an error of the same type with another text
      // does not pass.
      EXPECT_THROW_MSG(reader.LoadFromStream(stream), EStreamReadError, kStreamReadErrorText);
    } else {
      EXPECT_NO_THROW(reader.LoadFromStream(stream));
    }
    for (const auto& [key, value] : c.expect) EXPECT_EQ(reader.GetValue(key), value) << key;
  }
}

TEST(JfifTest, VersionAndUnitTexts) {
  // The minor number is padded to two digits but not cut to them: 1 gives "01", 10 stays "10" and
  // 255 keeps all three.
  EXPECT_EQ(FormatJfifVersion(1, 1), "1.01");
  EXPECT_EQ(FormatJfifVersion(1, 2), "1.02");
  EXPECT_EQ(FormatJfifVersion(2, 10), "2.10");
  EXPECT_EQ(FormatJfifVersion(255, 255), "255.255");
  EXPECT_EQ(JfifUnitName(0), "None");
  EXPECT_EQ(JfifUnitName(1), "inches");
  EXPECT_EQ(JfifUnitName(2), "cm");
  // Units above 2 have no name, and this empty text is why the header with units 5 below ends up
  // without a ResolutionUnit.
  EXPECT_EQ(JfifUnitName(3), "");
  EXPECT_EQ(JfifUnitName(255), "");
}

TEST(JfifTest, Headers) {
  // A zero major version, density or thumbnail side counts as absent and stores nothing, while
  // units 0 do store a text. The cut block keeps 8 of its 9 bytes and lacks only the thumbnail
  // height; the version was complete, yet it must not appear.
  RunCases<TJFIF>({
      {"1.01, 72 dpi, no thumbnail",
       JfifBlock(1, 1, 1, 72, 72),
       {{"JFIFVersion", "1.01"},
        {"ResolutionUnit", "inches"},
        {"XResolution", "72"},
        {"YResolution", "72"},
        {"ThumbnailWidth", ""},
        {"ThumbnailHeight", ""}}},
      {"major 0 stores no version; units 0 are None",
       JfifBlock(0, 2, 0, 1, 1),
       {{"JFIFVersion", ""}, {"ResolutionUnit", "None"}, {"XResolution", "1"}}},
      {"unknown units and zero densities store nothing",
       JfifBlock(1, 2, 5, 0, 0),
       {{"JFIFVersion", "1.02"}, {"ResolutionUnit", ""}, {"XResolution", ""}, {"YResolution", ""}}},
      {"centimetres, the largest densities and a thumbnail size",
       JfifBlock(1, 2, 2, 65535, 300, 160, 120) + std::string(10, '\x7F'),
       {{"ResolutionUnit", "cm"},
        {"XResolution", "65535"},
        {"YResolution", "300"},
        {"ThumbnailWidth", "160"},
        {"ThumbnailHeight", "120"}}},
      // The fields are all read before anything is stored.
      {"block cut inside the thumbnail size",
       JfifBlock(1, 1, 1, 72, 72).substr(0, 8),
       {{"JFIFVersion", ""}},
       true},
      {"empty block", "", {}, true},
  });
}

TEST(JfifTest, StereoDescriptors) {
  // 300 is 0x012C, so both bytes of the comment length matter; a reader using only the low byte
  // would stop after 44 characters.
  const std::string comment300(300, 'c');
  // The media type decides what a layout number means: 1 is "Left Eye" for mono but "Interleaved"
  // for stereo, and 2 is "Right Eye" or "Side By Side". Flag bit 0 halves the height and bit 1 the
  // width, so 3 sets both and 0xFC neither. Without a comment the block is 7 bytes long, and
  // keeping 5 removes just the comment length. Values stored by then stay, unlike in the JFIF
  // header. A comment that claims 64 bytes and has two yields "sh" without an error.
  RunCases<TJPS>({
      {"stereo side by side, full size, no comment",
       JpsBlock(0, 2, 1),
       {{"JPSType", "Stereo"},
        {"JPSLayout", "Side By Side"},
        {"JPSHeightFlag", "Full height"},
        {"JPSWidthFlag", "Full width"},
        {"JPSComment", ""}}},
      {"mono left eye, half height and width",
       JpsBlock(3, 1, 0),
       {{"JPSType", "Mono"},
        {"JPSLayout", "Left Eye"},
        {"JPSHeightFlag", "Half height"},
        {"JPSWidthFlag", "Half width"}}},
      {"mono both eyes, half height only",
       JpsBlock(1, 0, 0),
       {{"JPSLayout", "Both Eyes"}, {"JPSHeightFlag", "Half height"}}},
      {"mono right eye, half width only",
       JpsBlock(2, 2, 0),
       {{"JPSLayout", "Right Eye"}, {"JPSHeightFlag", "Full height"}, {"JPSWidthFlag", "Half width"}}},
      {"stereo interleaved", JpsBlock(0, 1, 1), {{"JPSLayout", "Interleaved"}}},
      {"stereo over under", JpsBlock(0, 3, 1), {{"JPSLayout", "Over Under"}}},
      {"stereo anaglyph, other flag bits ignored",
       JpsBlock(0xFC, 4, 1),
       {{"JPSLayout", "Anaglyph"}, {"JPSHeightFlag", "Full height"}, {"JPSWidthFlag", "Full width"}}},
      {"stereo layout 0 has no text", JpsBlock(0, 0, 1), {{"JPSType", "Stereo"}, {"JPSLayout", ""}}},
      {"mono layout 3 has no text", JpsBlock(0, 3, 0), {{"JPSType", "Mono"}, {"JPSLayout", ""}}},
      {"unknown media type: neither type nor layout",
       JpsBlock(0, 1, 2, "note"),
       {{"JPSType", ""}, {"JPSLayout", ""}, {"JPSHeightFlag", "Full height"}, {"JPSComment", "note"}}},
      {"separation and a 300-byte comment",
       JpsBlock(0, 2, 1, comment300, 40),
       {{"JPSType", "Stereo"},
        {"JPSLayout", "Side By Side"},
        {"JPSHeightFlag", "Full height"},
        {"JPSWidthFlag", "Full width"},
        {"JPSComment", comment300}}},
      {"a longer descriptor is passed over to the comment",
       JpsBlock(0, 2, 1, "after", 0, "\x01\x02\x03"),
       {{"JPSLayout", "Side By Side"}, {"JPSComment", "after"}}},
      {"comment longer than the block: what is there",
       JpsBlock(0, 2, 1).substr(0, 5) + ByteWriter().be16(0x40).bytes("sh").str(),
       {{"JPSComment", "sh"}}},
      // The descriptor's values are stored before the comment length is read.
      {"block cut before the comment length",
       JpsBlock(0, 2, 1).substr(0, 5),
       {{"JPSType", "Stereo"}, {"JPSLayout", "Side By Side"}, {"JPSComment", ""}},
       true},
      {"block cut inside the descriptor", JpsBlock(0, 2, 1).substr(0, 3), {{"JPSType", ""}}, true},
  });
}

}  // namespace
}  // namespace brix
