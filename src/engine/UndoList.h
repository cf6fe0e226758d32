// The undo list of a real run: the file operations that succeeded, in the
// order done, with the kind of items and the batch mode, and the JSON file in
// the undo-lists folder that records them. The program only writes these
// files; it never reads them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"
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

  void Add(const std::string& oldFilename, const std::string& newFilename);
  std::size_t Count() const { return Items.size(); }
  const TUndoItem& GetItem(std::size_t index) const { return Items.at(index); }
  // Forgets the items and FileName.
  void Clear();

  // "files" or "folders"; throws Exception("Unknown undotype") for another value.
  static std::string UndoTypeToStr(TUndoType type);

  // The file's JSON text, with savedAt (local time) as its "datetime".
  std::string ToJSONText(TDateTime savedAt) const;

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
  // SaveToFolder with the undo-lists folder of the data folder and the
  // current time. Old lists are kept: nothing is pruned.
  std::string Save();
};

// The name unchanged when no file of that name exists; else the folder, the
// name without its extension, the first of 2, 3, ... for which no file
// exists, and the extension. Folders of the same name do not count.
std::string MakeUniqueFileName(const std::string& fileName);

}  // namespace brix
