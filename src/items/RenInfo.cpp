// The batch item; see RenInfo.h.
#include "items/RenInfo.h"

#include <cstdint>
#include <utility>

#include "common/Exceptions.h"
#include "common/FileQueries.h"
#include "common/FolderListing.h"
#include "items/RunContext.h"

namespace brix {

// Builds an item from its path and answers questions about it from two offsets into that one
// string, so the old name parts need no copies. The read methods either take the file facts at
// once or mark them pending, and both leave metadata to LoadMetadata, which runs on demand. Rarely
// set values sit behind pointers that reading methods never fill, falling back to shared empty
// objects instead.
TRenInfo::TRenInfo(std::string fileName, bool isFileItem) : filename_(std::move(fileName)) {
  // Offsets are 32-bit: no real path comes anywhere near that length.
  if (filename_.size() > UINT32_MAX) throw Exception("Path too long");
  const std::size_t slash = filename_.rfind(kPathDelim);
  // For "/a/b.txt" the last slash is at 2, so nameStart_ is 3 and extStart_ 4: Path() is "/a/",
  // Name() "b" and Extension() ".txt". Without a slash the name starts at 0 and Path() is empty.
  nameStart_ = static_cast<std::uint32_t>(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = ExtensionDotOf(filename_);
  extStart_ = static_cast<std::uint32_t>(dot == std::string::npos ? filename_.size() : dot);
  IsFile = isFileItem;
  Checked = true;
  if (!IsFile) {
    std::string first = FirstFileIn(filename_);
    if (!first.empty()) MutableMeta().SetFolderFirstFile(std::move(first));
  }
  // Kinds() looks at IsFile and, for a folder, at the first file stored just above, so both must
  // be set before this call.
  const TMetaKinds kinds = Kinds();
  IsImage = (kinds & kMetaKindImage) != 0;
  IsVideo = (kinds & kMetaKindVideo) != 0;
  IsAudio = (kinds & kMetaKindAudio) != 0;
  IsDocument = (kinds & kMetaKindDocument) != 0;
}

bool TRenInfo::StatPath(TFileInfo& info) const {
  const bool absolute = !filename_.empty() && filename_[0] == kPathDelim;
  return GetFileInfo(absolute ? filename_ : ExpandFileName(filename_), info);
}

void TRenInfo::ReadFileInfo(TRunContext& run) {
  TFileInfo info;
  // The overload takes info by reference, so it sees what StatPath filled in whatever order the
  // arguments are evaluated.
  ReadFileInfo(run, StatPath(info), info);
}

void TRenInfo::ReadFileInfo(TRunContext&, bool found, const TFileInfo& info) {
  facts_.Take(found, IsFile, info);
  LeaveMetadataToRead();
}

void TRenInfo::ReadListedFileInfo(TRunContext&, TItemEntry listed) {
  // The listed type answers DiskEntry() at once, while Size() and the dates wait for
  // EnsureFacts().
  facts_.SetEntry(listed);
  facts_.SetPending(true);
  LeaveMetadataToRead();
}

void TRenInfo::ReadPendingFacts() const {
  TFileInfo info;
  facts_.Take(StatPath(info), IsFile, info);
}

TItemCount TRenInfo::FolderCounts(TRunContext& run) const {
  return run.FolderCounts.Get(IsFile ? Path() : std::string_view(filename_));
}

void TRenInfo::LeaveMetadataToRead() {
  ResetNewDates();
  metaPending_ = true;
}

void TRenInfo::LoadMetadata(TRunContext& run) {
  if (!metaPending_) return;
  // Cleared before the load, so a call to Meta() from inside it returns what is there so far
  // instead of starting the load again.
  metaPending_ = false;
  // A status set while reading (ExifTool that gives nothing) is not the
  // item's: only what a tag or method asks for marks it.
  const TStatus code = ErrorCode;
  std::string message = ErrorMessage;
  LoadItemMetadata(run, *this);
  ErrorCode = code;
  ErrorMessage = std::move(message);
}

const TItemMetadata& TRenInfo::MetaSoFar() const {
  static const TItemMetadata kNone;
  return meta_ ? *meta_ : kNone;
}

void TRenInfo::SetMetadata(std::shared_ptr<TMetaData> reader) {
  // A null reader on an item without metadata makes nothing; with metadata it replaces the reader
  // held.
  if (reader || meta_) MutableMeta().SetReader(std::move(reader));
}

std::string_view TRenInfo::Name() const {
  const std::string_view name = std::string_view(filename_).substr(nameStart_);
  return IsFile ? name.substr(0, extStart_ - nameStart_) : name;
}

std::string_view TRenInfo::MetaFileView() const {
  if (IsFile) return filename_;
  return meta_ ? meta_->FolderFirstFile() : std::string_view();
}

void TRenInfo::SetNewPath(std::string_view folder) {
  // Compared before the empty test: for a path without a folder, "" is the old folder, not an
  // unset one.
  newPathIsOld_ = folder == Path();
  if (newPathIsOld_ || folder.empty())
    newPath_.reset();
  else
    newPath_.Ensure().assign(folder);
}

const TRenInfoExtra& TRenInfo::Extra() const {
  static const TRenInfoExtra kNone;
  return extra_ ? *extra_ : kNone;
}

// Clearing the log never makes the side structure.
void TRenInfo::SetScriptLog(std::string log) {
  if (!log.empty() || extra_) MakeExtra().ScriptLog = std::move(log);
}

void TRenInfo::SetErrorCode(TStatus code) {
  ErrorCode = code;
  if (code == TStatus::Ok) ErrorMessage.clear();
}

std::string TRenInfo::GetErrorText() const {
  std::string text;
  AppendErrorText(text);
  return text;
}

void TRenInfo::AppendErrorText(std::string& out) const {
  // The item's own message says more than the text of its code.
  const std::string_view text =
      !ErrorMessage.empty() ? std::string_view(ErrorMessage) : StatusText(ErrorCode);
  if (text.empty()) return;
  out += ": ";
  out += text;
}

bool TRenInfo::StaysInOldFolder() const {
  const std::string_view old = Path();
  // A separator in NewName moves the folder part, so only the joined name can tell.
  if (NewName.find(kPathDelim) != std::string::npos) return ExtractFilePath(GetNewFullName()) == old;
  // The new full name's folder part is then NewPath with its "/".
  const std::string_view folder = NewPath();
  if (folder.empty()) return old.empty();
  if (folder.back() == kPathDelim) return folder == old;
  // Old folder "/a/b/" (5 bytes) matches "/a/b" (4): the one byte left over is the closing slash.
  // "/a/bc" fails on length.
  return old.size() == folder.size() + 1 && old.starts_with(folder);
}

std::string TRenInfo::MediaType() const {
  return IsVideo ? "video" : IsImage ? "image" : IsAudio ? "audio" : IsDocument ? "document" : "other";
}

std::string TRenInfo::FileTypeDescription() {
  std::optional<std::string>& cache = MakeExtra().FileTypeDescriptionCache;
  if (!cache) cache = IsFile ? TMetaFileFactory::GetDescription(filename_) : std::string("Folder");
  return *cache;
}

std::string_view TRenInfo::WrongKindReason() const {
  switch (facts_.Entry()) {
    case TItemEntry::Unknown:
    case TItemEntry::Missing: return "";
    case TItemEntry::File:
    case TItemEntry::DanglingLink: return IsFile ? "" : "Not a folder";
    case TItemEntry::Folder: return IsFile ? "Not a regular file" : "";
    case TItemEntry::Other: break;
  }
  return IsFile ? "Not a regular file" : "Not a folder";
}

std::string TRenInfo::Digest(TDigest kind, std::optional<std::string> TRenInfoExtra::*cache) {
  // Size() goes first because it reads pending facts; WrongKindReason() reads nothing itself and
  // would otherwise judge by the listed type.
  if (Size() <= 0 || !WrongKindReason().empty()) return "";
  std::optional<std::string>& value = MakeExtra().*cache;
  // An empty result is cached too, so a file that gave no digest is not read again.
  if (!value) value = FileDigest(filename_, kind);
  return *value;
}

}  // namespace brix
