// The counter, text, file and random tags: numbers that grow with the item's
// position (decimal, hexadecimal, letters, Roman numerals, per folder),
// parts and words of the current new name, file contents and lines, and
// random values.
#pragma once

#include <cstdint>
#include <string>

#include "tags/TagParser.h"

namespace brix {

// Tag handlers (see TagParser.h for the signature).
std::string TagIncNr(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagDecNr(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagIncAlpha(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagIncHex(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagIncRoman(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagIncNrdir(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFileContent(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFileLine(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagRand(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagRandStr(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagSubstr(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagRsubstr(const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagWord(const TTagParams& params, std::int64_t index, TRenInfo& item);

// The per-folder counters of "inc nrdir"; the batch run empties them at its end.
// Also drops the checked-items count cached for the run.
void ClearIncNrDirCounters();
// Forgets every program-wide state of these tags: the per-folder counters,
// the cached checked-items count and the skip table of "rand" (tests).
void ResetCounterTags();

// The routines behind the handlers. index is the item's position in the list
// the caller walks; strict integer parameters throw EConvertError.
std::string FormatIncNr(std::int64_t index, const TTagParams& params);
std::string FormatDecNr(std::int64_t index, const TTagParams& params);
std::string FormatIncAlpha(std::int64_t index, const TTagParams& params);
std::string FormatIncHex(std::int64_t index, const TTagParams& params);
std::string FormatIncRoman(std::int64_t index, const TTagParams& params);
// Parts and words of the item's current new name (characters, not bytes).
std::string GetTagSubstr(const TRenInfo& item, const TTagParams& params);
std::string GetTagRSubstr(const TRenInfo& item, const TTagParams& params);
std::string GetTagWord(const TRenInfo& item, const TTagParams& params);
// Read the file every time; the handlers add the per-item caches.
std::string GetTagFileContent(const TRenInfo& item, const TTagParams& params);
std::string GetTagFileLine(const TRenInfo& item, const TTagParams& params);

// Checked items among the first n items the run published (n clamped to
// 0..count); computed once per run.
std::int64_t CountCheckedBefore(std::int64_t n);

}  // namespace brix
