// Black-box runs that name files after the values their readers give:
// photos, camera raw files, music, movies, images, drawings, fonts,
// executables and office documents. One table of cases, each a mask and the
// files written into p/ (a fixture, or bytes made from one) with the path
// each must be renamed to. Every case runs first in test mode, whose result
// lines must predict each new path and which leaves p/ as it was, then for
// real, after which p/ holds exactly the new paths, each with the bytes of
// the file it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/CliHarness.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

// The bytes of a file of a case, made when the case runs.
using MakeBytes = std::function<std::string()>;

MakeBytes Fixture(const std::string& name) {
  return [name] { return ReadMetadataFixture(name); };
}

MakeBytes Text(const std::string& text) {
  return [text] { return text; };
}

// The fixture's bytes with its one DateTimeOriginal text replaced by another
// of the same length.
MakeBytes WithDate(const std::string& name, const std::string& date) {
  return [name, date] {
    std::string bytes = ReadMetadataFixture(name);
    const std::string original = "2021:07:04 13:45:10";
    const std::size_t at = bytes.find(original);
    EXPECT_NE(at, std::string::npos) << name;
    EXPECT_EQ(bytes.find(original, at + 1), std::string::npos) << name;
    EXPECT_EQ(date.size(), original.size());
    if (at != std::string::npos) bytes.replace(at, original.size(), date);
    return bytes;
  };
}

// The signature and file-type boxes of a JPEG 2000 fixture, then a
// codestream box of length 0 (it runs to the end of the file), then a header
// box of 64x48.
MakeBytes Jp2WithHeaderAfterOpenCodestream() {
  return [] {
    const std::string jp2 = ReadMetadataFixture("jp2_640x480.jp2");
    const std::string tail =
        std::string("\0\0\0\0jp2c", 8) +
        std::string("\0\0\0\x1Ejp2h\0\0\0\x16ihdr\0\0\0\x30\0\0\0\x40\0\x03\x07\x07\0\0", 30);
    return jp2.substr(0, 32) + tail;
  };
}

struct CaseFile {
  std::string Path;  // where the file is written, below the tree
  MakeBytes Bytes;
  std::string NewPath;  // where the run must leave it
};

struct RenameCase {
  const char* Name;
  const char* Mask;
  std::vector<CaseFile> Files;
  std::vector<std::string> Switches = {};  // added to -e m.brix -p p
};

void PrintTo(const RenameCase& c, std::ostream* out) { *out << c.Name << " (" << c.Mask << ")"; }

// Four photos whose EXIF blocks give the same make, size, resolution and
// position, and the dates 2021, 2020, 2019 and 2018, renamed to p/<name>.
std::vector<CaseFile> DatedPhotos(const char* a, const char* b, const char* c, const char* d) {
  return {
      {"p/a.tif", Fixture("t_ii.tif"), std::string("p/") + a},
      {"p/b.tif", WithDate("t_mm.tif", "2020:12:31 23:59:59"), std::string("p/") + b},
      {"p/c.tif", WithDate("t_ii.tif", "2019:01:02 03:04:05"), std::string("p/") + c},
      {"p/d.jpg", WithDate("jpeg_exif_mm.jpg", "2018:05:06 07:08:09"), std::string("p/") + d},
  };
}

