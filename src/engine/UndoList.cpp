// The undo list, its JSON file and its journal; see UndoList.h. The text is
// written by a small writer of its own so that the exact bytes of every path
// survive, whatever they are, and so that nothing can throw once all files
// were renamed but before the list is on disk.
#include "engine/UndoList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/Conversions.h"
#include "common/DiskChanges.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/FileQueries.h"
#include "common/GlobalSettings.h"
#include "common/ProgramVersion.h"
#include "common/SystemCalls.h"
#include "common/Unicode.h"
#include "items/RenInfo.h"

namespace brix {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::int64_t kUndoFileVersion = 4080000;
constexpr const char* kJournalExtension = ".journal";

void AppendUnicodeEscape(std::string& out, std::uint32_t code) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
  out += escape;
}

// A JSON string. Names are bytes and need not be valid UTF-8. Each byte that
// is not part of valid UTF-8 is written as the escape of the lone surrogate
// U+DC00 + byte, the convention of Python's file-name decoding: the file stays
// valid UTF-8 and valid JSON, and every path comes back byte for byte
// (escaping the byte as "\u00XX" would name another character). Valid
// characters from U+0080 up are written as they are.
constexpr std::array<bool, 256> kPlainJSONBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x80; ++byte)
    plain[static_cast<std::size_t>(byte)] = byte != '"' && byte != '\\';
  return plain;
}();

bool IsPlainJSONByte(char c) { return kPlainJSONBytes[static_cast<unsigned char>(c)]; }

void AppendJSONString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Plain printable ASCII, most of any path, is copied in one piece.
    std::size_t plain = pos;
    while (plain < text.size() && IsPlainJSONByte(text[plain])) ++plain;
    out.append(text.substr(pos, plain - pos));
    pos = plain;
    if (pos == text.size()) break;
    const std::size_t start = pos;
    const std::uint32_t ch = UTF8NextChar(text, pos);
    if ((ch & kUTF8InvalidByte) != 0) {
      AppendUnicodeEscape(out, 0xDC00 + (ch & 0xFF));
      continue;
    }
    if (ch >= 0x80) {
      out.append(text.substr(start, pos - start));
      continue;
    }
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20)
          AppendUnicodeEscape(out, ch);
        else
          out += static_cast<char>(ch);
    }
  }
  out += '"';
}

void AppendIndent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

void AppendName(std::string& out, int level, const std::string& name) {
  AppendIndent(out, level);
  AppendJSONString(out, name);
  out += " : ";
}

void AppendStringMember(std::string& out, int level, const std::string& name, std::string_view value,
                        bool last = false) {
  AppendName(out, level, name);
  AppendJSONString(out, value);
  if (!last) out += ',';
  out += kLineEnd;
}

// Seconds from 1970-01-01 00:00 to the local time read as if it were UTC.
std::int64_t LocalClockSeconds(TDateTime now) {
  constexpr std::int64_t kUnixEpochDay = 25569;
  const auto ms = static_cast<std::int64_t>(std::llround(now * 86400000.0));
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  return seconds - kUnixEpochDay * 86400;
}

// The file name with the number put before its extension.
std::string NumberedFileName(const std::string& fileName, std::int64_t number) {
  return RemoveFileExt(fileName) + std::to_string(number) + ExtractFileExt(fileName);
}

std::string CreateErrorText(const std::string& fileName, int error) {
  return "Unable to create file \"" + fileName + "\": " + SystemErrorText(error);
}

std::string WriteErrorText(const std::string& fileName, int error) {
  return "Unable to write file \"" + fileName + "\": " + SystemErrorText(error);
}

std::string JournalNameOf(const std::string& listName) { return RemoveFileExt(listName) + kJournalExtension; }

// One "name" : "value" pair of a journal line.
void AppendLineMember(std::string& out, std::string_view name, std::string_view value) {
  if (out.size() > 1) out += ", ";
  AppendJSONString(out, name);
  out += " : ";
  AppendJSONString(out, value);
}

}  // namespace

// ---- TUndoList::TPackedPaths ----

namespace {

// A count in 7-bit groups, the lowest first, each but the last with its
// high bit set; gives the end of what it wrote.
char* PutCount(char* out, std::size_t count) {
  while (count >= 0x80) {
    *out++ = static_cast<char>((count & 0x7F) | 0x80);
    count >>= 7;
  }
  *out++ = static_cast<char>(count);
  return out;
}

std::size_t ReadCount(const char*& at) {
  std::size_t count = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    count |= std::size_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return count;
  }
}

// The length of the longest common prefix, eight bytes at a time.
std::size_t SharedLength(std::string_view a, std::string_view b) {
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t n = 0;
  for (; most - n >= 8; n += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + n, 8);
    std::memcpy(&y, b.data() + n, 8);
    if (x == y) continue;
    const std::uint64_t differ = x ^ y;
    return n + static_cast<std::size_t>(std::endian::native == std::endian::little
                                            ? std::countr_zero(differ)
                                            : std::countl_zero(differ)) /
                   8;
  }
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

