// The MPEG sequence header: fixtures made by ffmpeg
// (tests/fixtures/make-fixtures.sh) through the registry, header bytes of
// both sizes and every frame rate code, and files too short for the header.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>

#include "metadata/Stream.h"
#include "metadata/readers/MpegMeta.h"
#include "support/ExpectThrow.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using namespace std::string_literals;

const std::string kStartCode = "\x00\x00\x01\xB3"s;

struct Expected {
  const char* width;
  const char* height;
  const char* frameRate;
};

void ExpectValues(const TMetaData& reader, const Expected& e) {
  EXPECT_EQ(reader.GetValue("ImageWidth"), e.width);
  EXPECT_EQ(reader.GetValue("ImageHeight"), e.height);
  EXPECT_EQ(reader.GetValue("FrameRate"), e.frameRate);
}

TEST(MpegMetaTest, Fixtures) {
  const struct {
    const char* file;
    const char* as;
    Expected expect;
  } cases[] = {
      {"a.m2v", "clip.m2v", {"720", "576", "25"}},
      {"a.m2v", "clip.MPEG", {"720", "576", "25"}},
      // A program stream starts with a pack header: nothing is read.
      {"a.mpg", "clip.mpg", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.as);
    const auto reader = testing::ExpectFixtureRead({c.file, c.as, typeid(TMpegMeta), {}});
    ASSERT_NE(reader, nullptr);
    ExpectValues(*reader, c.expect);
    EXPECT_EQ(reader->Values.Count(), std::string(c.expect.width).empty() ? 0u : 3u);
  }
}

TEST(MpegMetaTest, SequenceHeader) {
  const struct {
    const char* name;
    std::string file;
    Expected expect;
  } cases[] = {
      {"720 x 576 at 25", kStartCode + "\x2D\x02\x40\x33"s, {"720", "576", "25"}},
      {"the low bits of the width do not leak into the height",
       kStartCode + "\x55\x62\xD0\x14"s,
       {"1366", "720", "29.97"}},
      {"the largest sizes", kStartCode + "\xFF\xFF\xFF\x18"s, {"4095", "4095", "60"}},
      {"frame rate code 0 stores no frame rate", kStartCode + "\x16\x00\xF0\x20"s, {"352", "240", ""}},
      {"a size of 0 stores nothing", kStartCode + "\x00\x00\x00\x35"s, {"", "", "30"}},
      {"bytes after the header are not read",
       kStartCode + "\x2D\x02\x40\x31"s + std::string(100, '\xFF'),
       {"720", "576", "23.976"}},
      {"a program stream pack header", "\x00\x00\x01\xBA\x2D\x02\x40\x33"s, {"", "", ""}},
      {"a sequence header that is not first",
       "\x00\x00\x01\xB5"s + kStartCode + "\x2D\x02\x40\x33"s,
       {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMpegMeta reader;
    TMemoryStream stream(c.file);
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    ExpectValues(reader, c.expect);
  }
}

TEST(MpegMetaTest, FrameRateCodes) {
  const char* const texts[16] = {"",   "23.976", "24", "25", "29.97", "30", "50", "59.94",
                                 "60", "",       "",   "",   "",      "",   "",   ""};
  for (std::uint8_t code = 0; code < 16; ++code) {
    EXPECT_EQ(MpegFrameRateText(code), texts[code]) << int{code};
    // Only the low 4 bits of the byte are the code; the high 4 are the
    // aspect ratio.
    TMpegMeta reader;
    TMemoryStream stream(kStartCode + "\x2D\x02\x40"s + static_cast<char>(0xA0 | code));
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.GetValue("FrameRate"), texts[code]) << int{code};
  }
}

TEST(MpegMetaTest, ShortFiles) {
  const std::string header = kStartCode + "\x2D\x02\x40\x33"s;
  const struct {
    std::size_t length;
    bool raises;
    Expected expect;
  } cases[] = {
      // The header spans 8 bytes; its middle byte is read twice.
      {8, false, {"720", "576", "25"}},
      // The size is stored before the frame rate byte is found missing.
      {7, true, {"720", "576", ""}},
      {6, true, {"", "", ""}},
      {5, true, {"", "", ""}},
      {4, true, {"", "", ""}},
      {3, true, {"", "", ""}},
      {0, true, {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    TMpegMeta reader;
    TMemoryStream stream(header.substr(0, c.length));
    if (c.raises)
      EXPECT_THROW_MSG(reader.LoadFromStream(stream), EStreamReadError, kStreamReadErrorText);
    else
      EXPECT_NO_THROW(reader.LoadFromStream(stream));
    ExpectValues(reader, c.expect);
  }
}

}  // namespace
}  // namespace brix
