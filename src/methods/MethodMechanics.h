// What the rename methods share: the apply-to part of a new name taken out
// and put back, the tag check of a method's texts, the split of a delimited
// setting text, the edits of a part by position (characters, or bytes in
// regular-expression mode) and the texts of enumerated settings. (Their
// stored settings are read and written by the
// base class from each method's table.)
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Regex.h"
#include "items/ItemStatus.h"
#include "methods/BatchMethod.h"

namespace brix {

class TRenInfo;
class TRunContext;

// The part of the item's NewName a method works on: the whole name for a
// folder or nameandextension, the name without its extension, or the
// extension without its dot.
std::string TakePart(const TRenInfo& item, TApplyTo applyTo);
// Puts the part back the way it was taken (an extension part through
// SetFileExtension).
void PutPart(TRenInfo& item, TApplyTo applyTo, const std::string& part);

// Whether a method works on the item: false when its condition does not
// match, or when the method's tag check failed (the item, while still at
// 100 or below, then gets the check code). A condition's invalid regular
// expression is not caught: it ends the run.
bool MethodTakesItem(TRenInfo& item, const TBatchMethodCondition& condition, TStatus check);

// A text read as delimited text that is not strict: pieces end at the
// delimiter and at blanks and control characters, which are skipped around
// pieces; a piece that begins with a double quote runs to its closing quote
// ("" inside for one) and may hold blanks and the delimiter; two delimiters
// in a row give an empty piece, as does one at the very end.
std::vector<std::string> SplitDelimitedText(const std::string& line, char delimiter);

// Status 117 with the engine's message (without its compile prefix).
void SetRegexError(TRenInfo& item, const ERegexError& error);

// Normalises each text with NormalizeTags (in place) and checks them in
// order; the first code that is not 100, else 100.
TStatus NormalizeAndCheckTags(TRunContext& run, std::initializer_list<std::string*> texts);

// Edits of a part by 1-based positions and counts, in characters (UTF-8 code
// points, an invalid byte counting as one) or, with bytes, in bytes. Every
// position and count is clamped to the part in 64 bits before it is used, so
// no value a setting resolves to can reach past the text.
std::int64_t RunLength(std::string_view part, bool bytes);
// Up to count units from pos (fewer when the part ends sooner); a pos below
// 1 counts as 1, a count below 1 gives "".
std::string CopyRun(std::string_view part, std::int64_t pos, std::int64_t count, bool bytes);
// The part without count units from pos: a pos below 1 or past the end, or a
// count of 0, removes nothing; a negative count, or one that runs past the
// end, removes to the end.
std::string DeleteRun(std::string_view part, std::int64_t pos, std::int64_t count, bool bytes);
// The part with text inserted so that it begins at pos: at the start for a
// pos of 1 or below, appended for a pos past the end.
std::string InsertRun(std::string_view part, std::string_view text, std::int64_t pos, bool bytes);

// The texts of an enumerated setting, by value, and the name its messages
// use ("NewCaseType" gives "NewCaseType not recognized (%s)" and
// "Unknown NewCaseType (%d)").
struct TChoiceTexts {
  std::span<const std::string_view> Texts;
  std::string_view Name;
};
// The value of a text, lower-cased (ASCII) first; "" gives the first value.
// Another text throws Exception("<Name> not recognized (<lower-cased text>)").
std::uint8_t StrToChoice(const TChoiceTexts& choice, const std::string& text);
// The text of a value; another value throws Exception("Unknown <Name> (<n>)").
std::string ChoiceToStr(const TChoiceTexts& choice, int value);

}  // namespace brix
