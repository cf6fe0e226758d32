// The reader registry; see MetaFileFactory.h.
#include "metadata/MetaFileFactory.h"

#include <array>
#include <deque>
#include <unordered_map>

#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/StrUtils.h"
#include "metadata/ExifToolMeta.h"
#include "metadata/TiffMeta.h"
#include "metadata/readers/AllReaders.h"

namespace brix {

namespace {

// Turns a static table of registrations into a hash map from extension to entry, then answers
// lookups and makes readers from it. Lookups go through Registry(), which fills the tables the
// first time, while the functions that fill or clear them go through RawRegistry() so that they do
// not start a build themselves. Creation follows one path: file name to extension, extension to
// entry, entry to reader class, then the entry's kinds are set on the new reader. The state is one
// static TRegistry, whose map points into its own list of entries.
constexpr TMetaReaderClass kJpegMeta = MetaReaderClassOf<TJpegMeta>("TJpegMeta");
constexpr TMetaReaderClass kPngMeta = MetaReaderClassOf<TPngMeta>("TPngMeta");
constexpr TMetaReaderClass kGifMeta = MetaReaderClassOf<TGifMeta>("TGifMeta");
constexpr TMetaReaderClass kBmpMeta = MetaReaderClassOf<TBmpMeta>("TBmpMeta");
constexpr TMetaReaderClass kTiffMeta = MetaReaderClassOf<TTiffMeta>("TTiffMeta");
constexpr TMetaReaderClass kOrfMeta = MetaReaderClassOf<TOrfMeta>("TOrfMeta");
constexpr TMetaReaderClass kRW2Meta = MetaReaderClassOf<TRW2Meta>("TRW2Meta");
constexpr TMetaReaderClass kAsfMeta = MetaReaderClassOf<TAsfMeta>("TAsfMeta");
constexpr TMetaReaderClass kRiffMeta = MetaReaderClassOf<TRiffMeta>("TRiffMeta");
constexpr TMetaReaderClass kQtffMeta = MetaReaderClassOf<TQtffMeta>("TQtffMeta");
constexpr TMetaReaderClass kIcoMeta = MetaReaderClassOf<TIcoMeta>("TIcoMeta");
constexpr TMetaReaderClass kPsdMeta = MetaReaderClassOf<TPsdMeta>("TPsdMeta");
constexpr TMetaReaderClass kMp3Meta = MetaReaderClassOf<TMp3Meta>("TMp3Meta");
constexpr TMetaReaderClass kXcfMeta = MetaReaderClassOf<TXcfMeta>("TXcfMeta");
constexpr TMetaReaderClass kSvgMeta = MetaReaderClassOf<TSvgMeta>("TSvgMeta");
constexpr TMetaReaderClass kFlacMeta = MetaReaderClassOf<TFlacMeta>("TFlacMeta");
constexpr TMetaReaderClass kOOXmlMeta = MetaReaderClassOf<TOOXmlMeta>("TOOXmlMeta");
constexpr TMetaReaderClass kOdfMeta = MetaReaderClassOf<TOdfMeta>("TOdfMeta");
constexpr TMetaReaderClass kAiffMeta = MetaReaderClassOf<TAiffMeta>("TAiffMeta");
constexpr TMetaReaderClass kExeMeta = MetaReaderClassOf<TExeMeta>("TExeMeta");
constexpr TMetaReaderClass kOtfMeta = MetaReaderClassOf<TOtfMeta>("TOtfMeta");
constexpr TMetaReaderClass kJpeg2000Meta = MetaReaderClassOf<TJpeg2000Meta>("TJpeg2000Meta");
constexpr TMetaReaderClass kOggMeta = MetaReaderClassOf<TOggMeta>("TOggMeta");
constexpr TMetaReaderClass kMatroskaMeta = MetaReaderClassOf<TMatroskaMeta>("TMatroskaMeta");
constexpr TMetaReaderClass kMpegMeta = MetaReaderClassOf<TMpegMeta>("TMpegMeta");
constexpr TMetaReaderClass kExifToolMeta = MetaReaderClassOf<TExifToolMeta>("TExifToolMeta");

constexpr TMetaKinds kOther = kMetaKindOther, kImage = kMetaKindImage, kVideo = kMetaKindVideo,
                     kAudio = kMetaKindAudio, kDocument = kMetaKindDocument;
// 8 | 16 = 24, used by the ".mp4" row: an extension can be registered only once, so a container of
// either kind carries both bits in one row.
constexpr TMetaKinds kVideoAudio = kMetaKindVideo | kMetaKindAudio;

// The registrations, in the order they are made.
constexpr std::array<TMetaRegistration, 39> kRegistrations{{
    {&kJpegMeta, kImage, ".jpg .jpeg .jpe .jif .jfif .jfi .mpo .jps"},
    {&kPngMeta, kImage, ".png .apng"},
    {&kGifMeta, kImage, ".gif"},
    {&kBmpMeta, kImage, ".bmp"},
    {&kTiffMeta, kImage, ".tiff .tif .dng .cr2 .3fr .arw .srf .sr2 .pef .dcr .kdc .erf .nrw .nef .fff .srw"},
    {&kOrfMeta, kImage, ".orf"},
    {&kRW2Meta, kImage, ".rw2 .rwl"},
    {&kAsfMeta, kVideo, ".wmv .asf"},
    {&kAsfMeta, kAudio, ".wma"},
    {&kRiffMeta, kVideo, ".avi"},
    {&kRiffMeta, kImage, ".webp"},
    {&kRiffMeta, kAudio, ".wav .wave"},
    {&kQtffMeta, kVideo, ".mov .m4v .qt"},
    {&kQtffMeta, kAudio, ".m4a .m4b .m4p .aax"},
    {&kQtffMeta, kImage, ".heic .cr3 .heif .hif .avci .avif"},
    {&kQtffMeta, kVideoAudio, ".mp4"},
    {&kIcoMeta, kImage, ".ico .cur"},
    {&kPsdMeta, kImage, ".psd"},
    {&kMp3Meta, kAudio, ".mp3"},
    {&kXcfMeta, kImage, ".xcf"},
    {&kSvgMeta, kImage, ".svg"},
    {&kFlacMeta, kAudio, ".flac"},
    {&kOOXmlMeta, kDocument, ".docx .docm .pptx .pptm .xlsx .xlsm"},
    {&kOdfMeta, kDocument, ".odt .odp .ods"},
    {&kAiffMeta, kAudio, ".aif .aiff .aifc"},
    {&kExeMeta, kOther, ".exe"},
    {&kOtfMeta, kOther, ".otf .ttf"},
    {&kJpeg2000Meta, kImage, ".jp2 .jxl .jpf .jpx .jpm"},
    {&kJpeg2000Meta, kVideo, ".mj2 .mjp2"},
    {&kOggMeta, kAudio, ".ogg .opus"},
    {&kOggMeta, kVideo, ".ogv"},
    {&kMatroskaMeta, kVideo, ".mkv .webm"},
    {&kMatroskaMeta, kAudio, ".mka"},
    {&kMpegMeta, kVideo, ".mpg .mpeg .m2v"},
    {&kExifToolMeta, kImage, ".ai .arq .bpg .ciff .crw .flif .k25 .lif .mrw .pcd .pct .pcx .psp .raf .rwz"},
    {&kExifToolMeta, kAudio, ".aa .ape .wv"},
    {&kExifToolMeta, kVideo, ".crm .mts .m2ts"},
    {&kExifToolMeta, kDocument, ".pdf .doc .xls .ppt .dot .rtf"},
    {nullptr, kDocument, ".txt .csv"},
}};

// ByExtension holds pointers into Entries, so the two must be cleared together. Appending to a
// deque moves no existing element, so later registrations leave those pointers valid.
struct TRegistry {
  bool Built = false;
  // One entry per registration; a deque keeps their addresses.
  std::deque<TMetaFileFactoryEntry> Entries;
  std::unordered_map<std::string, const TMetaFileFactoryEntry*> ByExtension;
  std::unordered_map<std::string, std::string> Descriptions;
};

TRegistry& RawRegistry() {
  static TRegistry registry;
  return registry;
}

// The registry, built on first use.
TRegistry& Registry() {
  TRegistry& registry = RawRegistry();
  if (!registry.Built) {
    // Set before the build, not after: RegisterReaders calls Register, which calls Registry()
    // again, and with the flag still false that would recurse without end.
    registry.Built = true;
    TMetaFileFactory::RegisterReaders();
    TMetaFileFactory::RegisterDescriptions();
  }
  return registry;
}

// For ".png .apng" the first blank is at 4, giving ".png"; five characters are dropped and ".apng"
// is left, which has no blank and is taken whole. Doubled or trailing blanks yield empty pieces,
// which are skipped.
std::vector<std::string> SplitExtensions(std::string_view list) {
  std::vector<std::string> result;
  while (!list.empty()) {
    const std::size_t blank = list.find(' ');
    const std::string_view one = list.substr(0, blank);
    if (!one.empty()) result.emplace_back(one);
    // The last piece ends the loop here. Going on would compute npos + 1, which wraps to 0, so
    // nothing would be removed and the loop would never finish.
    if (blank == std::string_view::npos) break;
    list.remove_prefix(blank + 1);
  }
  return result;
}

}  // namespace

std::span<const TMetaRegistration> TMetaFileFactory::Registrations() { return kRegistrations; }

// Going through Registry() means that a call made before any lookup first builds the standard
// table, so added extensions are checked against it too.
void TMetaFileFactory::Register(const TMetaReaderClass* readerClass,
                                const std::vector<std::string>& extensions, TMetaKinds kinds) {
  TRegistry& registry = Registry();
  const TMetaFileFactoryEntry& entry =
      registry.Entries.emplace_back(TMetaFileFactoryEntry{readerClass, kinds});
  for (const std::string& extension : extensions) {
    // try_emplace leaves an existing mapping untouched and reports false, so the first
    // registration of an extension keeps it. Keys are lower-cased here and again in Find; both
    // sides must fold alike or lookups miss.
    if (!registry.ByExtension.try_emplace(LowerCaseASCII(extension), &entry).second)
      throw Exception("Duplicates not allowed");
  }
}

// Starts from empty tables, so entries added through Register are dropped and entry pointers
// obtained earlier become invalid. The descriptions are left as they are.
void TMetaFileFactory::RegisterReaders() {
  TRegistry& registry = RawRegistry();
  // Needed when this is called directly: otherwise the first Register below would find the
  // registry unbuilt and start a second build inside this one.
  registry.Built = true;
  registry.ByExtension.clear();
  registry.Entries.clear();
  // Room for the 119 extensions of the table, so filling it causes no rehash.
  registry.ByExtension.reserve(128);
  for (const TMetaRegistration& row : kRegistrations)
    Register(row.ReaderClass, SplitExtensions(row.Extensions), row.Kinds);
}

void TMetaFileFactory::RegisterDescriptions() {
  TRegistry& registry = RawRegistry();
  registry.Descriptions.clear();
  // Keys must be lower-case with the dot, the form GetDescription looks up.
  registry.Descriptions.emplace(".jps", "JPEG Stereo image");
}

// Entry pointers returned by Find before this call must not be used after it.
void TMetaFileFactory::ResetForTesting() {
  TRegistry& registry = RawRegistry();
  registry.Built = false;
  registry.ByExtension.clear();
  registry.Entries.clear();
  registry.Descriptions.clear();
}

// The dot is part of the key: ".JPG" finds the entry of ".jpg", but "jpg" finds nothing. The
// pointer belongs to the registry and stays valid until the tables are rebuilt or reset.
const TMetaFileFactoryEntry* TMetaFileFactory::Find(std::string_view extension) {
  const TRegistry& registry = Registry();
  const auto it = registry.ByExtension.find(LowerCaseASCII(extension));
  return it == registry.ByExtension.end() ? nullptr : it->second;
}

const TMetaFileFactoryEntry* TMetaFileFactory::FindForFile(std::string_view fileName) {
  const std::string extension = ExtractFileExt(fileName);
  return extension.empty() ? nullptr : Find(extension);
}

std::size_t TMetaFileFactory::ExtensionCount() { return Registry().ByExtension.size(); }

namespace {

// Null covers two cases: an unregistered extension, and one such as ".txt" whose entry has kinds
// but no reader class.
std::unique_ptr<TMetaData> CreateFor(const TMetaFileFactoryEntry* entry) {
  if (entry == nullptr || entry->ReaderClass == nullptr) return nullptr;
  std::unique_ptr<TMetaData> reader = entry->ReaderClass->Create();
  // The kinds come from the entry because one class can serve several: TRiffMeta gets 8 for
  // ".avi", 4 for ".webp" and 16 for ".wav".
  reader->SetKinds(entry->Kinds);
  return reader;
}

}  // namespace

std::unique_ptr<TMetaData> TMetaFileFactory::CreateForExt(std::string_view extension) {
  return CreateFor(Find(extension));
}

std::unique_ptr<TMetaData> TMetaFileFactory::CreateForFile(std::string_view fileName) {
  return CreateFor(FindForFile(fileName));
}

// Does not reuse CreateFor: converting its unique_ptr to a shared_ptr would allocate the owner
// count separately. The null checks and the setting of kinds must therefore match those there.
std::shared_ptr<TMetaData> TMetaFileFactory::CreateSharedForFile(std::string_view fileName) {
  const TMetaFileFactoryEntry* entry = FindForFile(fileName);
  if (entry == nullptr || entry->ReaderClass == nullptr) return nullptr;
  std::shared_ptr<TMetaData> reader = entry->ReaderClass->CreateShared();
  reader->SetKinds(entry->Kinds);
  return reader;
}

// Ignores the reader class, so ".txt" gives 32 although no reader can be made for it.
TMetaKinds TMetaFileFactory::KindsOf(std::string_view extension) {
  const TMetaFileFactoryEntry* entry = Find(extension);
  return entry == nullptr ? kMetaKindUnregistered : entry->Kinds;
}

// "a.JPS" gives "JPEG Stereo image" from the table, while "a.Png" has no text there and gives
// ".PNG".
std::string TMetaFileFactory::GetDescription(std::string_view fileName) {
  // The shell's type name, asked first elsewhere, is always empty here.
  const std::string extension = LowerCaseASCII(ExtractFileExt(fileName));
  if (extension.empty()) return "";
  const TRegistry& registry = Registry();
  if (const auto it = registry.Descriptions.find(extension); it != registry.Descriptions.end())
    return it->second;
  return UpperCaseASCII(extension);
}

}  // namespace brix
