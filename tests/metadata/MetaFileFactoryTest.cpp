// The reader registry: its table's invariants, readers and kinds by a file's
// extension (never by its contents), and type descriptions.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/ExifToolMeta.h"
#include "metadata/MetaFileFactory.h"
#include "metadata/TiffMeta.h"
#include "metadata/readers/AllReaders.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

// The registry is static state shared by every test in the process, so it is reset on both sides.
// The reset before gives each test the built-in table even if other code registered something
// earlier. The reset after also runs when an ASSERT ends the test early, so extensions added by a
// test don't leak into the next one.
class MetaFileFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { TMetaFileFactory::ResetForTesting(); }
  void TearDown() override { TMetaFileFactory::ResetForTesting(); }
};

// Cuts at every single space and returns copies. For ".jpg .jpe" the first pass takes 0 to 4 and
// the next starts at 5. An empty list gives no elements, and a trailing space adds none, but two
// spaces in a row yield an empty string, which the length check in TableInvariants then reports.
std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(' ', start);
    if (end == std::string_view::npos) end = list.size();
    result.emplace_back(list.substr(start, end - start));
    // After the last item this is one past the size, which ends the loop.
    start = end + 1;
  }
  return result;
}

TEST_F(MetaFileFactoryTest, TableInvariants) {
  // Class and kinds of each registration, in the order they are made.
  struct Row {
    std::string_view reader;  // "" for none
    // Compared as an exact value, not bit by bit: 24 is a row registered for both 8 and 16.
    TMetaKinds kinds;
    std::size_t extensions;
  };
  const Row rows[] = {
      {"TJpegMeta", 4, 8},     {"TPngMeta", 4, 2},       {"TGifMeta", 4, 1},
      {"TBmpMeta", 4, 1},      {"TTiffMeta", 4, 16},     {"TOrfMeta", 4, 1},
      {"TRW2Meta", 4, 2},      {"TAsfMeta", 8, 2},       {"TAsfMeta", 16, 1},
      {"TRiffMeta", 8, 1},     {"TRiffMeta", 4, 1},      {"TRiffMeta", 16, 2},
      {"TQtffMeta", 8, 3},     {"TQtffMeta", 16, 4},     {"TQtffMeta", 4, 6},
      {"TQtffMeta", 24, 1},    {"TIcoMeta", 4, 2},       {"TPsdMeta", 4, 1},
      {"TMp3Meta", 16, 1},     {"TXcfMeta", 4, 1},       {"TSvgMeta", 4, 1},
      {"TFlacMeta", 16, 1},    {"TOOXmlMeta", 32, 6},    {"TOdfMeta", 32, 3},
      {"TAiffMeta", 16, 3},    {"TExeMeta", 2, 1},       {"TOtfMeta", 2, 2},
      {"TJpeg2000Meta", 4, 5}, {"TJpeg2000Meta", 8, 2},  {"TOggMeta", 16, 2},
      {"TOggMeta", 8, 1},      {"TMatroskaMeta", 8, 2},  {"TMatroskaMeta", 16, 1},
      {"TMpegMeta", 8, 3},     {"TExifToolMeta", 4, 15}, {"TExifToolMeta", 16, 3},
      {"TExifToolMeta", 8, 3}, {"TExifToolMeta", 32, 6}, {"", 32, 2},
  };
  const auto registrations = TMetaFileFactory::Registrations();
  // Must stop the test on a mismatch, since the loop below indexes rows with the registry's count.
  ASSERT_EQ(registrations.size(), std::size(rows));
  ASSERT_EQ(registrations.size(), 39U);

  std::set<std::string> all;
  for (std::size_t i = 0; i < registrations.size(); ++i) {
    const TMetaRegistration& registration = registrations[i];
    const Row& row = rows[i];
    EXPECT_EQ(registration.ReaderClass ? registration.ReaderClass->Name : "", row.reader) << "row " << i;
    EXPECT_EQ(registration.Kinds, row.kinds) << "row " << i;
    const std::vector<std::string> extensions = Split(registration.Extensions);
    EXPECT_EQ(extensions.size(), row.extensions) << "row " << i;
    for (const std::string& extension : extensions) {
      EXPECT_GE(extension.size(), 2U) << extension;
      EXPECT_EQ(extension[0], '.') << extension;
      // The search starts at 1 to skip the leading dot. A further dot could never match, because
      // lookup by file name uses only the last extension, and lower case is the stored form that
      // mixed-case lookups are folded to.
      EXPECT_EQ(extension.find_first_of(". ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1), std::string::npos) << extension;
      // The set spans all rows, so this catches an extension repeated in another registration as
      // well as within one list.
      EXPECT_TRUE(all.insert(extension).second) << "registered twice: " << extension;
      // Each extension leads to its own row's class and kinds.
      const TMetaFileFactoryEntry* entry = TMetaFileFactory::Find(extension);
      ASSERT_NE(entry, nullptr) << extension;
      EXPECT_EQ(entry->ReaderClass, registration.ReaderClass) << extension;
      EXPECT_EQ(entry->Kinds, registration.Kinds) << extension;
      EXPECT_EQ(TMetaFileFactory::KindsOf(extension), registration.Kinds) << extension;
      const auto reader = TMetaFileFactory::CreateForExt(extension);
      // A row without a reader class still has kinds, but creating a reader for it gives null.
      EXPECT_EQ(reader != nullptr, registration.ReaderClass != nullptr) << extension;
      if (reader) {
        // Kinds come from the extension, not the class: TAsfMeta appears with 8 and with 16.
        // CreateForExt has to pass them on to the reader and to its Children.
        EXPECT_EQ(reader->Kinds, registration.Kinds) << extension;
        EXPECT_EQ(reader->Children.Kinds, registration.Kinds) << extension;
      }
    }
    // Every class is constructible and is the type the table says.
    if (const TMetaReaderClass* readerClass = registration.ReaderClass) {
      const auto reader = readerClass->Create();
      ASSERT_NE(reader, nullptr);
      EXPECT_TRUE(typeid(*reader) == *readerClass->Type) << readerClass->Name;
      // A reader made directly from its class has no kinds yet; they are set only when it is
      // created through an extension.
      EXPECT_EQ(reader->Kinds, 0);
    }
  }
  // The row sizes add up to 119. Matching ExtensionCount as well shows that the lookup table holds
  // nothing beyond these registrations.
  EXPECT_EQ(all.size(), 119U);
  EXPECT_EQ(TMetaFileFactory::ExtensionCount(), 119U);
}

TEST_F(MetaFileFactoryTest, ReadersAndKindsByFileName) {
  struct Case {
    std::string fileName;
    const std::type_info* reader;  // nullptr: none
    // 1 is the result for an unregistered extension. 32 with a null reader means the extension is
    // registered, but without a reader class.
    TMetaKinds kinds;              // KindsOf the name's extension
  };
  const Case cases[] = {
      {"photo.JPG", &typeid(TJpegMeta), 4},
      {"/home/u/clip.MP4", &typeid(TQtffMeta), 24},
      {"notes.txt", nullptr, 32},
      {"archive.zip", nullptr, 1},
      {"image.jpg.txt", nullptr, 32},  // only the last extension counts
      {"README", nullptr, 1},
      {"/a.jpg/README", nullptr, 1},  // a dot before the last "/" is no extension
      {"x.png", &typeid(TPngMeta), 4},
      {"/raw/a.TIF", &typeid(TTiffMeta), 4},
      {"/raw/a.nef", &typeid(TTiffMeta), 4},
      {"/raw/a.Rw2", &typeid(TRW2Meta), 4},
      {"/raw/a.orf", &typeid(TOrfMeta), 4},
      {"report.PDF", &typeid(TExifToolMeta), 32},
      {"song.wma", &typeid(TAsfMeta), 16},
      {"movie.wmv", &typeid(TAsfMeta), 8},
      {"tool.exe", &typeid(TExeMeta), 2},
      {"/a/.jpg", &typeid(TJpegMeta), 4},  // the name is all extension
      {"photo.", nullptr, 1},
      {"photo.jpg ", nullptr, 1},
      {"", nullptr, 1},
  };
  for (const Case& c : cases) {
    // Only the name is used, so none of these files has to exist.
    const auto reader = TMetaFileFactory::CreateForFile(c.fileName);
    ASSERT_EQ(reader != nullptr, c.reader != nullptr) << c.fileName;
    if (reader) {
      EXPECT_TRUE(typeid(*reader) == *c.reader) << c.fileName;
      EXPECT_EQ(reader->Kinds, c.kinds) << c.fileName;
      EXPECT_EQ(reader->Values.Kinds, c.kinds) << c.fileName;
      EXPECT_EQ(reader->Values.Count(), 0U) << c.fileName;  // nothing read yet
    }
    // Without a "/" rfind returns npos, and adding 1 wraps to 0, which keeps the whole name.
    // "/a.jpg/README" becomes "README", which has no dot and so asks for the kinds of "".
    const std::string name = c.fileName.substr(c.fileName.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    EXPECT_EQ(TMetaFileFactory::KindsOf(dot == std::string::npos ? "" : name.substr(dot)), c.kinds)
        << c.fileName;
  }
  EXPECT_EQ(TMetaFileFactory::CreateForExt(".JpEg")->Kinds, 4);
  EXPECT_EQ(TMetaFileFactory::CreateForExt("jpg"), nullptr);  // the dot belongs to it
  EXPECT_EQ(TMetaFileFactory::CreateForExt(".txt"), nullptr);
  EXPECT_TRUE(IsExifToolReader(*TMetaFileFactory::CreateForFile("a.raf")));
  EXPECT_FALSE(IsExifToolReader(*TMetaFileFactory::CreateForFile("a.jpg")));
}

TEST_F(MetaFileFactoryTest, Descriptions) {
  // A known extension gives its registered text whatever its case; others give the extension in
  // upper case, and a name without one gives an empty string. In the last case only ASCII letters
  // change: the bytes C3 A9 stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"a.jps", "JPEG Stereo image"},
      {"/x/A.JPS", "JPEG Stereo image"},
      {"a.qqq", ".QQQ"},
      {"photo.jpg", ".JPG"},
      {"README", ""},
      {"/a.b/README", ""},
      {"a.t\xC3\xA9xt", ".T\xC3\xA9XT"},
  };
  for (const auto& [fileName, expected] : cases)
    EXPECT_EQ(TMetaFileFactory::GetDescription(fileName), expected);
}

TEST_F(MetaFileFactoryTest, RegisterAndReset) {
  // Extensions are added in list order until one is taken. ".new" is stored, ".JPG" collides with
  // the existing ".jpg" because case is ignored, and ".newer" is never reached. The throw doesn't
  // undo ".new".
  EXPECT_THROW_MSG(TMetaFileFactory::Register(nullptr, {".new", ".JPG", ".newer"}, kMetaKindOther), Exception,
                   "Duplicates not allowed");
  EXPECT_EQ(TMetaFileFactory::KindsOf(".jpg"), kMetaKindImage);  // the first registration stays
  EXPECT_EQ(TMetaFileFactory::KindsOf(".new"), kMetaKindOther);
  EXPECT_EQ(TMetaFileFactory::KindsOf(".newer"), kMetaKindUnregistered);
  // Resetting drops the added extension and restores the built-in table, descriptions included,
  // rather than leaving the registry empty.
  TMetaFileFactory::ResetForTesting();
  EXPECT_EQ(TMetaFileFactory::KindsOf(".new"), kMetaKindUnregistered);
  EXPECT_EQ(TMetaFileFactory::ExtensionCount(), 119U);
  EXPECT_EQ(TMetaFileFactory::GetDescription("a.jps"), "JPEG Stereo image");
}

}  // namespace
}  // namespace brix
