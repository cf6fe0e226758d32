// Reads back what a run wrote about its operations: the undo file and the
// journal beside it. A small decoder of its own, because names that are not
// UTF-8 are written as lone surrogates (U+DC80..U+DCFF, one per byte), which
// strict JSON libraries refuse; here they turn back into their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brix::testing {

// Every string of a JSON text in order, unescaped, lone surrogates
// U+DC80..U+DCFF turned back into the bytes 0x80..0xFF. Throws
// std::runtime_error on a malformed string or any other lone surrogate.
std::vector<std::string> JSONStrings(const std::string& text);

// A journal's records: its text up to the unused space (NUL bytes) that a
// journal still being written, or left by a killed run, ends in.
std::string JournalRecords(const std::string& journal);

// The (old name, new name) pairs of an undo file or a journal, in order.
using UndoPairs = std::vector<std::pair<std::string, std::string>>;
UndoPairs UndoEntries(const std::string& text);

// The text is valid UTF-8 throughout.
bool IsValidUTF8(const std::string& text);

// One operation of a journal, with the mark it got.
enum class StepResult { Done, Failed, Unmarked };
struct JournalStep {
  std::int64_t Step = 0;
  std::string Operation, OldName, NewName;
  StepResult Result = StepResult::Unmarked;
};
struct Journal {
  std::string BatchMode;  // of the first line
  std::vector<JournalStep> Steps;
};
// The complete lines of a journal: up to its unused space, a last line
// without its line end left out. Throws std::runtime_error for a line that is
// neither the header, a record nor the mark of the record before it.
Journal ReadJournal(const std::string& text);
// The (old name, new name) pairs of the journal's steps marked done.
UndoPairs JournalDonePairs(const std::string& text);

// Puts back what the run of a journal or an undo list (a .json file's text)
// did, last operation first: a renamed or moved entry goes back to its old
// path; a copy, or the copy a move to another file system made before it
// was cut short, is removed where it has the bytes of the original. Steps
// that failed are passed over, and so are unmarked ones whose entry never
// left its old path. The problems met, one text each.
std::vector<std::string> RestoreFromJournal(const Journal& journal);
std::vector<std::string> RestoreFromUndoList(const std::string& listText);

}  // namespace brix::testing