std::vector<RenameCase> Cases() {
  return {
      // Photos and camera raw files, by their EXIF blocks.
      {"PhotosByTheDateTaken", "<img dateoriginal:yyyymmdd_hhnnss>",
       DatedPhotos("20210704_134510.tif", "20201231_235959.tif", "20190102_030405.tif",
                   "20180506_070809.jpg")},
      // A TIFF names its height ImageLength.
      {"PhotosByMakeSizeAndPosition", "<make> <width>x<height> <dpi>dpi <gps lat>,<gps lng> <name>",
       DatedPhotos("Brix Camera Works 4x4 72dpi 48.8582,2.2945 a.tif",
                   "Brix Camera Works 4x4 72dpi 48.8582,2.2945 b.tif",
                   "Brix Camera Works 4x4 72dpi 48.8582,2.2945 c.tif",
                   "Brix Camera Works 16x8 72dpi 48.8582,2.2945 d.jpg")},
      // The size a JPEG or PNG states in its own header wins over the EXIF
      // size an editor copied unchanged when it resized the picture, or wrote
      // as 0. A TIFF or raw file keeps its EXIF size first (the first
      // directory of a raw file may hold a preview).
      {"PhotosByThePicturesOwnSize",
       "<width>x<height>_<name>",
       {{"p/resized.jpg", Fixture("jpeg_resized_exif4608.jpg"), "p/32x24_resized.jpg"},
        {"p/gimp.jpg", Fixture("jpeg_exif_size0.jpg"), "p/32x24_gimp.jpg"},
        {"p/shot.png", Fixture("png_exif4282.png"), "p/50x50_shot.png"},
        {"p/scan.tif", Fixture("t_exif8x6.tif"), "p/8x6_scan.tif"},
        {"p/plain.tif", Fixture("t_mm.tif"), "p/4x4_plain.tif"},
        {"p/raw.rw2", Fixture("t.rw2"), "p/4x4_raw.rw2"}}},
      // Readers are chosen by the extension: Panasonic raw bytes named .tif
      // are no TIFF to the TIFF reader, and a text file has no reader at all.
      {"TiffAndRawFilesByTheirMake",
       "<make>_<name>",
       {{"p/t_ii.tif", Fixture("t_ii.tif"), "p/Brix Camera Works_t_ii.tif"},
        {"p/t_mm.tif", Fixture("t_mm.tif"), "p/Brix Camera Works_t_mm.tif"},
        {"p/t.rw2", Fixture("t.rw2"), "p/Brix Camera Works_t.rw2"},
        {"p/t.orf", Fixture("t.orf"), "p/Brix Camera Works_t.orf"},
        {"p/raw.tif", Fixture("t.rw2"), "p/_raw.tif"},
        {"p/notes.txt", Text("Make: none"), "p/_notes.txt"}}},

      // QuickTime and ISO media, by their boxes.
      {"MoviesByTheDateOfTheirMovieHeader",
       "<video date:yyyymmdd_hhnnss>",
       {{"p/harbour.mp4", Fixture("c.mp4"), "p/20210704_134510.mp4"},
        {"p/park.mov", Fixture("loc.mov"), "p/20220102_030405.mov"}}},
      {"M4aByTrackAndTitle",
       "<audio track:2> <title>",
       {{"p/song.m4a", Fixture("a.m4a"), "p/03 Sea Song.m4a"}}},
      {"HeifByTheMakeOfItsExifItemAndItsSize",
       "<make>_<width>x<height>",
       {{"p/photo.heic", Fixture("a.heic"), "p/Canon_640x480.heic"}}},
      {"MovieByTheLatitudeOfItsIso6709Location",
       "<gps lat>",
       {{"p/where.mov", Fixture("loc.mov"), "p/48.8577.mov"}}},
      {"MovieByTheUtf8TitleAndArtistOfItsUserData",
       "<title> - <artist>",
       {{"p/clip.mov", Fixture("mov_accented.mov"), "p/Mov T\xC3\xAFtle - Zo\xC3\xAB Bront\xC3\xAB.mov"}}},

      // Music, by ID3 tags and Vorbis comments.
      // The same tag as version 2.4 and as version 2.3, in folders of their
      // own; an ID3 tag that does not start the file is not read.
      {"Mp3ByTrackArtistAndTitle",
       "<audio track:2> <artist> - <title>_<name>",
       {{"p/v24/a.mp3", Fixture("a.mp3"), "p/v24/03 Band - Song_a.mp3"},
        {"p/v23/b.mp3", Fixture("a_v23.mp3"), "p/v23/03 Band - Song_b.mp3"},
        {"p/late/c.mp3", [] { return "\xFF" + ReadMetadataFixture("a.mp3"); }, "p/late/  - _c.mp3"}},
       {"-s"}},
      // <name> is the file's own name, not the AIFF name chunk.
      {"AiffByTheTitleOfItsId3Chunk",
       "<title>_<name>",
       {{"p/a.aiff", Fixture("a.aiff"), "p/Intro_a.aiff"}, {"p/b.aif", Fixture("a.aiff"), "p/Intro_b.aif"}}},
      {"FlacByTrackAndTitle", "<audio track:2> <title>", {{"p/a.flac", Fixture("a.flac"), "p/03 Song.flac"}}},
      // The Vorbis title is "a=b": an equals sign is no invalid file-name
      // character.
      {"OggAndOpusByTitle",
       "<title>",
       {{"p/a.ogg", Fixture("a.ogg"), "p/a=b.ogg"}, {"p/b.opus", Fixture("a.opus"), "p/Tune.opus"}}},

      // RIFF (WAVE, AVI, WebP) and ASF (WMV, WMA).
      {"RiffByItsInfoTitle",
       "<title>",
       {{"p/take 1.wav", Fixture("wav_info.wav"), "p/Intro.wav"},
        {"p/clip.avi", Fixture("avi_320x240.avi"), "p/Clip.avi"}}},
      {"AsfByItsAlbumDescriptor",
       "<albumtitle>",
       {{"p/v.wmv", Fixture("wmv_album.wmv"), "p/Holidays.wmv"},
        {"p/a.wma", Fixture("wma_tags.wma"), "p/Holidays.wma"}}},
      {"RiffAndAsfBySize",
       "<width>x<height>_<name>",
       {{"p/plain.webp", Fixture("webp_1600x1080.webp"), "p/1600x1080_plain.webp"},
        {"p/tagged.webp", Fixture("webp_xmp.webp"), "p/1600x1080_tagged.webp"},
        {"p/clip.avi", Fixture("avi_320x240.avi"), "p/320x240_clip.avi"},
        {"p/v.wmv", Fixture("wmv_album.wmv"), "p/160x120_v.wmv"}}},
      // The WMA's author descriptor is its artist.
      {"WmaByTrackArtistAndTitle",
       "<audio track:2> <artist> - <title>",
       {{"p/a.wma", Fixture("wma_tags.wma"), "p/03 Band - Song.wma"}}},
      {"AviByCodecAndFrameRate",
       "<codec> <framerate>fps <title>",
       {{"p/clip.avi", Fixture("avi_320x240.avi"), "p/FMP4 25fps Clip.avi"}}},

      // Matroska and MPEG video.
      {"WebmByTitleAndSize",
       "<title>_<width>x<height>",
       {{"p/a.webm", Fixture("a.webm"), "p/Clip_1280x720.webm"}}},
      {"MatroskaByTitleAndDuration",
       "<title> <duration>",
       {{"p/a.mka", Fixture("a.mka"), "p/Tune 1sec.mka"},
        {"p/b.webm", Fixture("a.webm"), "p/Clip 2secs.webm"}}},
      {"MpegVideoBySizeAndFrameRate",
       "<width>x<height>_<framerate>",
       {{"p/a.m2v", Fixture("a.m2v"), "p/720x576_25.m2v"}}},

      // Images, by the size their readers give and the title their XMP holds.
      {"ImagesBySize",
       "<width>x<height>_<name>",
       {{"p/png_rgb.png", Fixture("png_rgb.png"), "p/100x50_png_rgb.png"},
        {"p/gif87_320x200.gif", Fixture("gif87_320x200.gif"), "p/320x200_gif87_320x200.gif"},
        {"p/gif_anim3.gif", Fixture("gif_anim3.gif"), "p/40x30_gif_anim3.gif"},
        {"p/bmp_win40_100x50.bmp", Fixture("bmp_win40_100x50.bmp"), "p/100x50_bmp_win40_100x50.bmp"},
        {"p/ico_256_32_16.ico", Fixture("ico_256_32_16.ico"), "p/256x256_ico_256_32_16.ico"},
        {"p/psd_white.psd", Fixture("psd_white.psd"), "p/100x50_psd_white.psd"},
        {"p/psd_tagged.psd", Fixture("psd_tagged.psd"), "p/100x50_psd_tagged.psd"}}},
      // A GIF holds no EXIF block, so it has no make.
      {"ImagesByTheTitleTheirXmpHolds",
       "<title> <make>",
       {{"p/a.png", Fixture("png_tagged.png"), "p/Sunset Canon.png"},
        {"p/b.psd", Fixture("psd_tagged.psd"), "p/Sunset Canon.psd"},
        {"p/c.gif", Fixture("gif_xmp.gif"), "p/Sunset .gif"}}},
      // The size comes from the header box, also when it sits behind a
      // codestream of length 0.
      {"Jpeg2000ByTheSizeOfItsHeaderBox",
       "<width>x<height>_<name>",
       {{"p/a.jp2", Fixture("jp2_640x480.jp2"), "p/640x480_a.jp2"},
        {"p/b.jpx", Jp2WithHeaderAfterOpenCodestream(), "p/64x48_b.jpx"}}},

      // GIMP images, SVG drawings, fonts and Windows executables.
      {"XcfAndSvgBySize",
       "<width>x<height>_<name>",
       {{"p/xcf_file_1024x768.xcf", Fixture("xcf_file_1024x768.xcf"), "p/1024x768_xcf_file_1024x768.xcf"},
        {"p/xcf_v003_tagged.xcf", Fixture("xcf_v003_tagged.xcf"), "p/640x480_xcf_v003_tagged.xcf"},
        {"p/xcf_v011_precision.xcf", Fixture("xcf_v011_precision.xcf"), "p/300x200_xcf_v011_precision.xcf"},
        {"p/svg_640x480.svg", Fixture("svg_640x480.svg"), "p/640x480_svg_640x480.svg"}}},
      {"FontsByFamily",
       "<fontfamily> <fontsubfamily>",
       {{"p/font_brix_sans.ttf", Fixture("font_brix_sans.ttf"), "p/Brix Sans Bold.ttf"},
        {"p/font_brix_sans.otf", Fixture("font_brix_sans.otf"), "p/Brix Sans Bold.otf"}}},
      // A text file named .exe has no version and is renamed all the same.
      {"ExecutablesByVersion",
       "<version>-<name>",
       {{"p/exe_pe32plus.exe", Fixture("exe_pe32plus.exe"), "p/4.8.0.1-exe_pe32plus.exe"},
        {"p/exe_pe32.exe", Fixture("exe_pe32.exe"), "p/4.8.0.1-exe_pe32.exe"},
        {"p/notes.exe", Text("not an executable\n"), "p/-notes.exe"}}},

      // Office Open XML and OpenDocument, by their core properties and
      // statistics; a file without them keeps going with no values.
      {"DocxByTitle",
       "<title>_<name>",
       {{"p/office_report.docx", Fixture("office_report.docx"), "p/Report_office_report.docx"},
        {"p/office_plain.docx", Fixture("office_plain.docx"), "p/_office_plain.docx"}}},
      // The .docx counts its pages under Pages, the .odt under PageCount.
      {"OdtAndDocxByPages",
       "<pages>p_<name>",
       {{"p/office_minutes.odt", Fixture("office_minutes.odt"), "p/2p_office_minutes.odt"},
        {"p/office_report.docx", Fixture("office_report.docx"), "p/3p_office_report.docx"}}},
  };
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The part of each result line from the quoted old path on
// ("\"<old>\" -> \"<new>\""), sorted.
std::vector<std::string> RenamesShown(const CliResult& r, const TempTree& tree) {
  std::vector<std::string> shown;
  for (const std::string& line : ResultLines(r)) {
    const std::size_t at = line.find("\"" + tree.Root() + "/");
    shown.push_back(at == std::string::npos ? line : line.substr(at));
  }
  return Sorted(shown);
}

class MediaFilesCli : public ::testing::TestWithParam<RenameCase> {};

TEST_P(MediaFilesCli, Renames) {
  const RenameCase& c = GetParam();
  TempTree tree;
  std::vector<std::string> bytes, paths, newPaths, renames;
  for (const CaseFile& file : c.Files) {
    bytes.push_back(file.Bytes());
    ASSERT_FALSE(bytes.back().empty()) << file.Path;
    tree.WriteFile(file.Path, bytes.back());
    paths.push_back(file.Path);
    newPaths.push_back(file.NewPath);
    renames.push_back("\"" + tree.Path(file.Path) + "\" -> \"" + tree.Path(file.NewPath) + "\"");
  }
  tree.WriteFile("m.brix", NewNameList(c.Mask));
  std::vector<std::string> args = {"-e", "m.brix", "-p", "p"};
  args.insert(args.end(), c.Switches.begin(), c.Switches.end());

  std::vector<std::string> testArgs = {"-v"};
  testArgs.insert(testArgs.end(), args.begin(), args.end());
  const CliResult test = RunBrixc(tree, testArgs);
  ASSERT_EQ(test.ExitCode, 0) << test.Output << test.Errors;
  EXPECT_EQ(RenamesShown(test, tree), Sorted(renames)) << test.Output;
  EXPECT_EQ(FilesIn(test, "p/"), Sorted(paths)) << test.Output;

  const CliResult r = RunBrixc(tree, args);
  ASSERT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  EXPECT_EQ(FilesIn(r, "p/"), Sorted(newPaths)) << r.Output;
  for (std::size_t i = 0; i < c.Files.size(); ++i) {
    const CaseFile& file = c.Files[i];
    if (!tree.Exists(file.NewPath)) continue;  // FilesIn above has told
    EXPECT_EQ(tree.ReadFile(file.NewPath), bytes[i]) << file.NewPath;
  }
}

INSTANTIATE_TEST_SUITE_P(ByTheirMetadata, MediaFilesCli, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RenameCase>& run) { return run.param.Name; });

