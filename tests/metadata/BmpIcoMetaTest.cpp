// The bitmap and icon readers: fixtures made by ImageMagick
// (tests/fixtures/make-fixtures.sh) through the registry, then headers and
// directories built byte by byte, and files cut short, which raise the
// stream read error having stored nothing and allocated little.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "metadata/Stream.h"
#include "metadata/readers/BmpIcoMeta.h"
#include "support/ByteWriter.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;
using Values = std::map<std::string, std::string>;

// Every value the reader holds, by lower-cased key.
Values AllValues(const TMetaData& reader) {
  return Values(reader.Values.Items().begin(), reader.Values.Items().end());
}

// Reads a built file with a reader of the class: it raises nothing and
// stores exactly the values given.
template <class Reader>
void ExpectStoredValues(const std::string& file, const Values& expect) {
  Reader reader;
  TMemoryStream stream(file);
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_EQ(AllValues(reader), expect);
}

// --- Building files --------------------------------------------------------

// The 14-byte file header, then a DIB header of headerSize bytes whose first
// fields are the width and height (16-bit for the core header), padded out.
std::string Bitmap(std::uint32_t headerSize, std::int32_t width, std::int32_t height) {
  ByteWriter w;
  w.bytes("BM").le32(0).le32(0).le32(14 + headerSize).le32(headerSize);
  if (headerSize == TBmpMeta::kCoreHeaderSize) {
    w.le16(static_cast<std::uint16_t>(width)).le16(static_cast<std::uint16_t>(height));
  } else {
    w.le32(static_cast<std::uint32_t>(width)).le32(static_cast<std::uint32_t>(height));
  }
  const std::size_t written = w.size() - 14;
  if (headerSize > written) w.pad(headerSize - written);
  w.pad(16, 0xAB);  // a few pixels
  return w.str();
}

// A directory header and one 16-byte entry per (width, height) byte pair.
std::string IconDirectory(std::uint16_t type, std::uint16_t count,
                          const std::vector<std::pair<std::uint8_t, std::uint8_t>>& sizes,
                          std::uint16_t reserved = 0) {
  ByteWriter w;
  w.le16(reserved).le16(type).le16(count);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
  for (const auto& [width, height] : sizes) {
    // Colours, reserved, planes or hotspot x, bit count or hotspot y, data
    // size and offset.
    w.u8(width).u8(height).u8(0).u8(0).le16(1).le16(32).le32(40).le32(offset);
    offset += 40;
  }
  return w.str();
}
std::string Icon(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& sizes) {
  return IconDirectory(TIcoMeta::kIconType, static_cast<std::uint16_t>(sizes.size()), sizes) +
         std::string(40 * sizes.size(), '\x11');
}

// --- Fixtures through the registry ----------------------------------------

TEST(BmpIcoMetaTest, Fixtures) {
  struct Case {
    const char* file;
    const char* readAs;  // the name the registry is asked about
    const std::type_info& reader;
    Values expect;
  };
  const Values bitmap = {{"imagewidth", "100"}, {"imageheight", "50"}};
  const Values icon = {{"imagecount", "3"},
                       {"imagewidth", "256"},
                       {"imageheight", "256"},
                       {"smallestimagewidth", "16"},
                       {"smallestimageheight", "16"}};
  const Case cases[] = {
      {"bmp_os2core_100x50.bmp", "a.bmp", typeid(TBmpMeta), bitmap},
      {"bmp_win40_100x50.bmp", "a.BMP", typeid(TBmpMeta), bitmap},
      {"bmp_v5_100x50.bmp", "a.bmp", typeid(TBmpMeta), bitmap},
      {"ico_256_32_16.ico", "a.ico", typeid(TIcoMeta), icon},
      {"ico_256_32_16.ico", "a.Cur", typeid(TIcoMeta), icon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.readAs);
    const auto reader =
        testing::ExpectFixtureRead({c.file, c.readAs, c.reader, c.expect, std::vector<std::int32_t>{}});
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(AllValues(*reader), c.expect);
    EXPECT_EQ(reader->GetIntValue("ImageWidth"), std::stoi(c.expect.at("imagewidth")));
  }
}

// --- Bitmap headers ----------------------------------------------------------

