// The undo list of a real run: the file operations that succeeded, in the
// order done, with the kind of items and the batch mode; the JSON file in the
// undo-lists folder that records them, reserved before the first operation;
// and the journal beside it that records each operation as it is done, so a
// run that never gets to save its list still leaves a record. The program
// only writes these files; it never reads them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/FileAppender.h"
#include "common/SystemCalls.h"
#include "engine/BatchMode.h"

namespace brix {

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

  // With a journal open, the operation's line is appended to it too; when
  // that write fails the item stays in the list and EFileError is thrown.
  void Add(const std::string& oldFilename, const std::string& newFilename);
  std::size_t Count() const { return Items.size(); }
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
  // The journal holds one JSON object per line, each ending in "\n", its
  // strings escaped as in the list. The first line is
  //   {"type" : "undojournal", "program" : ..., "version" : ...,
  //    "undotype" : ..., "batchmode" : ...}
  // and each operation done adds
  //   {"oldfilename" : ..., "newfilename" : ...}
  // A last line without its "\n" was cut short and records nothing.
  std::string JournalHeaderLine() const;
  static std::string JournalLine(const TUndoItem& item);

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
  // passed over). From now on Add appends one JournalLine per operation.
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
  std::string reservedName_;
  std::string journalName_;
  TFileAppender journal_;
};

// The name unchanged when no file of that name exists; else the folder, the
// name without its extension, the first of 2, 3, ... for which no file
// exists, and the extension. Folders of the same name do not count.
std::string MakeUniqueFileName(const std::string& fileName);

}  // namespace brix