constexpr std::size_t kPackedBlock = 64 * 1024;
// The most bytes two counts take.
constexpr std::size_t kCountsBytes = 2 * ((sizeof(std::size_t) * 8 + 6) / 7);

}  // namespace

void TUndoList::TPackedPaths::Stage(std::string_view oldPath, std::string_view newPath) {
  stagedOld_.assign(oldPath);
  stagedNew_.assign(newPath);
  staged_ = true;
}

void TUndoList::TPackedPaths::Commit() {
  if (!staged_) return;
  const std::string_view oldPath = stagedOld_, newPath = stagedNew_;
  // An old path shares its folder and more with the old path before it; a
  // new path, with its old path (a new name like the old one) or with the
  // new path before it (names numbered or dated in order).
  const std::size_t sharedOld = SharedLength(lastOld_, oldPath);
  const std::size_t withOld = SharedLength(oldPath, newPath);
  const std::size_t withLast = SharedLength(lastNew_, newPath);
  const std::size_t sharedNew = std::max(withOld, withLast);
  const std::size_t oldRest = oldPath.size() - sharedOld, newRest = newPath.size() - sharedNew;
  const std::size_t most = 2 * kCountsBytes + oldRest + newRest;
  // A record stays in one block; a larger one has a block of its own.
  if (blocks_.empty() || blocks_.back().Room - blocks_.back().Size < most) {
    TBlock& block = blocks_.emplace_back();
    block.Room = std::max(kPackedBlock, most);
    block.Bytes = std::make_unique_for_overwrite<char[]>(block.Room);
  }
  TBlock& block = blocks_.back();
  char* out = block.Bytes.get() + block.Size;
  out = PutCount(PutCount(out, sharedOld), oldRest);
  std::memcpy(out, oldPath.data() + sharedOld, oldRest);
  out = PutCount(PutCount(out + oldRest, 2 * sharedNew + (withLast > withOld ? 1 : 0)), newRest);
  std::memcpy(out, newPath.data() + sharedNew, newRest);
  block.Size = static_cast<std::size_t>(out + newRest - block.Bytes.get());
  // The pair becomes the last one; the rooms of the one before take the
  // next staged pair.
  lastOld_.swap(stagedOld_);
  lastNew_.swap(stagedNew_);
  staged_ = false;
  ++count_;
}

void TUndoList::TPackedPaths::ForEach(
    const std::function<void(std::string_view, std::string_view)>& each) const {
  std::string oldPath, newPath, lastNew;
  for (const TBlock& block : blocks_) {
    const char* at = block.Bytes.get();
    const char* const end = at + block.Size;
    while (at < end) {
      oldPath.resize(ReadCount(at));
      std::size_t rest = ReadCount(at);
      oldPath.append(at, rest);
      at += rest;
      const std::size_t shared = ReadCount(at);
      lastNew.swap(newPath);
      newPath.assign((shared & 1) != 0 ? lastNew : oldPath, 0, shared / 2);
      rest = ReadCount(at);
      newPath.append(at, rest);
      at += rest;
      each(oldPath, newPath);
    }
  }
}

void TUndoList::TPackedPaths::Clear() {
  blocks_.clear();
  staged_ = false;
  lastOld_.clear();
  lastNew_.clear();
  count_ = 0;
}

// ---- TUndoList ----

TUndoItem::TUndoItem(const std::string& oldFilename, const std::string& newFilename)
    : NewFilename(newFilename), OldFilename(oldFilename) {
  if (oldFilename.empty()) throw Exception("Old filename cannot be blank");
  if (newFilename.empty()) throw Exception("New filename cannot be blank");
}

void TUndoList::AppendToJournal(const std::string& text) {
  // No system call per operation and no flush to the device: the record must
  // survive the process, not the machine, and a batch may hold 100,000 items.
  if (const int error = journal_.Append(text); error != 0)
    throw EFileError(WriteErrorText(journalName_, error));
}

void TUndoList::Begin(const std::string& oldFilename, const std::string& newFilename) {
  TUndoItem item(oldFilename, newFilename);
  pending_.reset();
  itemRecords_.Drop();
  if (journal_.IsOpen()) AppendToJournal(JournalRecord(steps_ + 1, item));
  ++steps_;
  pending_ = std::move(item);
}