TEST(BmpIcoMetaTest, BitmapHeaders) {
  struct Case {
    const char* name;
    std::string file;
    Values expect;
  };
  const Case cases[] = {
      {"top-down Windows bitmap keeps the height's sign",
       Bitmap(40, 640, -480),
       {{"imagewidth", "640"}, {"imageheight", "-480"}}},
      {"OS/2 1.x core header", Bitmap(12, 100, 50), {{"imagewidth", "100"}, {"imageheight", "50"}}},
      {"OS/2 2.x 16-byte header", Bitmap(16, 100, 50), {{"imagewidth", "100"}, {"imageheight", "50"}}},
      {"OS/2 2.x 64-byte header", Bitmap(64, 100, 50), {{"imagewidth", "100"}, {"imageheight", "50"}}},
      {"V4 header", Bitmap(108, 7, 3), {{"imagewidth", "7"}, {"imageheight", "3"}}},
      {"core header sizes are unsigned",
       Bitmap(12, 0xFFFF, 0x8000),
       {{"imagewidth", "65535"}, {"imageheight", "32768"}}},
      {"zero sides are stored", Bitmap(40, 0, 0), {{"imagewidth", "0"}, {"imageheight", "0"}}},
      {"32-bit extremes",
       Bitmap(40, INT32_MIN, INT32_MAX),
       {{"imagewidth", "-2147483648"}, {"imageheight", "2147483647"}}},
      {"an unknown header size is read as a Windows one",
       Bitmap(0, 5, 6),
       {{"imagewidth", "5"}, {"imageheight", "6"}}},
      {"no BM signature", "BA" + Bitmap(40, 640, 480).substr(2), {}},
      {"signature in lower case", "bm" + Bitmap(40, 640, 480).substr(2), {}},
      {"an icon", Icon({{16, 16}}), {}},
      {"one byte", "B", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectStoredValues<TBmpMeta>(c.file, c.expect);
  }
}

// --- Icon directories --------------------------------------------------------

TEST(BmpIcoMetaTest, IconDirectories) {
  struct Case {
    const char* name;
    std::string file;
    Values expect;
  };
  const auto sizes = [](const char* count, const char* w, const char* h, const char* sw, const char* sh) {
    return Values{{"imagecount", count},
                  {"imagewidth", w},
                  {"imageheight", h},
                  {"smallestimagewidth", sw},
                  {"smallestimageheight", sh}};
  };
  const Case cases[] = {
      {"0 means 256", Icon({{16, 16}, {32, 32}, {0, 0}}), sizes("3", "256", "256", "16", "16")},
      // The second entry's height beats 16 and its width undercuts 48, so
      // it becomes both the largest and the smallest pair.
      {"48x16 then 32x32", Icon({{48, 16}, {32, 32}}), sizes("2", "32", "32", "32", "32")},
      {"pairs are taken whole from one entry", Icon({{16, 48}, {48, 16}}),
       sizes("2", "48", "16", "48", "16")},
      {"a later entry no larger and no smaller changes nothing", Icon({{32, 32}, {32, 32}, {32, 16}}),
       sizes("3", "32", "32", "32", "16")},
      {"one side only 0", Icon({{0, 16}}), sizes("1", "256", "16", "256", "16")},
      {"a cursor is read like an icon", IconDirectory(TIcoMeta::kCursorType, 2, {{32, 32}, {64, 64}}),
       sizes("2", "64", "64", "32", "32")},
      {"count 0 stores nothing", IconDirectory(TIcoMeta::kIconType, 0, {}), {}},
      // Entries past the count are not read.
      {"count below the entries", IconDirectory(TIcoMeta::kIconType, 1, {{16, 16}, {0, 0}}),
       sizes("1", "16", "16", "16", "16")},
      // Only the sizes are read; the rest of the last entry is passed over.
      {"last entry cut after its sizes",
       IconDirectory(TIcoMeta::kIconType, 2, {{16, 16}, {24, 24}}).substr(0, 6 + 16 + 2),
       sizes("2", "24", "24", "16", "16")},
      {"type 0", IconDirectory(0, 1, {{16, 16}}), {}},
      {"type 3", IconDirectory(3, 1, {{16, 16}}), {}},
      {"type in the high byte", IconDirectory(0x0100, 1, {{16, 16}}), {}},
      {"reserved word not 0", IconDirectory(TIcoMeta::kIconType, 1, {{16, 16}}, 1), {}},
      {"a bitmap", Bitmap(40, 16, 16), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectStoredValues<TIcoMeta>(c.file, c.expect);
  }
}

// --- Malformed files ---------------------------------------------------------

TEST(BmpIcoMetaTest, CutFilesRaiseAndStoreNothing) {
  struct Case {
    const char* name;
    std::string file;
    bool icon;
  };
  const std::string windows = Bitmap(40, 640, 480);
  const std::string core = Bitmap(12, 100, 50);
  const std::string three = Icon({{16, 16}, {32, 32}, {48, 48}});
  const Case cases[] = {
      {"signature alone", "BM", false},
      {"cut inside the header size", windows.substr(0, 16), false},
      {"cut inside the width", windows.substr(0, 20), false},
      {"cut inside the height", windows.substr(0, 25), false},
      {"core header cut inside the height", core.substr(0, 21), false},
      // A directory that claims every entry a u16 can count.
      {"count 65535 with 3 entries",
       IconDirectory(TIcoMeta::kIconType, 65535, {{16, 16}, {32, 32}, {48, 48}}), true},
      {"count 4 with 3 entries", IconDirectory(TIcoMeta::kIconType, 4, {{16, 16}, {32, 32}, {48, 48}}), true},
      {"last entry cut between its sizes", three.substr(0, 6 + 32 + 1), true},
      {"no count", three.substr(0, 5), true},
      {"no type", three.substr(0, 3), true},
      {"empty icon", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TMetaData> reader;
    if (c.icon) {
      reader = std::make_unique<TIcoMeta>();
    } else {
      reader = std::make_unique<TBmpMeta>();
    }
    testing::ExpectMalformedRead(*reader, {c.file, testing::ReadEnd::StreamReadError(), 1024u, "", {}});
    EXPECT_EQ(reader->Values.Count(), 0u);
  }
}

TEST(BmpIcoMetaTest, DirectoryHeader) {
  struct Case {
    std::uint16_t reserved;
    std::uint16_t type;
    bool valid;
  };
  const Case cases[] = {{0, 1, true},  {0, 2, true},  {0, 0, false},
                        {0, 3, false}, {1, 1, false}, {0xFFFF, 2, false}};
  for (const Case& c : cases) {
    TMemoryStream stream(ByteWriter().le16(c.reserved).le16(c.type).le16(9).str());
    EXPECT_EQ(TIcoMeta::ReadDirectoryHeader(stream), c.valid) << c.reserved << "/" << c.type;
    EXPECT_EQ(stream.Position(), 4);
  }
}

}  // namespace
}  // namespace brix