// A test run over photos sorted by the date taken: the result lines name the
// new paths in the items' order.
TEST(MediaOrderCli, OrdersPhotosByTheDateTaken) {
  TempTree tree;
  for (const CaseFile& file : DatedPhotos("", "", "", "")) tree.WriteFile(file.Path, file.Bytes());
  tree.WriteFile("m.brix", NewNameList("<inc nr:1>_<name>"));
  struct Case {
    std::vector<std::string> order;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"-o", "datetimeoriginal"}, {"p/1_d.jpg", "p/2_c.tif", "p/3_b.tif", "p/4_a.tif"}},
      {{"-o", "datetimeoriginal", "-od"}, {"p/1_a.tif", "p/2_b.tif", "p/3_c.tif", "p/4_d.jpg"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-v", "-e", "m.brix", "-p", "p"};
    args.insert(args.end(), c.order.begin(), c.order.end());
    const CliResult r = RunBrixc(tree, args);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    std::vector<std::string> shown;
    for (const std::string& line : Lines(r.Output)) {
      const std::size_t at = line.rfind("/p/");
      if (line.starts_with("Result") && at != std::string::npos)
        shown.push_back(line.substr(at + 1, line.size() - at - 2));  // without the closing quote
    }
    EXPECT_EQ(shown, c.expected) << r.Output;
  }
}

}  // namespace
}  // namespace brix::testing
