// The executable reader: the mingw fixtures (PE32+ and PE32) through the
// registry, then images built here: the PE headers and the resource tree,
// the version blocks with their translations and string tables, files that
// are no PE image or hold no version resource, and broken images that end
// with earlier values kept, allocating little.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "metadata/Stream.h"
#include "metadata/readers/ExeMeta.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ReaderChecks.h"

namespace brix {
namespace {

using namespace std::string_literals;
using testing::ByteWriter;

// --- Version blocks ---------------------------------------------------------

std::string Utf16LE(std::string_view text) {
  // A zero byte after the character gives the right UTF-16 unit for ASCII text only, which is what
  // the keys and values in these tests hold. "Hi" becomes 48 00 69 00, with no terminator; callers
  // append their own.
  std::string out;
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}
// Text whose size is already a multiple of 4 comes back unchanged, so padding a padded child a
// second time adds nothing.
std::string Pad4(std::string bytes) {
  while (bytes.size() % 4 != 0) bytes += '\0';
  return bytes;
}
// One block: header, key, value and children, each part 4-aligned. The
// length written may be replaced.
std::string Block(std::string_view key, std::string_view value, std::uint16_t valueLength, std::uint16_t type,
                  const std::vector<std::string>& children = {}, std::optional<std::uint16_t> length = {}) {
  // Six zero bytes hold the header's place, because the total length is known only once the
  // children are in and the alignment has to count from the block's start. The key
  // "ProductVersion" gives 6 + 28 + 2 = 36 bytes, already aligned, so its value starts at 36.
  std::string body = Pad4(ByteWriter().pad(6).bytes(Utf16LE(key)).be16(0).str());
  body = Pad4(body + std::string(value));
  for (const std::string& child : children) body += Pad4(child);
  ByteWriter header;
  // The computed length includes the padding and must fit 16 bits. A replaced length changes just
  // this field while the bytes stay where they are: 0 gives a walk nothing to advance by, and 400
  // reaches beyond a small table.
  header.le16(length.value_or(static_cast<std::uint16_t>(body.size()))).le16(valueLength).le16(type);
  return body.replace(0, 6, header.str());
}
// For text (type 1) the value length counts UTF-16 units including the NUL, not bytes: "Brix" is
// written as 5 although it takes 10 bytes.
std::string String(std::string_view name, std::string_view value) {
  return Block(name, Utf16LE(value) + "\0\0"s, static_cast<std::uint16_t>(value.size() + 1), 1);
}
// The key is eight hex digits, language then code page: "040904b0" is language 0x0409 with code
// page 0x04B0. With no value, the first string follows the padded key at 6 + 16 + 2 = 24.
std::string StringTable(std::string_view key, const std::vector<std::string>& strings) {
  return Block(key, "", 0, 1, strings);
}
std::string StringFileInfo(const std::vector<std::string>& tables) {
  return Block("StringFileInfo", "", 0, 1, tables);
}
// The value is binary (type 0), so its length of 4 is in bytes: two 16-bit words, language first.
// Code page 1200 is 0x4B0, so Translation(0x409, 1200) names the table "040904b0".
std::string Translation(std::uint16_t language, std::uint16_t codePage) {
  return Block("VarFileInfo", "", 0, 1,
               {Block("Translation", ByteWriter().le16(language).le16(codePage).str(), 4, 0)});
}
// The fixed part is 4 + 4 + 44 = 52 bytes, and its length is given in bytes because the root is of
// type 0. With the default key the value starts at 40 and the first child at 92, both multiples of
// 4. Passing another key makes a well-formed block that is not a version resource.
std::string VersionInfo(const std::vector<std::string>& children, std::string_view key = "VS_VERSION_INFO") {
  const std::string fixed = ByteWriter().le32(0xFEEF04BDu).le32(0x00010000u).pad(44).str();
  return Block(key, fixed, static_cast<std::uint16_t>(fixed.size()), 0, children);
}
// FileVersion stays constant while the product version is a parameter, so a test can tell which of
// the two strings ended up in the Version value.
std::vector<std::string> Strings(std::string_view product, std::string_view version) {
  return {String("CompanyName", "Brix Tools"), String("FileDescription", "Sample tool"),
          String("FileVersion", "4.8.0.1"), String("ProductName", product),
          String("ProductVersion", version)};
}
// With the default argument the strings are those of kSampleValues, so the two must be changed
// together.
std::string UsEnglish(std::string_view version = "4.8.0.1") {
  return VersionInfo(
      {StringFileInfo({StringTable("040904b0", Strings("Brix Sample", version))}), Translation(0x409, 1200)});
}

// --- PE images -------------------------------------------------------------

constexpr std::uint32_t kSectionRva = 0x1000;
// The section's address in memory and its offset in the file differ on purpose, so an RVA used
// unmapped as a file offset misses the data. RVA 0x1058 lies at 0x1058 - 0x1000 + 0x200 = 0x258 in
// the file.
constexpr std::uint32_t kSectionFile = 0x200;

// The resource section: root (type 16), name 1, language 0x409, the data
// entry and the resource. Offsets of the tree may be replaced to break it.
struct ResourceTree {
  // This is the id of the root's one entry. Setting the high bit turns it from a numeric id into a
  // reference to a name.
  std::uint32_t TypeId = 16;
  // The targets are offsets from the start of the section, not RVAs. The high bit says that the
  // target is another directory; without it the target is a data entry. The three directories take
  // 24 bytes apiece, which puts them at 0, 24 and 48 and the data entry at 72.
  std::uint32_t TypeTarget = 0x80000000u | 24;  // the name directory
  std::uint32_t NameTarget = 0x80000000u | 48;  // the language directory
  std::uint32_t LanguageTarget = 72;            // the data entry
  // Unlike the targets above, this is an RVA. Left empty, it points at the resource right behind
  // the 16-byte data entry: 72 + 16 = 88, so 0x1058.
  std::optional<std::uint32_t> DataRva;
  std::optional<std::uint32_t> DataSize;
  std::string Build(const std::string& resource) const {
    // A directory with a single entry: 12 bytes left zero, no named entries, one id entry, then
    // the entry's id and target, 24 bytes in all. The default targets depend on this size.
    const auto directory = [](std::uint32_t name, std::uint32_t target) {
      return ByteWriter().pad(12).le16(0).le16(1).le32(name).le32(target).str();
    };
    return ByteWriter()
        .bytes(directory(TypeId, TypeTarget))
        .bytes(directory(1, NameTarget))
        .bytes(directory(0x409, LanguageTarget))
        .le32(DataRva.value_or(kSectionRva + 88))
        .le32(DataSize.value_or(static_cast<std::uint32_t>(resource.size())))
        .pad(8)
        .bytes(resource)
        .str();
  }
};

// A 64-bit or 32-bit image with one section, the resources. The fields change what the headers
// claim, while Build keeps the real parts in their places, so one changed field gives one
// contradiction.
struct PeImage {
  bool Plus = true;
  // Only the pointer changes with this field; the PE header is written at 0x40 whatever it says.
  std::uint32_t Lfanew = 0x40;
  std::string Signature = "PE\0\0"s;
  // When set, this replaces the magic alone; the machine type and the layout of the optional
  // header still follow Plus.
  std::optional<std::uint16_t> Magic;
  std::optional<std::uint16_t> OptionalSize;
  std::uint32_t DirectoryCount = 16;
  std::optional<std::uint32_t> ResourceRva;
  // This is the count written in the header. Build writes one section header even when the count
  // is 0 or 0xFFFF.
  std::uint16_t SectionCount = 1;
  ResourceTree Tree;
  std::string Build(const std::string& resource) const {
    const std::string section = Tree.Build(resource);
    // This is where the directory count sits in the optional header. PE32+ has it 16 bytes later
    // than PE32, since some of its fields are 64 bits wide. The full header is then 108 + 4 + 128
    // = 240 bytes, or 224 for PE32.
    const std::uint16_t countAt = Plus ? 108 : 92;
    const std::uint16_t optionalSize =
        OptionalSize.value_or(static_cast<std::uint16_t>(countAt + 4 + 16 * 8));
    ByteWriter w;
    // "MZ" and 0x3A bytes end at 0x3C, the place where the format keeps the offset of the PE
    // header.
    w.bytes("MZ").pad(0x3A).le32(Lfanew);  // the PE header follows at 0x40
    w.bytes(Signature).le16(Plus ? 0x8664 : 0x14C).le16(SectionCount).pad(12).le16(optionalSize).le16(0x22);
    ByteWriter optional;
    optional.le16(Magic.value_or(Plus ? 0x20B : 0x10B)).pad(countAt - 2).le32(DirectoryCount);
    // Resources are the third data directory, so the 16 bytes skip the two 8-byte entries before
    // it. In a PE32+ image the entry runs from 128 to 136.
    optional.pad(16).le32(ResourceRva.value_or(kSectionRva)).le32(static_cast<std::uint32_t>(section.size()));
    std::string opt = optional.str();
    // The two calls bring the header to exactly the size announced, filling the remaining
    // directories with zeros or cutting off what was written. An OptionalSize of 120 loses the
    // resource entry, and the section table still starts where the file header says it does.
    opt.resize(std::max<std::size_t>(opt.size(), optionalSize), '\0');
    opt.resize(optionalSize);
    w.bytes(opt);
    w.bytes(".rsrc\0\0\0"s)
        .le32(static_cast<std::uint32_t>(section.size()))
        .le32(kSectionRva)
        .le32(static_cast<std::uint32_t>(section.size()))
        .le32(kSectionFile)
        .pad(16);
    std::string image = w.str();
    // The default PE32+ headers end at 0x40 + 24 + 240 + 40 = 368, below 0x200. A larger optional
    // header must stay under that limit too, or this call would cut the section table.
    image.resize(kSectionFile, '\0');
    return image + section;
  }
};

const std::map<std::string, std::string> kSampleValues = {
    {"Product", "Brix Sample"},     {"Version", "4.8.0.1"},     {"VersionMajor", "4"},
    {"VersionMinor", "8"},          {"FileVersion", "4.8.0.1"}, {"Company", "Brix Tools"},
    {"Description", "Sample tool"},
};

// This map compares keys exactly, so cases checked through it must give them in lower case, as the
// reader stores them. An exception from the reader is not caught here and fails the test.
std::map<std::string, std::string> Read(const std::string& image) {
  TExeMeta reader;
  TMemoryStream stream(image);
  reader.LoadFromStream(stream);
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : reader.Values.Items()) values[key] = value;
  return values;
}

TEST(ExeMetaTest, Fixtures) {
  for (const char* file : {"exe_pe32plus.exe", "exe_pe32.exe"}) {
    SCOPED_TRACE(file);
    const auto reader = testing::ExpectFixtureRead({file, file, typeid(TExeMeta), kSampleValues});
    ASSERT_NE(reader, nullptr);
    // Checking the count as well catches values stored beyond the expected ones.
    EXPECT_EQ(reader->Values.Count(), kSampleValues.size());
  }
}

TEST(ExeMetaTest, BuiltImages) {
  for (const bool plus : {true, false}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    PeImage pe;
    pe.Plus = plus;
    TExeMeta reader;
    TMemoryStream stream(pe.Build(UsEnglish()));
    ASSERT_NO_THROW(reader.LoadFromStream(stream));
    // GetValue finds these mixed-case keys although the stored ones are lower-cased.
    for (const auto& [key, value] : kSampleValues) EXPECT_EQ(reader.GetValue(key), value) << key;
  }
}

// --- Version blocks ----------------------------------------------------------

TEST(ExeMetaTest, VersionInfo) {
  struct Case {
    const char* name;
    std::string resource;
    std::map<std::string, std::string> expect;  // every value stored (lower-cased keys)
  };
  // The two tables differ in product and in version, so the expected values show which table was
  // read, and a mixture of both would fail.
  const std::vector<std::string> german = {String("ProductName", "Muster"), String("ProductVersion", "5.1")};
  const std::vector<std::string> english = {String("ProductName", "Sample"), String("ProductVersion", "6.2")};
  // A version is split at its points: "10.25 beta" gives 10 and "25 beta", "7" has no minor part,
  // and the empty major part of ".5" is not stored. In the case of value length 0, the empty
  // CompanyName does not count as the first of its name, so "Later" is taken.
  const Case cases[] = {
      {"a version without a point",
       UsEnglish("7"),
       {{"product", "Brix Sample"},
        {"version", "7"},
        {"versionmajor", "7"},
        {"fileversion", "4.8.0.1"},
        {"company", "Brix Tools"},
        {"description", "Sample tool"}}},
      {"a version of two parts",
       VersionInfo({StringFileInfo({StringTable("040904b0", {String("ProductVersion", "10.25 beta")})})}),
       {{"version", "10.25 beta"}, {"versionmajor", "10"}, {"versionminor", "25 beta"}}},
      {"an empty first part",
       VersionInfo({StringFileInfo({StringTable("040904b0", {String("ProductVersion", ".5")})})}),
       {{"version", ".5"}, {"versionminor", "5"}}},
      {"the translation picks its table, case ignored",
       VersionInfo({StringFileInfo({StringTable("040704b0", german), StringTable("040904B0", english)}),
                    Translation(0x409, 0x4B0)}),
       {{"product", "Sample"}, {"version", "6.2"}, {"versionmajor", "6"}, {"versionminor", "2"}}},
      {"a translation before the strings",
       VersionInfo({Translation(0x407, 0x4B0),
                    StringFileInfo({StringTable("040904b0", english), StringTable("040704b0", german)})}),
       {{"product", "Muster"}, {"version", "5.1"}, {"versionmajor", "5"}, {"versionminor", "1"}}},
      {"no table for the translation: the first",
       VersionInfo({StringFileInfo({StringTable("040704b0", german), StringTable("040904b0", english)}),
                    Translation(0x40C, 1252)}),
       {{"product", "Muster"}, {"version", "5.1"}, {"versionmajor", "5"}, {"versionminor", "1"}}},
      {"no translation: the first table",
       VersionInfo({StringFileInfo({StringTable("040904b0", english), StringTable("040704b0", german)})}),
       {{"product", "Sample"}, {"version", "6.2"}, {"versionmajor", "6"}, {"versionminor", "2"}}},
      {"a value ends at its NUL",
       VersionInfo({StringFileInfo({StringTable(
           "040904b0",
           {Block("ProductName", Utf16LE("Brix") + "\0\0"s + Utf16LE("junk") + "\0\0"s, 10, 1)})})}),
       {{"product", "Brix"}}},
      {"a value without its NUL ends with its block",
       VersionInfo(
           {StringFileInfo({StringTable("040904b0", {Block("CompanyName", Utf16LE("Acme"), 4, 1)})})}),
       {{"company", "Acme"}}},
      {"a value length 0 holds no text",
       VersionInfo({StringFileInfo({StringTable(
           "040904b0", {Block("CompanyName", Utf16LE("Acme"), 0, 1), String("CompanyName", "Later")})})}),
       {{"company", "Later"}}},
      {"the first string of a name wins, others are ignored",
       VersionInfo({StringFileInfo(
           {StringTable("040904b0", {String("LegalCopyright", "(c)"), String("ProductName", "One"),
                                     String("ProductName", "Two"), String("InternalName", "x")})})}),
       {{"product", "One"}}},
      {"trailing blanks trimmed",
       VersionInfo({StringFileInfo({StringTable("040904b0", {String("ProductName", "Brix  ")})})}),
       {{"product", "Brix"}}},
      {"another root key stores nothing",
       VersionInfo({StringFileInfo({StringTable("040904b0", english)})}, "VS_INFO"),
       {}},
      {"no string table", VersionInfo({Translation(0x409, 1200)}), {}},
      // Broken blocks end their walk; what was read before stays.
      {"a string of length 0 stops its table",
       VersionInfo({StringFileInfo(
           {StringTable("040904b0", {String("ProductName", "Kept"), Block("CompanyName", "", 0, 1, {}, 0),
                                     String("FileVersion", "1.0")})})}),
       {{"product", "Kept"}}},
      {"a string longer than its table stops the table",
       VersionInfo({StringFileInfo(
           {StringTable("040904b0", {String("ProductName", "Kept"),
                                     Block("CompanyName", Utf16LE("X") + "\0\0"s, 2, 1, {}, 400)})})}),
       {{"product", "Kept"}}},
      {"a root of length 0", UsEnglish().replace(0, 2, "\0\0"s), {}},
      {"a root longer than the resource", UsEnglish().replace(0, 2, "\xFF\xFF"s), {}},
      {"a root shorter than its header", UsEnglish().substr(0, 5), {}},
      {"an empty resource", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeImage pe;
    // The blocks are read once through a whole image and once directly, so neither path may throw
    // or store something extra on a broken block.
    EXPECT_EQ(Read(pe.Build(c.resource)), c.expect);
    TExeMeta direct;
    ASSERT_NO_THROW(direct.ReadVersionInfo(c.resource));
    EXPECT_EQ(direct.Values.Count(), c.expect.size());
  }
}

// --- Images without version values ---------------------------------------------

struct ImageCase {
  const char* name;
  std::string image;
};

// The sample image with the version resource, changed by change before it
// is built.
template <class Change>
std::string ChangedImage(Change change) {
  // The change has to take the image by reference, since its result is not used.
  PeImage pe;
  change(pe);
  return pe.Build(UsEnglish());
}

// These files are to be taken as simply having no version: the read ends without an exception,
// even when e_lfanew points past the end.
TEST(ExeMetaTest, ImagesWithoutAVersionResourceStoreNothing) {
  const std::string resource = UsEnglish();
  const std::string good = PeImage().Build(resource);
  std::string noSignature = good;
  noSignature[0x40] = 'N';
  const ImageCase cases[] = {
      {"empty", ""},
      {"MZ alone", "MZ"},
      {"a DOS header cut before e_lfanew", good.substr(0, 0x3E)},
      {"a text file", "This is not an executable, just text that goes on long enough.\n"},
      {"e_lfanew past the end", ChangedImage([](PeImage& pe) { pe.Lfanew = 0x7FFFFFF0u; })},
      {"e_lfanew 0xFFFFFFFF", ChangedImage([](PeImage& pe) { pe.Lfanew = 0xFFFFFFFFu; })},
      {"no PE signature", noSignature},
      {"a NE signature", ChangedImage([](PeImage& pe) { pe.Signature = "NE\0\0"s; })},
      {"a ROM image", ChangedImage([](PeImage& pe) { pe.Magic = 0x107; })},
      {"an optional header too short for the resource entry",
       ChangedImage([](PeImage& pe) { pe.OptionalSize = 120; })},
      {"two data directories", ChangedImage([](PeImage& pe) { pe.DirectoryCount = 2; })},
      {"no resource directory", ChangedImage([](PeImage& pe) { pe.ResourceRva = 0; })},
      {"a resource RVA outside every section", ChangedImage([](PeImage& pe) { pe.ResourceRva = 0x9000; })},
      {"no sections", ChangedImage([](PeImage& pe) { pe.SectionCount = 0; })},
      {"icons only", ChangedImage([](PeImage& pe) { pe.Tree.TypeId = 3; })},
      {"a named type entry", ChangedImage([](PeImage& pe) { pe.Tree.TypeId = 0x80000000u | 16; })},
      {"the type entry is data", ChangedImage([](PeImage& pe) { pe.Tree.TypeTarget = 72; })},
      {"the name directory points at the root",
       ChangedImage([](PeImage& pe) { pe.Tree.TypeTarget = 0x80000000u; })},
      {"the language directory points at itself", ChangedImage([](PeImage& pe) {
         pe.Tree.NameTarget = 0x80000000u | 48;
         // The entry now leads back to its own directory at 48, so following targets never reaches
         // a data entry. A walk without a fixed depth would not end here.
         pe.Tree.LanguageTarget = 0x80000000u | 48;
       })},
      {"a data RVA outside every section", ChangedImage([](PeImage& pe) { pe.Tree.DataRva = 0x40; })},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TExeMeta reader;
    TMemoryStream stream(c.image);
    EXPECT_NO_THROW(reader.LoadFromStream(stream));
    EXPECT_EQ(reader.Values.Count(), 0u);
  }
}

// Here the headers are accepted but promise data that the file does not hold, so the read must end
// with the stream read error instead of quietly storing nothing.
TEST(ExeMetaTest, BrokenImagesEndTheRead) {
  const std::string resource = UsEnglish();
  const ImageCase cases[] = {
      {"a section count past the end",
       ChangedImage([](PeImage& pe) { pe.SectionCount = 0xFFFF; }).substr(0, 0x200)},
      {"a resource size past the end", ChangedImage([](PeImage& pe) { pe.Tree.DataSize = 0xFFFFFFFFu; })},
      {"a resource size one past the end", ChangedImage([&](PeImage& pe) {
         // The resource is the last thing in the image, so one byte more than its size is the
         // smallest overrun.
         pe.Tree.DataSize = static_cast<std::uint32_t>(resource.size() + 1);
       })},
      {"a directory past the end",
       ChangedImage([](PeImage& pe) { pe.Tree.TypeTarget = 0x80000000u | 0x7FFFFFF0u; })},
      {"the resource section cut", PeImage().Build(resource).substr(0, kSectionFile + 30)},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TExeMeta reader;
    testing::ExpectMalformedRead(reader, {c.image,
                                          testing::ReadEnd::StreamReadError(),
                                          4096u,
                                          "nothing allocated from a size in the file",
                                          {}});
    EXPECT_EQ(reader.Values.Count(), 0u);
  }
}

TEST(ExeMetaTest, ALargeResourceIsReadUpToItsCap) {
  // A version resource announced far larger than its blocks: the first
  // mebibyte is copied and read.
  std::string resource = UsEnglish();
  // The zeros come after the root block, whose own length is unchanged, so the values all lie well
  // inside the part that is read.
  resource.resize(3u << 20, '\0');
  PeImage pe;
  pe.Tree.DataSize = static_cast<std::uint32_t>(resource.size());
  TMemoryStream stream(pe.Build(resource));
  resource.clear();
  TExeMeta reader;
  // The probe is created after the image of more than 3 MiB has been built, so that the read is
  // what it measures.
  testing::AllocationProbe probe;
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  EXPECT_EQ(reader.Values.Count(), kSampleValues.size());
  // The limit is the cap plus a small margin. A buffer sized from the announced 3 MiB would exceed
  // it.
  EXPECT_LE(probe.Largest(), static_cast<std::size_t>(TExeMeta::kMaxVersionResourceSize) + 64);
}

}  // namespace
}  // namespace brix
