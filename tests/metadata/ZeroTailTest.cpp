// Every reader on a real file followed by a long run of zero bytes: what a
// file preallocated by a recorder, or filled up after its download broke
// off, looks like. The values of the real part stay as they are, and no
// reader walks the zeros: it stops within a bounded distance of the real
// bytes, whether the file is whole or cut short anywhere inside.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "metadata/MetaData.h"
#include "metadata/MetaFileFactory.h"
#include "metadata/Stream.h"
#include "metadata/readers/SvgMeta.h"
#include "support/MetadataFixtures.h"
#include "support/ReadCountStream.h"

namespace brix {
namespace {

using testing::ReadMetadataFixture;
using testing::TReadCountStream;

// 256 MiB of zeros: a reader that walked them eight bytes at a time would
// read all of them, far past every bound below.
constexpr std::int64_t kZeros = std::int64_t{256} << 20;
// The most a reader may read past the real bytes: a resynchronising search
// (Ogg pages, stray GIF terminators) gives up after 1 MiB without a find.
constexpr std::int64_t kBound = std::int64_t{2} << 20;

// Every value of a reader tree, keyed by the class path of its reader.
using TreeValues = std::map<std::string, std::string>;

void Collect(const TMetaData& reader, const std::string& path, TreeValues& values) {
  for (const auto& [key, value] : reader.Values.Items()) values[path + "/" + key] = value;
  for (std::size_t i = 0; i < reader.Children.Count(); ++i) {
    const TMetaData& child = reader.Children[i];
    Collect(child, path + "/" + typeid(child).name() + "#" + std::to_string(child.Priority), values);
  }
}

// A read as the item makes it: an exception ends it, the values stay.
TreeValues Load(const std::string& name, TStream& stream) {
  ResetMetaKeyCatalogForTesting();
  std::unique_ptr<TMetaData> reader = TMetaFileFactory::CreateForFile(name);
  if (reader == nullptr) {
    ADD_FAILURE() << "no reader for " << name;
    return {};
  }
  try {
    reader->LoadFromStream(stream);
  } catch (const std::exception&) {
  }
  TreeValues values;
  Collect(*reader, "", values);
  return values;
}

struct Fixture {
  const char* name;
  // The zeros leave the values as they are: false for the formats whose
  // directory sits at the very end of the file (a zip archive, the IPTC
  // trailer of a JPEG), which zeros after it hide.
  bool sameValues = true;
  // What may be read beyond the real bytes.
  std::int64_t bound = kBound;
};

// One file of every format the readers take from a stream.
const Fixture kFixtures[] = {
    {"jpeg_exif_mm.jpg"},
    {"jpeg_xmpext_inorder.jpg"},
    {"jpeg_axs_trailer.jpg", false},
    {"jpeg_stereo.jps"},
    {"t_mm.tif"},
    {"t_ii.tif"},
    {"t.orf"},
    {"t.rw2"},
    {"png_tagged.png"},
    {"gif_xmp.gif"},
    {"gif_anim3.gif"},
    {"bmp_v5_100x50.bmp"},
    {"ico_256_32_16.ico"},
    {"psd_tagged.psd"},
    {"xcf_v003_tagged.xcf"},
    {"xcf_v011_precision.xcf"},
    {"svg_640x480.svg", true, TSvgMeta::kMaxReadSize},
    {"jp2_640x480.jp2"},
    {"jxl_container.jxl"},
    {"office_report.docx", false},
    {"office_minutes.odt", false},
    {"font_brix_sans.otf"},
    {"exe_pe32.exe"},
    {"c.mp4"},
    {"loc.mov"},
    {"a.m4a"},
    {"a.heic"},
    {"a.avif"},
    {"wav_info.wav"},
    {"avi_320x240.avi"},
    {"webp_xmp.webp"},
    {"wma_tags.wma"},
    {"wmv_album.wmv"},
    {"a.mp3"},
    {"a.flac"},
    {"a.ogg"},
    {"a.opus"},
    {"a.aiff"},
    {"a.webm"},
    {"a.mka"},
    {"a.m2v"},
};

TEST(ZeroTail, WholeFilesKeepTheirValuesAndTheZerosStayUnread) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const std::string bytes = ReadMetadataFixture(f.name);
    TMemoryStream alone(bytes);
    const TreeValues expected = Load(f.name, alone);
    TReadCountStream padded(bytes, kZeros);
    const TreeValues values = Load(f.name, padded);
    if (f.sameValues) {
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(values, expected);
    }
    EXPECT_LE(padded.BytesRead(), static_cast<std::int64_t>(bytes.size()) + f.bound);
  }
}

// Cut at a quarter, a half and three quarters of the file: inside its
// headers or inside its media data, then zeros.
TEST(ZeroTail, CutFilesStopSoonAfterTheCut) {
  for (const Fixture& f : kFixtures) {
    const std::string bytes = ReadMetadataFixture(f.name);
    for (int quarter = 1; quarter <= 3; ++quarter) {
      const std::size_t cut = bytes.size() * static_cast<std::size_t>(quarter) / 4;
      SCOPED_TRACE(std::string(f.name) + " cut at " + std::to_string(cut));
      TReadCountStream padded(bytes.substr(0, cut), kZeros);
      Load(f.name, padded);
      EXPECT_LE(padded.BytesRead(), static_cast<std::int64_t>(cut) + f.bound);
    }
  }
}

// Nothing but zeros, which a reader is given whatever a file's name says.
TEST(ZeroTail, NothingButZeros) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    TReadCountStream zeros("", kZeros);
    Load(f.name, zeros);
    EXPECT_LE(zeros.BytesRead(), f.bound);
  }
}

}  // namespace
}  // namespace brix
