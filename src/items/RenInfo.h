// One item of a batch: a file or a folder with its old name parts, its new
// name and folder, its status and kinds; its file facts (ItemFacts.h) and
// metadata (ItemMetadata.h), each read when first asked for. The path is
// held once (the name parts are views into it); what few items use lives in
// a side structure made on first write.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/CopiedPtr.h"
#include "common/DateTime.h"
#include "common/FileNames.h"
#include "common/StrUtils.h"
#include "items/FileDigest.h"
#include "items/ItemFacts.h"
#include "items/ItemMetadata.h"
#include "items/ItemStatus.h"
#include "metadata/MetaFileFactory.h"

namespace brix {

struct TFileInfo;
struct TItemCount;
class TRunContext;

// The last value of the file-content and file-line tags and the parameter
// text each was computed for.
struct TFileTagCache {
  std::string FileContentCache, FileContentParam;
  std::string FileLineCache, FileLineParam;
};

// What few items use, made on the first write (TRenInfo's accessors).
struct TRenInfoExtra {
  TFileTagCache FileTags;
  std::string ScriptLog;
  std::optional<std::string> FileTypeDescriptionCache;
  std::optional<std::string> Md5Cache, Sha1Cache;
};

class TRenInfo {
 public:
  // A blank item (tests and callers that fill the fields themselves).
  TRenInfo() = default;
  // An item for a path: name parts, kinds and the metadata file. Touches the
  // file system only to find a folder's first file.
  TRenInfo(std::string fileName, bool isFile);

  // Reads the file facts (a missing path: size 0, null dates) and leaves
  // the metadata to be read when first asked for.
  void ReadFileInfo(TRunContext& run);
  // The same with the facts already read (found false: nothing there).
  void ReadFileInfo(TRunContext& run, bool found, const TFileInfo& info);
  // The same for an entry a listing found as a regular file or folder by
  // its own type (no link): the facts are read when first asked for, and
  // may then find the entry gone or changed, as ReadFileInfo would.
  void ReadListedFileInfo(TRunContext& run, TItemEntry listed);
  // Reads the facts now when they were left for first use. Whatever opens
  // the item's file calls this first (so the accessed time is the one from
  // before), and so does setting a new date (so the old one is read before
  // the file moves).
  void EnsureFacts() const {
    if (facts_.Pending()) ReadPendingFacts();
  }

  // ---- The old path, unchanged from creation, and its parts ----
  const std::string& Filename() const { return filename_; }
  // Files: the name without its extension; folders: the last component.
  std::string_view Name() const;
  // The old folder with its trailing "/".
  std::string_view Path() const { return std::string_view(filename_).substr(0, nameStart_); }
  // The old extension with its dot, "" when none.
  std::string_view Extension() const { return std::string_view(filename_).substr(extStart_); }
  std::string LowerCaseExt() const { return LowerCaseASCII(Extension()); }
  // On Linux a path is its own short form.
  const std::string& ShortFilename() const { return filename_; }

  // ---- The file facts: read on first use (EnsureFacts) ----
  // Bytes; -1 until read and for a folder, 0 when the item was not found.
  std::int64_t Size() const { return Facts().Size(); }
  void SetSize(std::int64_t size) { Facts().SetSize(size); }
  // What stood at the path, as listed or read (asking reads nothing).
  TItemEntry DiskEntry() const { return facts_.Entry(); }

  // The files and folders in the item's folder (a folder's: in it).
  TItemCount FolderCounts(TRunContext& run) const;

  // ---- The old dates, local time, converted on first use ----
  TDateTime CreatedDate() const { return Facts().Date(TItemFacts::kCreated); }
  TDateTime ModifiedDate() const { return Facts().Date(TItemFacts::kModified); }
  TDateTime AccessedDate() const { return Facts().Date(TItemFacts::kAccessed); }
  void SetCreatedDate(TDateTime date) { Facts().SetDate(TItemFacts::kCreated, date); }
  void SetModifiedDate(TDateTime date) { Facts().SetDate(TItemFacts::kModified, date); }
  void SetAccessedDate(TDateTime date) { Facts().SetDate(TItemFacts::kAccessed, date); }

  // ---- The new folder and dates: the old ones until something sets them ----
  // "" until a run prepares the item.
  std::string_view NewPath() const {
    return newPathIsOld_ ? Path() : newPath_ ? std::string_view(*newPath_) : std::string_view();
  }
  // A folder equal to the old one is kept as "unchanged" and costs nothing.
  void SetNewPath(std::string_view folder);
  // The new folder is the old one.
  void ResetNewPath() { SetNewPath(Path()); }
  TDateTime NewCreatedDate() const { return Facts().NewDate(TItemFacts::kCreated); }
  TDateTime NewModifiedDate() const { return Facts().NewDate(TItemFacts::kModified); }
  TDateTime NewAccessedDate() const { return Facts().NewDate(TItemFacts::kAccessed); }
  void SetNewCreatedDate(TDateTime date) { Facts().SetNewDate(TItemFacts::kCreated, date); }
  void SetNewModifiedDate(TDateTime date) { Facts().SetNewDate(TItemFacts::kModified, date); }
  void SetNewAccessedDate(TDateTime date) { Facts().SetNewDate(TItemFacts::kAccessed, date); }
  // The new date differs from the old one (a set date's old one is read).
  bool NewCreatedDateChanged() const { return facts_.NewDateChanged(TItemFacts::kCreated); }
  bool NewModifiedDateChanged() const { return facts_.NewDateChanged(TItemFacts::kModified); }
  bool NewAccessedDateChanged() const { return facts_.NewDateChanged(TItemFacts::kAccessed); }
  // Every new date is the old one again.
  void ResetNewDates() { facts_.ResetNewDates(); }

