// The counter, text, file and random tags: numbers that grow with the item's
// position (decimal, hexadecimal, letters, Roman numerals, per folder),
// parts and words of the current new name, file contents and lines, and
// random values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tags/TagParser.h"

namespace brix {

// The longest value a tag makes from a length or a number in its parameters
// ("rand str", "inc roman"), as the file tags read no more than a chunk or a
// line of this size: a name that holds it fails as too long, and the
// parameter costs no memory.
inline constexpr std::size_t kMaxMadeTagBytes = 4096;

// Tag handlers (see TagParser.h for the signature).
std::string TagIncNr(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagDecNr(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagIncAlpha(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagIncHex(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagIncRoman(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagIncNrdir(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFileContent(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagFileLine(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagRand(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagRandStr(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagSubstr(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagRsubstr(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagWord(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);

// Empties the run's per-folder counters of "inc nrdir" and its cached
// checked-items counts; the batch run does at its end.
void ClearIncNrDirCounters(TRunContext& run);

// The routines behind the handlers. index is the item's position in the list
// the caller walks; strict integer parameters throw EConvertError.
std::string FormatIncNr(TRunContext& run, std::int64_t index, const TTagParams& params);
std::string FormatDecNr(TRunContext& run, std::int64_t index, const TTagParams& params);
std::string FormatIncAlpha(TRunContext& run, std::int64_t index, const TTagParams& params);
std::string FormatIncHex(TRunContext& run, std::int64_t index, const TTagParams& params);
// A numeral of more than kMaxMadeTagBytes letters gives its first ones.
std::string FormatIncRoman(TRunContext& run, std::int64_t index, const TTagParams& params);
// Parts and words of the item's current new name (characters, not bytes);
// words are separated by any character of the separators.
std::string GetTagSubstr(const TRenInfo& item, const TTagParams& params);
std::string GetTagRSubstr(const TRenInfo& item, const TTagParams& params);
std::string GetTagWord(const TRenInfo& item, const TTagParams& params, const std::string& separators);
// Read the file every time; the handlers add the per-item caches.
std::string GetTagFileContent(const TRenInfo& item, const TTagParams& params);
std::string GetTagFileLine(const TRenInfo& item, const TTagParams& params);

// Checked items among the first n items of the run (n clamped to
// 0..count); computed once per run.
std::int64_t CountCheckedBefore(TRunContext& run, std::int64_t n);

}  // namespace brix
