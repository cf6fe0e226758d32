// One item of a batch: a file or a folder with its old name parts, its new
// name, new folder and new dates, the facts read from the file system, its
// media kind, its metadata and GPS values, and its status. An item holds its
// path once; the name parts are views into it, and what few items use lives
// in a side structure made on first write. A file that a folder listing
// found reads its size and dates only when something first asks for them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/CopiedPtr.h"
#include "common/DateTime.h"
#include "items/ItemMetadata.h"
#include "items/ItemStatus.h"
#include "metadata/MetaFileFactory.h"

namespace brix {

struct TFileInfo;
struct TRenameSettings;
class TRenInfo;
class TRunContext;

// What stood at an item's path when it read its file facts, links followed:
// a dangling link counts as itself, a FIFO, socket or device as Other.
enum class TItemEntry : std::uint8_t { Unknown, Missing, File, Folder, DanglingLink, Other };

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

  // Reads dates, size, the per-folder counts (through the run's cache) and
  // the metadata (unless the run's settings skip the item's kind). A path
  // that does not exist gives size 0 and null dates.
  void ReadFileInfo(TRunContext& run);
  // The same with the entry's facts already read (found false: the path
  // does not exist).
  void ReadFileInfo(TRunContext& run, bool found, const TFileInfo& info);
  // The same for an entry that a folder listing found as a regular file or
  // a folder by its own type (no link): the item is what the listing saw,
  // and its size and dates are read from the path when first asked for, as
  // ReadFileInfo would have read them. Reading them may find the entry gone
  // or of another kind, which the item then holds as ReadFileInfo would.
  void ReadListedFileInfo(TRunContext& run, TItemEntry listed);
  // Reads the size and dates now when they were left for first use.
  // Whatever opens the item's file calls this first (the accessed time is
  // then the one from before the reading), and setting a new date does, so
  // that the old dates of an item whose times change are read before its
  // file moves.
  void EnsureFacts() const {
    if (factsPending_) ReadPendingFacts();
  }

  // ---- The old path and its parts (views into Filename) ----
  // Full old path, unchanged from creation.
  const std::string& Filename() const { return filename_; }
  // Files: the name without its extension; folders: the last component.
  std::string_view Name() const;
  // The old folder with its trailing "/".
  std::string_view Path() const { return std::string_view(filename_).substr(0, nameStart_); }
  // The old extension with its dot, "" when none.
  std::string_view Extension() const { return std::string_view(filename_).substr(extStart_); }
  std::string LowerCaseExt() const;
  // On Linux a path is its own short form.
  const std::string& ShortFilename() const { return filename_; }

  // ---- The file facts: read on first use (EnsureFacts) ----
  // Bytes; -1 until read and for a folder, 0 when the item was not found.
  std::int64_t Size() const {
    EnsureFacts();
    return size_;
  }
  void SetSize(std::int64_t size);
  // What stood at the path: from the folder listing, or as the facts read
  // it (asking does not read them).
  TItemEntry DiskEntry() const { return diskEntry_; }

  // ---- The old dates, local time, converted on first use ----
  TDateTime CreatedDate() const { return Date(kCreated); }
  TDateTime ModifiedDate() const { return Date(kModified); }
  TDateTime AccessedDate() const { return Date(kAccessed); }
  void SetCreatedDate(TDateTime date) { SetDate(kCreated, date); }
  void SetModifiedDate(TDateTime date) { SetDate(kModified, date); }
  void SetAccessedDate(TDateTime date) { SetDate(kAccessed, date); }

  // ---- The new folder and dates: the old ones until something sets them ----
  // "" until a run prepares the item.
  std::string_view NewPath() const;
  // A folder equal to the old one is kept as "unchanged" and costs nothing.
  void SetNewPath(std::string_view folder);
  // The new folder is the old one.
  void ResetNewPath() { SetNewPath(Path()); }
  TDateTime NewCreatedDate() const { return NewDate(kCreated); }
  TDateTime NewModifiedDate() const { return NewDate(kModified); }
  TDateTime NewAccessedDate() const { return NewDate(kAccessed); }
  void SetNewCreatedDate(TDateTime date) { SetNewDate(kCreated, date); }
  void SetNewModifiedDate(TDateTime date) { SetNewDate(kModified, date); }
  void SetNewAccessedDate(TDateTime date) { SetNewDate(kAccessed, date); }
  // The new date differs from the old one.
  bool NewCreatedDateChanged() const { return NewDateChanged(kCreated); }
  bool NewModifiedDateChanged() const { return NewDateChanged(kModified); }
  bool NewAccessedDateChanged() const { return NewDateChanged(kAccessed); }
  // Every new date is the old one again.
  void ResetNewDates() { newDatesSet_ = 0; }

  // ---- Rarely used values; reading them never allocates ----
  const TFileTagCache& FileTagCache() const;
  TFileTagCache& MutableFileTagCache();
  const std::string& ScriptLog() const;
  void SetScriptLog(std::string log);

  std::int64_t FilesInDir = 0;
  std::int64_t DirsInDir = 0;
  std::string NewName;  // new name, extension included
  std::string ErrorMessage;
  TStatus ErrorCode = TStatus::Ok;
  std::int32_t Index = 0;
  bool IsFile = true;
  bool Checked = true;
  bool InCollision = false;
  bool IsImage = false, IsAudio = false, IsVideo = false, IsDocument = false;
  TMetaKinds Kinds = kMetaKindUnregistered;