void TUndoList::BeginItem(const TRenInfo& item, const std::string& newFullName) {
  // The checks of TUndoItem, without its copies.
  if (item.Filename().empty()) throw Exception("Old filename cannot be blank");
  if (newFullName.empty()) throw Exception("New filename cannot be blank");
  pending_.reset();
  itemRecords_.Drop();
  if (journal_.IsOpen()) {
    journalLine_.clear();
    AppendJournalRecord(journalLine_, steps_ + 1, item.Filename(), newFullName);
    AppendToJournal(journalLine_);
  }
  ++steps_;
  itemRecords_.Stage(item.Filename(), newFullName);
}

void TUndoList::End(bool done) {
  if (!pending_ && !itemRecords_.Staged()) return;
  if (done) {
    if (pending_)
      Items.push_back(std::move(*pending_));
    else
      itemRecords_.Commit();
  }
  pending_.reset();
  itemRecords_.Drop();
  if (journal_.IsOpen()) {
    journalLine_.clear();
    AppendJournalMark(journalLine_, steps_, done);
    AppendToJournal(journalLine_);
  }
}

void TUndoList::Add(const std::string& oldFilename, const std::string& newFilename) {
  Items.emplace_back(oldFilename, newFilename);
  pending_.reset();
  itemRecords_.Drop();
  ++steps_;
  if (journal_.IsOpen()) AppendToJournal(JournalRecord(steps_, Items.back()) + JournalMark(steps_, true));
}

void TUndoList::Clear() {
  FileName.clear();
  Items.clear();
  itemRecords_.Clear();
  pending_.reset();
}

std::string TUndoList::UndoTypeToStr(TUndoType type) {
  switch (type) {
    case TUndoType::Files: return "files";
    case TUndoType::Folders: return "folders";
    default: throw Exception("Unknown undotype");
  }
}

std::string TUndoList::ToJSONText(TDateTime savedAt) const {
  std::string text;
  WriteJSONText(savedAt, [&text](std::string& piece) {
    text += piece;
    piece.clear();
  });
  return text;
}

void TUndoList::WriteJSONText(TDateTime savedAt, const std::function<void(std::string&)>& spill) const {
  // A list of 100,000 operations is about 20 MB of text: it goes out in
  // pieces instead of being built whole.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string out = "{";
  out += kLineEnd;
  AppendStringMember(out, 1, "type", "undo");
  AppendStringMember(out, 1, "datetime", FormatDateTimeText(savedAt));
  AppendStringMember(out, 1, "program", kProgramVersionText);
  AppendName(out, 1, "version");
  out += std::to_string(kUndoFileVersion) + "," + kLineEnd;
  AppendStringMember(out, 1, "undotype", UndoTypeToStr(UndoType));
  AppendStringMember(out, 1, "batchmode", BatchModeName(BatchMode));
  AppendName(out, 1, "files");
  const std::size_t count = Count();
  if (count == 0) {
    out += "[]";
  } else {
    out += "[";
    out += kLineEnd;
    std::size_t written = 0;
    const auto record = [&](std::string_view oldFilename, std::string_view newFilename) {
      AppendIndent(out, 2);
      out += "{";
      out += kLineEnd;
      AppendStringMember(out, 3, "oldfilename", oldFilename);
      AppendStringMember(out, 3, "newfilename", newFilename, true);
      AppendIndent(out, 2);
      out += ++written < count ? "}," : "}";
      out += kLineEnd;
      if (out.size() >= kPiece) spill(out);
    };
    for (const TUndoItem& item : Items) record(item.OldFilename, item.NewFilename);
    itemRecords_.ForEach(record);
    AppendIndent(out, 1);
    out += "]";
  }
  out += kLineEnd;
  out += "}";
  spill(out);
}

std::string TUndoList::JournalHeaderLine() const {
  std::string line = "{";
  AppendLineMember(line, "type", "undojournal");
  AppendLineMember(line, "program", kProgramVersionText);
  line += ", \"version\" : " + std::to_string(kUndoFileVersion);
  AppendLineMember(line, "undotype", UndoTypeToStr(UndoType));
  AppendLineMember(line, "batchmode", BatchModeName(BatchMode));
  return line + "}\n";
}

std::string TUndoList::JournalRecord(std::int64_t step, const TUndoItem& item) const {
  return JournalRecord(step, item.OldFilename, item.NewFilename);
}

std::string TUndoList::JournalRecord(std::int64_t step, std::string_view oldFilename,
                                     std::string_view newFilename) const {
  std::string line;
  AppendJournalRecord(line, step, oldFilename, newFilename);
  return line;
}

void TUndoList::AppendJournalRecord(std::string& out, std::int64_t step, std::string_view oldFilename,
                                    std::string_view newFilename) const {
  out += "{\"step\" : ";
  out += std::to_string(step);
  AppendLineMember(out, "operation", BatchModeName(BatchMode));
  AppendLineMember(out, "oldfilename", oldFilename);
  AppendLineMember(out, "newfilename", newFilename);
  out += "}\n";
}

