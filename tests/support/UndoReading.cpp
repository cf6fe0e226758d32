// Reading back undo files and journals; see UndoReading.h.
#include "support/UndoReading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/Unicode.h"

namespace brix::testing {
namespace {

// Decodes undo files and journals into pairs of old and new names, and reverses the recorded
// operations on disk. ReadString, helped by Hex4 and AppendUTF8, unescapes one string, and
// JSONStrings collects them in order; UndoEntries and ReadJournal then recognise records by the
// position of their keys in that list. RestoreFromJournal walks the steps backwards, and
// RestoreFromUndoList feeds it steps built from an undo list. Malformed text throws, while
// removals and moves that fail are returned as texts.
void AppendUTF8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads four hex digits, each shifting the earlier ones up by four bits, so "00e9" gives 0xE9. It
// leaves pos alone, so the caller must step over the digits.
std::uint32_t Hex4(const std::string& text, std::size_t pos) {
  if (pos + 4 > text.size()) throw std::runtime_error("short \\u escape");
  std::uint32_t value = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    else
      throw std::runtime_error("bad \\u escape");
  }
  return value;
}

// Reads the string whose opening quote is at pos; pos ends after the
// closing one.
std::string ReadString(const std::string& text, std::size_t& pos) {
  std::string out;
  // Skips the opening quote unchecked; JSONStrings calls only where it has seen one.
  ++pos;
  for (;;) {
    if (pos >= text.size()) throw std::runtime_error("unterminated string");
    const char c = text[pos++];
    if (c == '"') return out;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would be refused here.
    if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("raw control character");
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= text.size()) throw std::runtime_error("unterminated escape");
    const char e = text[pos++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t code = Hex4(text, pos);
        pos += 4;
        // A high surrogate is joined only with a low one escaped right after it. Otherwise pos
        // stays before the second escape, and the high half reaches the throw below.
        if (code >= 0xD800 && code <= 0xDBFF && text.compare(pos, 2, "\\u") == 0) {
          const std::uint32_t low = Hex4(text, pos + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            pos += 6;
            // For D83D and DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUTF8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
            break;
          }
        }
        // DCE9 becomes the single raw byte 0xE9, not a UTF-8 sequence. This test must precede the
        // wider surrogate test, which includes this range and throws.
        if (code >= 0xDC80 && code <= 0xDCFF)
          out += static_cast<char>(code - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
          throw std::runtime_error("lone surrogate that stands for no byte");
        else
          AppendUTF8(out, code);
        break;
      }
      default: throw std::runtime_error("bad escape");
    }
  }
}

}  // namespace

std::vector<std::string> JSONStrings(const std::string& text) {
  std::vector<std::string> strings;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ReadString leaves pos after the closing quote, so quotes escaped inside a string never open
    // another. Text between strings, numbers included, is skipped unchecked.
    if (text[pos] == '"')
      strings.push_back(ReadString(text, pos));
    else
      ++pos;
  }
  return strings;
}

// Without a NUL, find gives npos and substr keeps the whole text.
std::string JournalRecords(const std::string& journal) { return journal.substr(0, journal.find('\0')); }

UndoPairs UndoEntries(const std::string& text) {
  const std::vector<std::string> strings = JSONStrings(JournalRecords(text));
  UndoPairs pairs;
  // Adding to i rather than subtracting from size() keeps a list of fewer than four strings from
  // wrapping around.
  for (std::size_t i = 0; i + 3 < strings.size(); ++i) {
    if (strings[i] == "oldfilename" && strings[i + 2] == "newfilename") {
      pairs.emplace_back(strings[i + 1], strings[i + 3]);
      // With the loop's own increment this passes all four strings, so a file actually named
      // "oldfilename" is not taken for a key.
      i += 3;
    }
  }
  return pairs;
}

namespace {

std::int64_t StepNumber(const std::string& line) {
  const std::string key = "{\"step\" : ";
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. stoll then stops after the digits and ignores the rest of the line.
  if (line.rfind(key, 0) != 0) throw std::runtime_error("journal line without a step: " + line);
  return std::stoll(line.substr(key.size()));
}

}  // namespace

