// What the rename methods share; see MethodMechanics.h. The apply-to part is
// taken with the item's own extension rule (NewBasename, NewExt) and the
// extension part through the text routines, as every method does.
#include "methods/MethodMechanics.h"

#include "common/TextRoutines.h"
#include "engine/RenInfo.h"
#include "engine/TagLanguage.h"

namespace brix {

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

bool MethodTakesItem(TRenInfo& item, const TBatchMethodCondition& condition, TStatus check) {
  if (!condition.Matches(item)) return false;
  if (check == TStatus::Ok) return true;
  if (item.ErrorCode <= TStatus::Ok) item.SetErrorCode(check);
  return false;
}

std::string TakePart(const TRenInfo& item, TApplyTo applyTo) {
  if (!item.isFile || applyTo == kApplyToNameAndExtension) return item.NewName;
  if (applyTo == kApplyToExtension) return ExtractExtNoDot(item.NewName);
  return item.NewBasename();
}

void PutPart(TRenInfo& item, TApplyTo applyTo, const std::string& part) {
  if (!item.isFile || applyTo == kApplyToNameAndExtension) {
    item.NewName = part;
  } else if (applyTo == kApplyToExtension) {
    item.NewName = SetFileExtension(item.NewName, part);
  } else {
    item.NewName = part + item.NewExt();
  }
}

void SetRegexError(TRenInfo& item, const ERegexError& error) {
  item.SetErrorCode(TStatus::RegexError);
  item.ErrorMessage = StripRegexErrorPrefix(error.what());
}

TStatus NormalizeAndCheckTags(std::initializer_list<std::string*> texts) {
  for (std::string* text : texts) {
    *text = NormalizeTags(*text);
    const TStatus code = CheckTags(*text);
    if (code != TStatus::Ok) return code;
  }
  return TStatus::Ok;
}

std::vector<std::string> SplitDelimitedText(const std::string& line, char delimiter) {
  std::vector<std::string> pieces;
  const std::size_t n = line.size();
  std::size_t p = 0;
  while (p < n && IsBlankOrControl(line[p])) ++p;
  while (p < n) {
    std::string piece;
    if (line[p] == '"') {
      ++p;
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
      if (p + 1 == n) pieces.emplace_back();
      do {
        ++p;
      } while (p < n && IsBlankOrControl(line[p]));
    }
  }
  return pieces;
}

}  // namespace brix
