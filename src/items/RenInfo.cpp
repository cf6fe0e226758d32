// The batch item; see RenInfo.h.
#include "items/RenInfo.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "common/Config.h"
#include "common/Conversions.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/FolderListing.h"
#include "common/StrUtils.h"
#include "items/ExifTool.h"
#include "items/RunContext.h"
#include "metadata/ExifToolMeta.h"

namespace brix {

namespace {

std::string HexDigest(const unsigned char* digest, unsigned int length, bool upper) {
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";
  const char* digits = upper ? kUpper : kLower;
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

// The digest of a whole regular file; "" when it cannot be opened or a read
// fails part-way, so a partial digest is never reported.
std::string FileDigest(const std::string& path, const EVP_MD* algorithm, bool upper) {
  const TUniqueFd file = OpenForReading(path);
  if (!file.IsOpen()) return "";
  const int fd = file.Get();
  std::string result;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> owned(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_MD_CTX* context = owned.get();
  if (context != nullptr && EVP_DigestInit_ex(context, algorithm, nullptr) == 1) {
    unsigned char buffer[65536];
    long n = 0;
    bool ok = true;
    while ((n = ReadBytes(fd, buffer, sizeof buffer)) > 0)
      ok = ok && EVP_DigestUpdate(context, buffer, static_cast<std::size_t>(n)) == 1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (ok && n == 0 && EVP_DigestFinal_ex(context, digest, &length) == 1)
      result = HexDigest(digest, length, upper);
  }
  return result;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

}  // namespace

TRenInfo::TRenInfo(std::string fileName, bool isFileItem) : filename_(std::move(fileName)) {
  // Offsets are 32-bit: no real path comes anywhere near that length.
  if (filename_.size() > UINT32_MAX) throw Exception("Path too long");
  const std::size_t slash = filename_.rfind(kPathDelim);
  nameStart_ = static_cast<std::uint32_t>(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = ExtensionDotOf(filename_);
  extStart_ = static_cast<std::uint32_t>(dot == std::string::npos ? filename_.size() : dot);
  IsFile = isFileItem;
  Checked = true;
  if (!IsFile) {
    std::string first = FirstFileIn(filename_);
    if (!first.empty()) folderMetaFile_.Ensure() = std::move(first);
  }
  // The kinds of the metadata file's reader; without one (a folder whose
  // first file has none included), those of the item's own extension. The
  // reader itself is made only when the metadata is read.
  const TMetaFileFactoryEntry* entry = TMetaFileFactory::FindForFile(MetaFileView());
  if (entry != nullptr && entry->ReaderClass != nullptr)
    Kinds = entry->Kinds;
  else
    Kinds = IsFile ? (entry != nullptr ? entry->Kinds : kMetaKindUnregistered)
                   : TMetaFileFactory::KindsOf(Extension());
  IsImage = (Kinds & kMetaKindImage) != 0;
  IsVideo = (Kinds & kMetaKindVideo) != 0;
  IsAudio = (Kinds & kMetaKindAudio) != 0;
  IsDocument = (Kinds & kMetaKindDocument) != 0;
}

void TRenInfo::ReadFileInfo(TRunContext& run) {
  TFileInfo info;
  const bool absolute = !filename_.empty() && filename_[0] == kPathDelim;
  const bool found = GetFileInfo(absolute ? filename_ : ExpandFileName(filename_), info);
  ReadFileInfo(run, found, info);
}

void TRenInfo::ReadFileInfo(TRunContext& run, bool found, const TFileInfo& info) {
  factsPending_ = false;
  TakeFacts(found, info);
  ReadCountsAndMetadata(run);
}

void TRenInfo::ReadListedFileInfo(TRunContext& run, TItemEntry listed) {
  factsPending_ = true;
  diskEntry_ = listed;
  ReadCountsAndMetadata(run);
}

void TRenInfo::TakeFacts(bool found, const TFileInfo& info) const {
  if (found) {
    if (IsFile) size_ = info.Size;
    diskEntry_ = info.IsDirectory      ? TItemEntry::Folder
                 : info.IsRegular      ? TItemEntry::File
                 : info.IsDanglingLink ? TItemEntry::DanglingLink
                                       : TItemEntry::Other;
    const std::int64_t sec[kDateSlots] = {info.CreatedSec, info.ModifiedSec, info.AccessedSec};
    const std::int64_t nsec[kDateSlots] = {info.CreatedNsec, info.ModifiedNsec, info.AccessedNsec};
    for (int slot = 0; slot < kDateSlots; ++slot) {
      // The system gives 0 to 999,999,999 nanoseconds; anything else is
      // carried into the seconds, as the conversion would.
      timeSec_[slot] = sec[slot] + FloorDiv(nsec[slot], 1000000000);
      timeNsec_[slot] = static_cast<std::uint32_t>(FloorMod(nsec[slot], 1000000000));
    }
    datesMade_ = 0;
  } else {
    size_ = 0;
    for (int slot = 0; slot < kDateSlots; ++slot) {
      timeSec_[slot] = 0;
      timeNsec_[slot] = 0;
    }
    if (dates_)
      for (TDateTime& date : dates_->Local) date = 0;
    datesMade_ = 0xFF;
    diskEntry_ = TItemEntry::Missing;
  }
}

void TRenInfo::ReadPendingFacts() const {
  factsPending_ = false;
  TFileInfo info;
  const bool absolute = !filename_.empty() && filename_[0] == kPathDelim;
  const bool found = GetFileInfo(absolute ? filename_ : ExpandFileName(filename_), info);
  TakeFacts(found, info);
}

void TRenInfo::SetSize(std::int64_t size) {
  EnsureFacts();
  size_ = size;
}

void TRenInfo::ReadCountsAndMetadata(TRunContext& run) {
  ResetNewDates();

  TItemCount counts = run.FolderCounts.Get(IsFile ? Path() : std::string_view(filename_));
  FilesInDir = counts.Files;
  DirsInDir = counts.Folders;

  ReadMetadata(run);
  ReadProperties(run.Settings);
}

void TRenInfo::ReadMetadata(TRunContext& run) {
  try {
    const TRenameSettings& config = run.Settings;
    if ((IsImage && config.DontAnalyzeImage) || (IsAudio && config.DontAnalyzeMusic) ||
        (IsVideo && config.DontAnalyzeVideo) || (IsDocument && config.DontAnalyzeDocument))
      return;
    // A file that no reader reads is never opened: its size is not needed.
    const TMetaFileFactoryEntry* entry = TMetaFileFactory::FindForFile(MetaFileView());
    if (Metadata() == nullptr && (entry == nullptr || entry->ReaderClass == nullptr)) return;
    // An empty or missing file has nothing to read: it is not opened; nor
    // is a device, FIFO or socket, or a folder that stands for a file.
    if (IsFile && Size() == 0) return;
    if (!WrongKindReason().empty() || diskEntry_ == TItemEntry::DanglingLink) return;
    TMetaData* reader = EnsureMetadata();
    if (reader == nullptr) return;
    // These formats are read by the ExifTool program, not by a reader.
    if (IsExifToolReader(*reader)) {
      RunExifTool(run.ExifTool, *this);
      return;
    }
    // A file's size and type are known from its listing: no need to ask again.
    if (IsFile && diskEntry_ == TItemEntry::File)
      reader->LoadFromFile(MetaFileName(), Size());
    else
      reader->LoadFromFile(MetaFileName());
  } catch (...) {
    // Whatever fails, the item keeps the values its reader stored before
    // the failure and simply has less metadata.
  }
}

TMetaData* TRenInfo::EnsureMetadata() {
  if (TMetaData* reader = Metadata()) return reader;
  std::unique_ptr<TMetaData> made = TMetaFileFactory::CreateForFile(MetaFileView());
  if (!made) return nullptr;
  return (MakeExtra().Metadata = std::move(made)).get();
}

void TRenInfo::SetMetadata(std::shared_ptr<TMetaData> reader) {
  if (reader || extra_) MakeExtra().Metadata = std::move(reader);
}

std::string_view TRenInfo::Name() const {
  const std::string_view name = std::string_view(filename_).substr(nameStart_);
  return IsFile ? name.substr(0, extStart_ - nameStart_) : name;
}

std::string TRenInfo::LowerCaseExt() const { return LowerCaseASCII(Extension()); }

std::string TRenInfo::MetaFileName() const { return std::string(MetaFileView()); }

std::string_view TRenInfo::MetaFileView() const {
  if (IsFile) return filename_;
  return folderMetaFile_ ? std::string_view(*folderMetaFile_) : std::string_view();
}

TDateTime TRenInfo::Date(TDateSlot slot) const {
  EnsureFacts();
  const auto bit = static_cast<std::uint8_t>(1U << slot);
  if ((datesMade_ & bit) == 0) {
    dates_.Ensure().Local[slot] = UnixToLocalDateTime(timeSec_[slot], timeNsec_[slot]);
    datesMade_ |= bit;
  }
  return dates_ ? dates_->Local[slot] : 0;
}

void TRenInfo::SetDate(TDateSlot slot, TDateTime date) {
  EnsureFacts();
  dates_.Ensure().Local[slot] = date;
  datesMade_ |= static_cast<std::uint8_t>(1U << slot);
}

TDateTime TRenInfo::NewDate(TDateSlot slot) const {
  return (newDatesSet_ & (1U << slot)) != 0 ? dates_->New[slot] : Date(slot);
}

void TRenInfo::SetNewDate(TDateSlot slot, TDateTime date) {
  // The old date it is compared with must be read from where the file is
  // now, before any operation moves it.
  EnsureFacts();
  dates_.Ensure().New[slot] = date;
  newDatesSet_ |= static_cast<std::uint8_t>(1U << slot);
}

bool TRenInfo::NewDateChanged(TDateSlot slot) const {
  return (newDatesSet_ & (1U << slot)) != 0 && dates_->New[slot] != Date(slot);
}

std::string_view TRenInfo::NewPath() const {
  if (newPathIsOld_) return Path();
  return newPath_ ? std::string_view(*newPath_) : std::string_view();
}

void TRenInfo::SetNewPath(std::string_view folder) {
  if (folder == Path()) {
    newPathIsOld_ = true;
    newPath_.reset();
    return;
  }
  newPathIsOld_ = false;
  if (folder.empty())
    newPath_.reset();
  else
    newPath_.Ensure().assign(folder);
}

const TRenInfoExtra& TRenInfo::Extra() const {
  static const TRenInfoExtra kNone;
  return extra_ ? *extra_ : kNone;
}

TRenInfoExtra& TRenInfo::MakeExtra() {
  if (!extra_) {
    extra_.Ensure();
    if (emptyImageDpi_) extra_->Media.DPI = kEmptyImageDpi;
  }
  return *extra_;
}

const TMediaValues& TRenInfo::Media() const {
  static const TMediaValues kEmptyImage = [] {
    TMediaValues values;
    values.DPI = kEmptyImageDpi;
    return values;
  }();
  if (!extra_ && emptyImageDpi_) return kEmptyImage;
  return Extra().Media;
}
TMediaValues& TRenInfo::MutableMedia() { return MakeExtra().Media; }
const TGpsValues& TRenInfo::Gps() const { return Extra().Gps; }
TGpsValues& TRenInfo::MutableGps() { return MakeExtra().Gps; }
const TFileTagCache& TRenInfo::FileTagCache() const { return Extra().FileTags; }
TFileTagCache& TRenInfo::MutableFileTagCache() { return MakeExtra().FileTags; }
TMetaDataDictionary& TRenInfo::MutableExifToolValues() { return MakeExtra().ExifToolValues; }
bool TRenInfo::ExifToolLoaded() const { return Extra().ExifToolLoaded; }
const std::string& TRenInfo::ScriptLog() const { return Extra().ScriptLog; }
const TMetaDataDictionary& TRenInfo::StoredExifToolValues() const { return Extra().ExifToolValues; }

// Writing a default value to an item without the side structure changes
// nothing, so clearing a value never makes one.
void TRenInfo::SetExifToolLoaded(bool loaded) {
  if (loaded || extra_) MakeExtra().ExifToolLoaded = loaded;
}

void TRenInfo::SetScriptLog(std::string log) {
  if (!log.empty() || extra_) MakeExtra().ScriptLog = std::move(log);
}

void TRenInfo::SetErrorCode(TStatus code) {
  ErrorCode = code;
  if (code == TStatus::Ok) ErrorMessage.clear();
}

std::string TRenInfo::GetErrorText() const {
  // The item's own message says more than the text of its code.
  if (!ErrorMessage.empty()) return ": " + ErrorMessage;
  const std::string_view text = StatusText(ErrorCode);
  return text.empty() ? std::string() : ": " + std::string(text);
}

std::string TRenInfo::GetNewFullName() const {
  std::string full;
  NewFullNameInto(full);
  return full;
}

void TRenInfo::NewFullNameInto(std::string& out) const {
  const std::string_view folder = NewPath();
  out.clear();
  if (!folder.empty()) {
    out.reserve(folder.size() + 1 + NewName.size());
    out.append(folder);
    if (folder.back() != kPathDelim) out += kPathDelim;
  }
  out += NewName;
}

bool TRenInfo::NewFullNameEquals(std::string_view path) const {
  const std::string_view folder = NewPath();
  if (!folder.empty()) {
    if (!path.starts_with(folder)) return false;
    path.remove_prefix(folder.size());
    if (folder.back() != kPathDelim) {
      if (path.empty() || path.front() != kPathDelim) return false;
      path.remove_prefix(1);
    }
  }
  return path == NewName;
}

namespace {

// The part of a path up to and with its last "/" ("" when it has none).
std::string_view FolderPart(std::string_view path) {
  const std::size_t slash = path.rfind(kPathDelim);
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

}  // namespace

bool TRenInfo::StaysInOldFolder() const {
  const std::string_view old = FolderPart(filename_);
  if (NewName.find(kPathDelim) != std::string::npos) return FolderPart(GetNewFullName()) == old;
  // The new full name's folder part is then NewPath with its "/".
  const std::string_view folder = NewPath();
  if (folder.empty()) return old.empty();
  if (folder.back() == kPathDelim) return folder == old;
  return old.size() == folder.size() + 1 && old.starts_with(folder);
}

std::string TRenInfo::NewExt() const {
  std::size_t dot = ExtensionDotOf(NewName);
  return dot == std::string::npos ? std::string() : NewName.substr(dot);
}

std::string TRenInfo::NewBasename() const {
  std::size_t dot = ExtensionDotOf(NewName);
  return dot == std::string::npos ? NewName : NewName.substr(0, dot);
}

std::string TRenInfo::MediaType() const {
  if (IsVideo) return "video";
  if (IsImage) return "image";
  if (IsAudio) return "audio";
  if (IsDocument) return "document";
  return "other";
}

std::string TRenInfo::FileTypeDescription() {
  std::optional<std::string>& cache = MakeExtra().FileTypeDescriptionCache;
  if (!cache) cache = IsFile ? TMetaFileFactory::GetDescription(filename_) : std::string("Folder");
  return *cache;
}

std::string_view TRenInfo::WrongKindReason() const {
  switch (diskEntry_) {
    case TItemEntry::Unknown:
    case TItemEntry::Missing: return "";
    case TItemEntry::File:
    case TItemEntry::DanglingLink: return IsFile ? "" : "Not a folder";
    case TItemEntry::Folder: return IsFile ? "Not a regular file" : "";
    case TItemEntry::Other: break;
  }
  return IsFile ? "Not a regular file" : "Not a folder";
}

std::string TRenInfo::Md5() {
  if (Size() <= 0 || !WrongKindReason().empty()) return "";
  std::optional<std::string>& cache = MakeExtra().Md5Cache;
  if (!cache) cache = FileDigest(filename_, EVP_md5(), false);
  return *cache;
}

std::string TRenInfo::Sha1() {
  if (Size() <= 0 || !WrongKindReason().empty()) return "";
  std::optional<std::string>& cache = MakeExtra().Sha1Cache;
  if (!cache) cache = FileDigest(filename_, EVP_sha1(), true);
  return *cache;
}

namespace {
std::string FormatDegrees(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
}
}  // namespace

std::string TRenInfo::LatitudeStr() const {
  const TGpsValues& gps = Gps();
  return FormatDegrees(DmsToDecimal(gps.GpsLatitudeDegrees, gps.GpsLatitudeMinutes, gps.GpsLatitudeSeconds,
                                    gps.GpsLatitudeDirection));
}

std::string TRenInfo::LongitudeStr() const {
  const TGpsValues& gps = Gps();
  return FormatDegrees(DmsToDecimal(gps.GpsLongitudeDegrees, gps.GpsLongitudeMinutes, gps.GpsLongitudeSeconds,
                                    gps.GpsLongitudeDirection));
}

std::string TRenInfo::GetPathPart(std::int32_t n) const {
  std::string folder(Path());
  if (!folder.empty()) folder.pop_back();
  std::vector<std::string> levels = SplitStrict(folder, '/');
  if (levels.empty()) return "";
  std::int64_t count = static_cast<std::int64_t>(levels.size());
  std::int64_t index = n < 0 ? -static_cast<std::int64_t>(n) - 1 : count - n;
  if (index < 0 || index >= count) index = count - 1;
  return levels[static_cast<std::size_t>(index)];
}

std::string TRenInfo::GetMetaValue(const std::string& key) const {
  const TMetaData* reader = Metadata();
  return reader != nullptr ? reader->GetValue(key) : std::string();
}

std::int32_t TRenInfo::GetMetaIntValue(const std::string& key) const {
  const TMetaData* reader = Metadata();
  return reader != nullptr ? reader->GetIntValue(key) : 0;
}

}  // namespace brix
