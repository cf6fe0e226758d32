// Reads back what a run wrote about its operations: the undo file and the
// journal beside it. A small decoder of its own, because names that are not
// UTF-8 are written as lone surrogates (U+DC80..U+DCFF, one per byte), which
// strict JSON libraries refuse; here they turn back into their bytes.
#pragma once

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

}  // namespace brix::testing