  // Why the entry on disk is no item of its batch: "Not a regular file" for
  // a files batch (a folder, FIFO, socket or device), "Not a folder" for a
  // folders batch; "" when it is one (or is missing: its operation says so).
  // Such an entry is never opened for its metadata, digests or content.
  std::string_view WrongKindReason() const;

  // Stores the code; 100 also empties ErrorMessage.
  void SetErrorCode(TStatus code);
  // ": " + ErrorMessage when set, else ": " + the text of a failure code;
  // "" for a success without a message.
  std::string GetErrorText() const;
  // NewPath with a trailing "/" and NewName; NewName alone without NewPath.
  std::string GetNewFullName() const;
  // The same, written into out (whose room is reused).
  void NewFullNameInto(std::string& out) const;
  // GetNewFullName() == path, without making the new full name.
  bool NewFullNameEquals(std::string_view path) const;
  // The new full name is the old path.
  bool KeepsOldFullName() const { return NewFullNameEquals(filename_); }
  // The new full name lies in the old folder (the folder parts up to the
  // last "/" are equal).
  bool StaysInOldFolder() const;

  // The extension of NewName with its dot ("" when none), and NewName
  // without it.
  std::string NewExt() const;
  std::string NewBasename() const;
  bool IsMedia() const { return IsImage || IsVideo || IsAudio; }
  // "video", "image", "audio", "document" or "other".
  std::string MediaType() const;
  // Cached on first use.
  std::string FileTypeDescription();
  // Digests of the content, cached; "" for an empty file, a folder, or a
  // file that cannot be read whole.
  std::string Md5();
  std::string Sha1();
  // One level of the old folder: see the definition for the numbering.
  std::string GetPathPart(std::int32_t n) const;
  // ---- Metadata: read when first asked for ----
  // The metadata side, read first when ReadFileInfo left it to be read.
  // Reading it never changes the item's status.
  const TItemMetadata& Meta(TRunContext& run);
  // Reads the metadata now when it is still to be read.
  void LoadMetadata(TRunContext& run);
  // The metadata side as it stands, without reading (an empty one when the
  // item has none).
  const TItemMetadata& MetaSoFar() const;
  // The metadata side, made when the item has none.
  TItemMetadata& MutableMeta() { return meta_.Ensure(); }
  // Gives the item a reader of the caller's, which the metadata read then
  // loads in place of the registry's (tests).
  void SetMetadata(std::shared_ptr<TMetaData> reader);
  // The file metadata comes from: a file's own path; for a folder the first
  // file inside it, found when the item is made ("" when it has none).
  std::string_view MetaFileView() const;

 private:
  enum TDateSlot : std::uint8_t { kCreated, kModified, kAccessed, kDateSlots };
  // The dates as local times: the old ones once converted (or set), the
  // new ones once set. Made on the first of these, so an item whose dates
  // nothing asks for holds none.
  struct TItemDates {
    TDateTime Local[kDateSlots] = {};
    TDateTime New[kDateSlots] = {};
  };

  // Keeps the facts as ReadFileInfo reads them (found false: nothing there).
  void TakeFacts(bool found, const TFileInfo& info) const;
  void ReadPendingFacts() const;
  // The second half of ReadFileInfo: new dates reset, counts and metadata.
  void ReadCountsAndMetadata(TRunContext& run);
  TDateTime Date(TDateSlot slot) const;
  void SetDate(TDateSlot slot, TDateTime date);
  TDateTime NewDate(TDateSlot slot) const;
  void SetNewDate(TDateSlot slot, TDateTime date);
  bool NewDateChanged(TDateSlot slot) const;
  const TRenInfoExtra& Extra() const;
  // The side structure, made on first use.
  TRenInfoExtra& MakeExtra();

  // The small members first, so that they share the room the public flags
  // leave before the next 8-byte member (every byte counts a million times).
  mutable TItemEntry diskEntry_ = TItemEntry::Unknown;
  // Bit per slot: the old date is made (dates_->Local, 0 without dates_).
  mutable std::uint8_t datesMade_ = 0xFF;
  std::uint8_t newDatesSet_ = 0;  // bit per slot: dates_->New holds the new date
  // The size and dates are still to be read from the path.
  mutable bool factsPending_ : 1 = false;
  bool newPathIsOld_ : 1 = false;
  // ReadFileInfo left the metadata to be read when first asked for.
  bool metaPending_ : 1 = false;
  std::uint32_t nameStart_ = 0;  // where the last component begins
  std::uint32_t extStart_ = 0;   // where the extension's "." is (the end when none)
  // The file times as read (Unix seconds and nanoseconds); each is made a
  // local date in dates_ when first asked for.
  mutable std::uint32_t timeNsec_[kDateSlots] = {};
  mutable std::int64_t size_ = -1;
  std::string filename_;
  mutable std::int64_t timeSec_[kDateSlots] = {};
  mutable TCopiedPtr<TItemDates> dates_;
  TCopiedPtr<std::string> newPath_;  // the new folder when it is not the old one
  TCopiedPtr<TRenInfoExtra> extra_;
  TCopiedPtr<TItemMetadata> meta_;
};

}  // namespace brix
