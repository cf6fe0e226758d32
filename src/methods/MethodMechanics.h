// What the rename methods share: the apply-to part of a new name taken out
// and put back, the tag check of a method's texts, and the split of a
// delimited setting text. (Their stored settings are read and written by the
// base class from each method's table.)
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "common/Regex.h"
#include "engine/BatchMethod.h"
#include "engine/ItemStatus.h"

namespace brix {

class TRenInfo;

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
TStatus NormalizeAndCheckTags(std::initializer_list<std::string*> texts);

}  // namespace brix
