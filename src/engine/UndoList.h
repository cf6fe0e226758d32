// The undo list of a real run: the file operations that succeeded, in the
// order done, with the kind of items and the batch mode; the JSON file in the
// undo-lists folder that records them, reserved before the first operation;
// and the journal beside it that records each operation before it is done
// and marks it when it is over, so a run that never gets to save its list,
// even one killed in the middle of an operation, still leaves a record.
// The program only writes these files; it never reads them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "common/FileAppender.h"
#include "common/SystemCalls.h"
#include "items/BatchMode.h"

namespace brix {

class TRenInfo;

enum class TUndoType : std::uint8_t { Files = 0, Folders = 1 };

struct TUndoItem {
  // Throws Exception("Old filename cannot be blank"), then
  // Exception("New filename cannot be blank").
  TUndoItem(const std::string& oldFilename, const std::string& newFilename);

  std::string NewFilename;
  std::string OldFilename;
};

class TUndoList {
 public:
  explicit TUndoList(TUndoType undoType = TUndoType::Files) : UndoType(undoType) {}

  std::vector<TUndoItem> Items;
  TUndoType UndoType = TUndoType::Files;
  // The file the list was last saved to; empty until saved.
  std::string FileName;
  TBatchMode BatchMode = TBatchMode::Rename;

  // An operation about to be done. With a journal open, its record is
  // written first; when that write fails EFileError is thrown, and the
  // operation must not be done. Blank names throw as TUndoItem does.
  void Begin(const std::string& oldFilename, const std::string& newFilename);
  // Begin for an item's operation to its new full name, which End records
  // without a TUndoItem of its own: the list keeps the two paths packed
  // (see TPackedPaths), a few bytes a record where they repeat the paths
  // before them, and the item may change or go once this returns. These
  // records come after the Items in the list.
  void BeginItem(const TRenInfo& item, const std::string& newFullName);
  // The operation begun last is over: when done, it joins the list. With a
  // journal open, its record gets its mark; when that write fails the item
  // stays in the list and EFileError is thrown.
  void End(bool done);
  // An operation that is done already: it joins the list, and with a
  // journal open its record and mark are written; when that write fails
  // the item stays in the list and EFileError is thrown.
  void Add(const std::string& oldFilename, const std::string& newFilename);
  std::size_t Count() const { return Items.size() + itemRecords_.Count(); }
  // One of the Items (records of items are not among them).
  const TUndoItem& GetItem(std::size_t index) const { return Items.at(index); }
  // Forgets the items and FileName.
  void Clear();

  // "files" or "folders"; throws Exception("Unknown undotype") for another value.
  static std::string UndoTypeToStr(TUndoType type);

  // The file's JSON text, with savedAt (local time) as its "datetime".
  std::string ToJSONText(TDateTime savedAt) const;
  // The same text in pieces: spill gets the text whenever a piece has grown
  // past a buffer's size, and the last piece, and empties it.
  void WriteJSONText(TDateTime savedAt, const std::function<void(std::string&)>& spill) const;
  // The journal ("<n>.journal" beside the reserved "<n>.json") holds one
  // JSON object per line, each ending in "\n", its strings escaped as in the
  // list (a byte that is not UTF-8 as the lone surrogate U+DC00 + byte). The
  // first line is
  //   {"type" : "undojournal", "program" : "Brixley 4.08",
  //    "version" : 4080000, "undotype" : "files", "batchmode" : "Rename"}
  // Before each operation its record is written, steps counted from 1, the
  // operation being the batch mode's name ("Rename", "Move" or "Copy"):
  //   {"step" : 1, "operation" : "Rename", "oldfilename" : "/p/a.jpg",
  //    "newfilename" : "/p/b.jpg"}
  // and once it is over, its mark: done, or failed (nothing was changed):
  //   {"step" : 1, "result" : "done"}
  //   {"step" : 2, "result" : "failed"}
  // Operations never overlap: a mark follows its own record. A record
  // without a mark is an operation that was under way when the process
  // ended: done or not, its entry is at one of its two paths (a move to
  // another file system may have left the whole copy at the new path with
  // the old file still in place). The journal is written into disk space
  // reserved ahead, so after a killed run it ends in NUL bytes; a last line
  // without its "\n" was cut short and records nothing. Once the list is
  // saved the journal is removed.
  std::string JournalHeaderLine() const;
  std::string JournalRecord(std::int64_t step, const TUndoItem& item) const;
  static std::string JournalMark(std::int64_t step, bool done);

