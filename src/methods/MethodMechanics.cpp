// What the rename methods share; see MethodMechanics.h. The apply-to part is
// taken with the item's own extension rule (NewBasename, NewExt) and the
// extension part through the text routines, as every method does.
#include "methods/MethodMechanics.h"

#include <algorithm>

#include "common/Exceptions.h"
#include "common/StrUtils.h"
#include "common/TextRoutines.h"
#include "common/Unicode.h"
#include "items/RenInfo.h"
#include "tags/TagParser.h"

namespace brix {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// blanks, cutting multi-byte characters apart.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

bool MethodTakesItem(TRenInfo& item, const TBatchMethodCondition& condition, TStatus check) {
  // Tested before the check, so an item the condition leaves out does not receive the tag error
  // either.
  if (!condition.Matches(item)) return false;
  if (check == TStatus::Ok) return true;
  // A code above Ok is an error the item already has, and it is kept.
  if (item.ErrorCode <= TStatus::Ok) item.SetErrorCode(check);
  return false;
}

std::string TakePart(const TRenInfo& item, TApplyTo applyTo) {
  // An item that is no file is not split into name and extension, so its whole name is taken
  // whatever applyTo says. PutPart repeats this test; the two must agree, or a part would be put
  // back in the wrong place.
  if (!item.IsFile || applyTo == kApplyToNameAndExtension) return item.NewName;
  if (applyTo == kApplyToExtension) return ExtractExtNoDot(item.NewName);
  return item.NewBasename();
}

void PutPart(TRenInfo& item, TApplyTo applyTo, const std::string& part) {
  if (!item.IsFile || applyTo == kApplyToNameAndExtension) {
    item.NewName = part;
  } else if (applyTo == kApplyToExtension) {
    item.NewName = SetFileExtension(item.NewName, part);
  } else {
    // The right side is built before the assignment, so NewExt still reads the old name.
    item.NewName = part + item.NewExt();
  }
}

void SetRegexError(TRenInfo& item, const ERegexError& error) {
  item.SetErrorCode(TStatus::RegexError);
  item.ErrorMessage = StripRegexErrorPrefix(error.what());
}

TStatus NormalizeAndCheckTags(TRunContext& run, std::initializer_list<std::string*> texts) {
  // Works on the caller's strings in place and stops at the first one that fails; the texts after
  // it are then not normalized.
  for (std::string* text : texts) {
    *text = NormalizeTags(run, *text);
    const TStatus code = CheckTags(*text);
    if (code != TStatus::Ok) return code;
  }
  return TStatus::Ok;
}

std::vector<std::string> SplitDelimitedText(const std::string& line, char delimiter) {
  // Blanks separate pieces as the delimiter does, and quotes protect both: the line a "b, c",d
  // gives the three pieces a, then b, c with its comma, then d.
  std::vector<std::string> pieces;
  const std::size_t n = line.size();
  std::size_t p = 0;
  while (p < n && IsBlankOrControl(line[p])) ++p;
  while (p < n) {
    std::string piece;
    if (line[p] == '"') {
      ++p;
      // A quote that is not closed takes the rest of the line.
      while (p < n) {
        if (line[p] != '"') {
          piece += line[p++];
        } else if (p + 1 < n && line[p + 1] == '"') {
          piece += '"';
          p += 2;
        } else {
          ++p;
          break;
        }
      }
    } else {
      const std::size_t start = p;
      while (p < n && !IsBlankOrControl(line[p]) && line[p] != delimiter) ++p;
      piece = line.substr(start, p - start);
    }
    pieces.push_back(piece);
    while (p < n && IsBlankOrControl(line[p])) ++p;
    if (p < n && line[p] == delimiter) {
      // A delimiter as the very last character adds an empty piece, so "a," gives "a" and "". When
      // blanks follow it, as in "a, ", no piece is added.
      if (p + 1 == n) pieces.emplace_back();
      // The delimiter itself is stepped over first, then blanks. An empty piece, as between the
      // commas of "a,,b", leaves p on a delimiter, so this step is what moves the outer loop on.
      do {
        ++p;
      } while (p < n && IsBlankOrControl(line[p]));
    }
  }
  return pieces;
}

std::int64_t RunLength(std::string_view part, bool bytes) {
  return static_cast<std::int64_t>(bytes ? part.size() : UTF8Length(part));
}

namespace {

// A count of units that starts at pos (from 1, not past length + 1) and
// stays within the part.
std::size_t ClampedCount(std::int64_t pos, std::int64_t count, std::int64_t length) {
  // At position 4 of 6 units a count of 10 becomes 3. A position past length + 1 would put the
  // upper bound below 0, which std::clamp does not allow, so callers bring it into range first.
  return static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, length - pos + 1));
}

}  // namespace

std::string CopyRun(std::string_view part, std::int64_t pos, std::int64_t count, bool bytes) {
  const std::int64_t length = RunLength(part, bytes);
  // A position before the start copies from the first unit with the full count; one past the end
  // copies nothing.
  pos = std::clamp<std::int64_t>(pos, 1, length + 1);
  const std::size_t n = ClampedCount(pos, count, length);
  const auto from = static_cast<std::size_t>(pos - 1);
  return bytes ? std::string(part.substr(from, n)) : UTF8Copy(part, from, n);
}

std::string DeleteRun(std::string_view part, std::int64_t pos, std::int64_t count, bool bytes) {
  const std::int64_t length = RunLength(part, bytes);
  // Unlike CopyRun and InsertRun, a position outside the part is not moved to the nearest end:
  // nothing is deleted.
  if (pos < 1 || pos > length || count == 0) return std::string(part);
  // A negative count deletes to the end: in "abcdef" from position 3 it becomes 6, is cut to 4,
  // and "ab" remains.
  const std::size_t n = ClampedCount(pos, count < 0 ? length : count, length);
  const auto from = static_cast<std::size_t>(pos - 1);
  if (!bytes) return UTF8Delete(part, from, n);
  std::string result(part);
  result.erase(from, n);
  return result;
}

std::string InsertRun(std::string_view part, std::string_view text, std::int64_t pos, bool bytes) {
  const std::int64_t length = RunLength(part, bytes);
  // The position names the unit to insert before. In "abc" position 1 puts the text in front, and
  // 4 or more appends it.
  const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(pos, 1, length + 1) - 1);
  if (!bytes) return UTF8Insert(part, text, at);
  std::string result(part);
  result.insert(at, text);
  return result;
}

std::uint8_t StrToChoice(const TChoiceTexts& choice, const std::string& text) {
  const std::string lower = LowerCaseASCII(text);
  // An empty text selects value 0, so the first text of a table has to be its default.
  if (lower.empty()) return 0;
  for (std::size_t i = 0; i < choice.Texts.size(); ++i)
    if (choice.Texts[i] == lower) return static_cast<std::uint8_t>(i);
  throw Exception(std::string(choice.Name) + " not recognized (" + lower + ")");
}

std::string ChoiceToStr(const TChoiceTexts& choice, int value) {
  if (value >= 0 && static_cast<std::size_t>(value) < choice.Texts.size())
    return std::string(choice.Texts[static_cast<std::size_t>(value)]);
  throw Exception("Unknown " + std::string(choice.Name) + " (" + std::to_string(value) + ")");
}

}  // namespace brix
