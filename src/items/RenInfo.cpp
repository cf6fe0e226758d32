// The batch item; see RenInfo.h.
#include "items/RenInfo.h"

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
#include "items/FileDigest.h"
#include "items/RunContext.h"

namespace brix {

namespace {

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
    if (!first.empty()) MutableMeta().SetFolderFirstFile(std::move(first));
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

  metaPending_ = true;
}

void TRenInfo::LoadMetadata(TRunContext& run) {
  if (!metaPending_) return;
  metaPending_ = false;
  // A status set while reading (ExifTool that gives nothing) is not the
  // item's: only what a tag or method asks for marks it.
  const TStatus code = ErrorCode;
  std::string message = ErrorMessage;
  LoadItemMetadata(run, *this);
  ErrorCode = code;
  ErrorMessage = std::move(message);
}

const TItemMetadata& TRenInfo::Meta(TRunContext& run) {
  LoadMetadata(run);
  return MetaSoFar();
}

const TItemMetadata& TRenInfo::MetaSoFar() const {
  static const TItemMetadata kNone;
  return meta_ ? *meta_ : kNone;
}

void TRenInfo::SetMetadata(std::shared_ptr<TMetaData> reader) {
  if (reader || meta_) MutableMeta().SetReader(std::move(reader));
}

std::string_view TRenInfo::Name() const {
  const std::string_view name = std::string_view(filename_).substr(nameStart_);
  return IsFile ? name.substr(0, extStart_ - nameStart_) : name;
}

std::string TRenInfo::LowerCaseExt() const { return LowerCaseASCII(Extension()); }

std::string_view TRenInfo::MetaFileView() const {
  if (IsFile) return filename_;
  return meta_ ? meta_->FolderFirstFile() : std::string_view();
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

TRenInfoExtra& TRenInfo::MakeExtra() { return extra_.Ensure(); }

const TFileTagCache& TRenInfo::FileTagCache() const { return Extra().FileTags; }
TFileTagCache& TRenInfo::MutableFileTagCache() { return MakeExtra().FileTags; }
const std::string& TRenInfo::ScriptLog() const { return Extra().ScriptLog; }

// Writing a default value to an item without the side structure changes
// nothing, so clearing a value never makes one.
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
  if (!cache) cache = FileDigest(filename_, TDigest::Md5);
  return *cache;
}

std::string TRenInfo::Sha1() {
  if (Size() <= 0 || !WrongKindReason().empty()) return "";
  std::optional<std::string>& cache = MakeExtra().Sha1Cache;
  if (!cache) cache = FileDigest(filename_, TDigest::Sha1);
  return *cache;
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

}  // namespace brix