Journal ReadJournal(const std::string& text) {
  const std::string records = JournalRecords(text);
  Journal journal;
  std::size_t start = 0;
  // The first complete line must give a batch mode that is not empty. Text without any complete
  // line yields an empty journal and no exception.
  bool header = true;
  for (std::size_t end; (end = records.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = records.substr(start, end - start);
    if (header) {
      const std::vector<std::string> strings = JSONStrings(line);
      for (std::size_t i = 0; i + 1 < strings.size(); ++i)
        if (strings[i] == "batchmode") journal.BatchMode = strings[i + 1];
      if (journal.BatchMode.empty()) throw std::runtime_error("journal without its header");
      header = false;
      continue;
    }
    const std::int64_t step = StepNumber(line);
    // Strings only: "step" itself holds a number and comes first.
    const std::vector<std::string> strings = JSONStrings(line);
    if (strings.size() == 7 && strings[1] == "operation" && strings[3] == "oldfilename" &&
        strings[5] == "newfilename") {
      // Only the last step may be unmarked, so a mark needs comparing with Steps.back() alone.
      if (!journal.Steps.empty() && journal.Steps.back().Result == StepResult::Unmarked)
        throw std::runtime_error("a record follows a record without its mark");
      journal.Steps.push_back({step, strings[2], strings[4], strings[6], StepResult::Unmarked});
    } else if (strings.size() == 3 && strings[1] == "result") {
      if (journal.Steps.empty() || journal.Steps.back().Step != step ||
          journal.Steps.back().Result != StepResult::Unmarked)
        throw std::runtime_error("a mark without its record: " + line);
      // Any result other than "done" counts as failed.
      journal.Steps.back().Result = strings[2] == "done" ? StepResult::Done : StepResult::Failed;
    } else {
      throw std::runtime_error("unknown journal line: " + line);
    }
  }
  return journal;
}

UndoPairs JournalDonePairs(const std::string& text) {
  UndoPairs pairs;
  for (const JournalStep& step : ReadJournal(text).Steps)
    if (step.Result == StepResult::Done) pairs.emplace_back(step.OldName, step.NewName);
  return pairs;
}

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

bool SameFileBytes(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Links and folders never compare equal, so RestoreFromJournal does not remove them as copies.
  if (lstat(a.c_str(), &sa) != 0 || lstat(b.c_str(), &sb) != 0 || !S_ISREG(sa.st_mode) ||
      !S_ISREG(sb.st_mode))
    return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(fa), {}) ==
         std::string(std::istreambuf_iterator<char>(fb), {});
}

}  // namespace

std::vector<std::string> RestoreFromJournal(const Journal& journal) {
  std::vector<std::string> problems;
  // Backwards, because steps can build on each other: after a to b and b to c, c must return to b
  // before b can return to a.
  for (auto it = journal.Steps.rbegin(); it != journal.Steps.rend(); ++it) {
    const JournalStep& step = *it;
    if (step.Result == StepResult::Failed || step.OldName == step.NewName) continue;
    // An unmarked step whose old path still exists either did nothing or was cut short while
    // copying, so its new path is treated as a possible copy.
    const bool copied =
        journal.BatchMode == "Copy" || (step.Result == StepResult::Unmarked && Exists(step.OldName));
    if (copied) {
      // A new file whose bytes differ is left in place and not reported.
      if (SameFileBytes(step.OldName, step.NewName) && unlink(step.NewName.c_str()) != 0)
        problems.push_back("cannot remove " + step.NewName);
    } else if (Exists(step.OldName)) {
      // Checked before the move, since rename would silently replace a file at the old path.
      problems.push_back("old path taken: " + step.OldName);
    } else if (Exists(step.NewName)) {
      if (rename(step.NewName.c_str(), step.OldName.c_str()) != 0)
        problems.push_back("cannot move back " + step.NewName);
    } else if (step.Result == StepResult::Done) {
      // An unmarked step with neither path present is passed over without a report.
      problems.push_back("gone: " + step.NewName);
    }
  }
  return problems;
}

std::vector<std::string> RestoreFromUndoList(const std::string& listText) {
  Journal journal;
  const std::vector<std::string> strings = JSONStrings(listText);
  for (std::size_t i = 0; i + 1 < strings.size(); ++i)
    if (strings[i] == "batchmode") journal.BatchMode = strings[i + 1];
  std::int64_t step = 0;
  // Each pair enters as done, so an entry missing from both paths is reported as gone.
  for (const auto& [oldName, newName] : UndoEntries(listText))
    journal.Steps.push_back({++step, journal.BatchMode, oldName, newName, StepResult::Done});
  return RestoreFromJournal(journal);
}

bool IsValidUTF8(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size())
    if ((UTF8NextChar(text, pos) & kUTF8InvalidByte) != 0) return false;
  return true;
}

}  // namespace brix::testing