  // ---- Rarely used values; reading them never allocates ----
  const TFileTagCache& FileTagCache() const { return Extra().FileTags; }
  TFileTagCache& MutableFileTagCache() { return MakeExtra().FileTags; }
  const std::string& ScriptLog() const { return Extra().ScriptLog; }
  void SetScriptLog(std::string log);

  std::string NewName;  // new name, extension included
  std::string ErrorMessage;
  TStatus ErrorCode = TStatus::Ok;
  std::int32_t Index = 0;
  bool IsFile = true;
  bool Checked = true;
  bool InCollision = false;
  bool IsImage = false, IsAudio = false, IsVideo = false, IsDocument = false;
  // The kinds of the metadata file's reader, else of the extension.
  TMetaKinds Kinds() const { return ItemKinds(MetaFileView(), IsFile, Extension()); }

  // Why the entry is no item of its batch, "" when it is one (or missing):
  // "Not a regular file" (a folder, FIFO, socket or device in a files
  // batch), "Not a folder". Such an entry is never opened.
  std::string_view WrongKindReason() const;

  // Stores the code; 100 also empties ErrorMessage.
  void SetErrorCode(TStatus code);
  // ": " + ErrorMessage, else ": " + the code's text; "" for none.
  std::string GetErrorText() const;
  // The same, appended to out.
  void AppendErrorText(std::string& out) const;
  // NewPath and NewName joined (JoinFolderAndName).
  std::string GetNewFullName() const {
    std::string full;
    NewFullNameInto(full);
    return full;
  }
  // The same, written into out (whose room is reused).
  void NewFullNameInto(std::string& out) const { JoinFolderAndName(NewPath(), NewName, out); }
  // GetNewFullName() == path, without making the new full name.
  bool NewFullNameEquals(std::string_view path) const { return IsFolderAndName(path, NewPath(), NewName); }
  // The new full name is the old path.
  bool KeepsOldFullName() const { return NewFullNameEquals(filename_); }
  // The new full name's folder part (up to its last "/") is the old one.
  bool StaysInOldFolder() const;

  // NewName's extension with its dot, and NewName without it.
  std::string NewExt() const { return ExtractFileExt(NewName); }
  std::string NewBasename() const { return RemoveFileExt(NewName); }
  bool IsMedia() const { return IsImage || IsVideo || IsAudio; }
  // "video", "image", "audio", "document" or "other".
  std::string MediaType() const;
  // Cached on first use.
  std::string FileTypeDescription();
  // Digests of the content, cached; "" for an empty file, a folder, or one
  // that cannot be read whole.
  std::string Md5() { return Digest(TDigest::Md5, &TRenInfoExtra::Md5Cache); }
  std::string Sha1() { return Digest(TDigest::Sha1, &TRenInfoExtra::Sha1Cache); }
  // One level of the old folder (FolderLevel).
  std::string GetPathPart(std::int32_t n) const { return FolderLevel(Path(), n); }
  // ---- Metadata ----
  // The metadata side, read first when still to be read (which never
  // changes the item's status).
  const TItemMetadata& Meta(TRunContext& run) {
    LoadMetadata(run);
    return MetaSoFar();
  }
  // Reads the metadata now when it is still to be read.
  void LoadMetadata(TRunContext& run);
  // The metadata side as it stands, without reading.
  const TItemMetadata& MetaSoFar() const;
  // The metadata side, made when the item has none.
  TItemMetadata& MutableMeta() { return meta_.Ensure(); }
  // A reader of the caller's, loaded in place of the registry's (tests).
  void SetMetadata(std::shared_ptr<TMetaData> reader);
  // Where metadata comes from: a file's path; a folder's first file (or "").
  std::string_view MetaFileView() const;

 private:
  // The facts of the path (links followed); false when nothing is there.
  bool StatPath(TFileInfo& info) const;
  void ReadPendingFacts() const;
  // The second half of ReadFileInfo: no new dates, metadata still to read.
  void LeaveMetadataToRead();
  // The facts, read first when left for first use (a new date too, so its
  // old one is read from where the file is before any operation moves it).
  TItemFacts& Facts() const {
    EnsureFacts();
    return facts_;
  }
  std::string Digest(TDigest kind, std::optional<std::string> TRenInfoExtra::*cache);
  const TRenInfoExtra& Extra() const;
  // The side structure, made on first use.
  TRenInfoExtra& MakeExtra() { return extra_.Ensure(); }

  // The small members first, sharing the room the public flags leave before
  // the next 8-byte member (every byte counts a million times).
  bool newPathIsOld_ : 1 = false;
  bool metaPending_ : 1 = false;  // metadata to be read when asked
  std::uint32_t nameStart_ = 0;   // where the last component begins
  std::uint32_t extStart_ = 0;    // where the extension's "." is (the end when none)
  std::string filename_;
  mutable TItemFacts facts_;
  TCopiedPtr<std::string> newPath_;  // the new folder when it is not the old one
  TCopiedPtr<TRenInfoExtra> extra_;
  TCopiedPtr<TItemMetadata> meta_;
};

}  // namespace brix
