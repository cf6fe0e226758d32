// The MP3 reader: fixtures made by ffmpeg (tests/fixtures/make-fixtures.sh)
// through the registry, and the hand-over of the file from its first byte to
// the ID3v2 tag parser, which keeps every value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "metadata/Id3.h"
#include "metadata/Stream.h"
#include "metadata/readers/Mp3Meta.h"
#include "support/ByteWriter.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using namespace std::string_literals;

TEST(Mp3MetaTest, Fixtures) {
  const std::pair<const char*, std::uint8_t> cases[] = {{"a.mp3", 4}, {"a_v23.mp3", 3}};
  for (const auto& [file, version] : cases) {
    SCOPED_TRACE(file);
    const auto reader = testing::ExpectFixtureRead(
        {file,
         "song.MP3",
         typeid(TMp3Meta),
         {{"Title", "Song"}, {"lead performer", "Band"}, {"track number", "3/12"}, {"Genre", "Rock"}}});
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Values.Count(), 0u) << "the MP3 reader keeps nothing itself";
    ASSERT_EQ(testing::ChildPriorities(*reader), std::vector<std::int32_t>{TMp3Meta::kId3Priority});
    ASSERT_TRUE(typeid(reader->Children[0]) == typeid(TID3));
    EXPECT_EQ(static_cast<const TID3&>(reader->Children[0]).MajorVersion(), version);
    EXPECT_EQ(reader->Children[0].Values.Count(), 4u);
  }
}

TEST(Mp3MetaTest, TheTagAtTheStartGoesToTheParser) {
  // A version 2.4 tag holding one UTF-8 title frame, then audio.
  const std::string frame = testing::ByteWriter().fourcc("TIT2").be32(5).u8(0).u8(0).bytes("\x03Song").str();
  const std::string tag = testing::ByteWriter()
                              .bytes("ID3")
                              .u8(4)
                              .u8(0)
                              .u8(0)
                              .be32(static_cast<std::uint32_t>(frame.size()))
                              .bytes(frame)
                              .str();
  TMp3Meta reader;
  TMemoryStream stream(tag + "\xFF\xFB"s);
  reader.LoadFromStream(stream);
  ASSERT_EQ(reader.Children.Count(), 1u);
  const auto& id3 = static_cast<const TID3&>(reader.Children[0]);
  EXPECT_EQ(id3.MajorVersion(), 4);
  EXPECT_EQ(id3.GetValue("Title"), "Song");
  EXPECT_EQ(reader.GetValue("Title"), "Song");
  EXPECT_EQ(stream.Position(), stream.Size() - 2) << "left at the end of the tag";

  // The tag is looked for at the start of the file only.
  TMp3Meta late;
  TMemoryStream shifted("xy" + tag);
  late.LoadFromStream(shifted);
  EXPECT_EQ(late.GetValue("Title"), "");
}

}  // namespace
}  // namespace brix