  // Writes the list saved now into a new file of that name (never over an
  // existing one) and remembers the name. Throws EFileError.
  void SaveToFile(const std::string& fileName);
  // Creates the file (never over an existing one) with the text's bytes;
  // an empty text creates nothing. Throws EFileError with the system's reason.
  static void WriteTextToFile(const std::string& fileName, const std::string& text);

  // Saves into the folder as "<n>.json", n being the seconds from 1970 to now
  // with the local clock time counted as UTC; when that name is taken,
  // "<n>2.json", "<n>3.json", ... (the first that can be created new, so two
  // runs within one second never overwrite each other's list). Returns the
  // file name. Throws EFileError.
  std::string SaveToFolder(const std::string& folder, TDateTime now);

  // Reserves the list's file before the first operation: creates "<n>.json"
  // empty and "<n>.journal" beside it holding JournalHeaderLine, both new,
  // n chosen as SaveToFolder chooses it (a name taken by either file is
  // passed over). From now on Begin, End and Add write the journal.
  // Returns the list's file name. Throws EFileError and then leaves nothing
  // behind.
  std::string Reserve(const std::string& folder, TDateTime now);
  // Reserve in the undo-lists folder (made when missing) at the current time.
  std::string Reserve();
  bool Reserved() const { return !reservedName_.empty(); }
  const std::string& JournalName() const { return journalName_; }

  // Writes the list saved now into the reserved file and then removes the
  // journal. When the reserved file is gone or no longer empty, the list
  // goes to a new file in its folder instead. Returns the file name. Throws
  // EFileError, and then the journal stays.
  std::string SaveReserved(TDateTime now);
  // SaveReserved at the current time when a file is reserved; else
  // SaveToFolder with the undo-lists folder of the data folder and the
  // current time. Old lists are kept: nothing is pruned.
  std::string Save();

 private:
  // Pairs of paths, each old path kept as the length of what it shares
  // with the old path before it and the rest, each new path as the length
  // of what it shares with its old path or with the new path before it
  // (whichever is longer) and the rest. A batch works in few folders on
  // names in order, so a record takes a few bytes more than what tells it
  // from the one before. Kept in blocks of 64 KB that are never moved, so
  // growing copies nothing.
  class TPackedPaths {
   public:
    // Keeps a pair aside (in rooms reused from one pair to the next);
    // Commit adds it, Drop forgets it.
    void Stage(std::string_view oldPath, std::string_view newPath);
    bool Staged() const { return staged_; }
    void Commit();
    void Drop() { staged_ = false; }
    std::size_t Count() const { return count_; }
    // Each pair in the order added; the texts are valid during the call.
    void ForEach(const std::function<void(std::string_view, std::string_view)>& each) const;
    void Clear();

   private:
    struct TBlock {
      std::unique_ptr<char[]> Bytes;
      std::size_t Size = 0;
      std::size_t Room = 0;
    };
    std::vector<TBlock> blocks_;
    std::string stagedOld_, stagedNew_;
    bool staged_ = false;
    // The pair added last.
    std::string lastOld_, lastNew_;
    std::size_t count_ = 0;
  };

  void AppendToJournal(const std::string& text);
  std::string JournalRecord(std::int64_t step, std::string_view oldFilename,
                            std::string_view newFilename) const;
  void AppendJournalRecord(std::string& out, std::int64_t step, std::string_view oldFilename,
                           std::string_view newFilename) const;
  static void AppendJournalMark(std::string& out, std::int64_t step, bool done);

  std::string reservedName_;
  std::string journalName_;
  TFileAppender journal_;
  std::int64_t steps_ = 0;            // operations begun or added
  std::optional<TUndoItem> pending_;  // begun, not yet over
  TPackedPaths itemRecords_;          // a record begun by BeginItem is staged there
  std::string journalLine_;           // room reused by each record
};

// The name unchanged when no file of that name exists; else the folder, the
// name without its extension, the first of 2, 3, ... for which no file
// exists, and the extension. Folders of the same name do not count.
std::string MakeUniqueFileName(const std::string& fileName);

}  // namespace brix