std::string TUndoList::JournalMark(std::int64_t step, bool done) {
  std::string line;
  AppendJournalMark(line, step, done);
  return line;
}

void TUndoList::AppendJournalMark(std::string& out, std::int64_t step, bool done) {
  out += "{\"step\" : ";
  out += std::to_string(step);
  AppendLineMember(out, "result", done ? "done" : "failed");
  out += "}\n";
}

void TUndoList::SaveToFile(const std::string& fileName) {
  WriteTextToFile(fileName, ToJSONText(Now()));
  FileName = fileName;
}

void TUndoList::WriteTextToFile(const std::string& fileName, const std::string& text) {
  if (text.empty()) return;
  if (const int error = CreateFileExclusive(fileName, text); error != 0)
    throw EFileError(CreateErrorText(fileName, error));
}

std::string TUndoList::SaveToFolder(const std::string& folder, TDateTime now) {
  const std::string text = ToJSONText(now);
  const std::string first =
      IncludeTrailingPathDelimiter(folder) + std::to_string(LocalClockSeconds(now)) + ".json";
  // Each try moves to the next number, and only names taken on disk make it
  // go on, so the loop ends.
  for (std::int64_t number = 1;; ++number) {
    const std::string fileName = number == 1 ? first : NumberedFileName(first, number);
    if (FileExists(fileName)) continue;
    // The name may be taken by a folder, or by another run since the test.
    const int error = CreateFileExclusive(fileName, text);
    if (error == EEXIST) continue;
    if (error != 0) throw EFileError(CreateErrorText(fileName, error));
    FileName = fileName;
    return fileName;
  }
}

std::string TUndoList::Reserve(const std::string& folder, TDateTime now) {
  const std::string header = JournalHeaderLine();
  const std::string first =
      IncludeTrailingPathDelimiter(folder) + std::to_string(LocalClockSeconds(now)) + ".json";
  // As in SaveToFolder, only names taken on disk make the loop go on.
  for (std::int64_t number = 1;; ++number) {
    const std::string fileName = number == 1 ? first : NumberedFileName(first, number);
    const std::string journalName = JournalNameOf(fileName);
    // A journal without its list is the record of a run that never finished.
    if (FileExists(fileName) || FileExists(journalName)) continue;
    int error = CreateFileExclusive(fileName, "");
    if (error == EEXIST) continue;
    if (error != 0) throw EFileError(CreateErrorText(fileName, error));
    TUniqueFd journal;
    // Writing the first line here finds a full disk before anything is done.
    error = CreateFileExclusive(journalName, header, journal);
    if (error != 0) {
      RemoveFile(fileName);
      if (error == EEXIST) continue;
      throw EFileError(CreateErrorText(journalName, error));
    }
    reservedName_ = fileName;
    journalName_ = journalName;
    journal_.Start(std::move(journal), static_cast<std::int64_t>(header.size()));
    return fileName;
  }
}

std::string TUndoList::Reserve() {
  std::string folder = GetPath(TPathKind::UndoListsFolder);
  CreateFolders(folder);
  return Reserve(folder, Now());
}

std::string TUndoList::SaveReserved(TDateTime now) {
  if (!Reserved()) throw EFileError("No undo list file was reserved");
  int error = 0;
  {
    TUniqueFd file;
    error = OpenEmptyFile(reservedName_, file);
    if (error == 0) {
      WriteJSONText(now, [&](std::string& piece) {
        if (error == 0) error = WriteBytes(file.Get(), piece);
        piece.clear();
      });
      const int closeError = file.Close();
      if (error == 0) error = closeError;
    }
  }
  if (error == 0) {
    FileName = reservedName_;
  } else if (error == ENOENT || error == EEXIST) {
    // Removed or replaced by someone else during the run: the record of
    // what was done must not be lost with it.
    const std::string folder = ExtractFilePath(reservedName_);
    CreateFolders(folder);
    SaveToFolder(folder, now);
  } else {
    throw EFileError(WriteErrorText(reservedName_, error));
  }
  // The journal goes only once the list is on disk.
  journal_.Finish();
  RemoveFile(journalName_);
  reservedName_.clear();
  journalName_.clear();
  return FileName;
}

std::string TUndoList::Save() {
  if (Reserved()) return SaveReserved(Now());
  // The folder is made at start-up; made again here in case it went away
  // during the run, so the record of what was renamed is not lost with it.
  std::string folder = GetPath(TPathKind::UndoListsFolder);
  CreateFolders(folder);
  return SaveToFolder(folder, Now());
}

std::string MakeUniqueFileName(const std::string& fileName) {
  if (!FileExists(fileName)) return fileName;
  for (std::int64_t number = 2;; ++number) {
    std::string candidate = NumberedFileName(fileName, number);
    if (!FileExists(candidate)) return candidate;
  }
}

}  // namespace brix
