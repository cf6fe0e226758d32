// The tag language: a pattern holds tags — a name between "<" and ">",
// optionally followed by parameters each introduced by ":" — that are
// replaced by values computed for one item of a run. One program-wide parser
// holds the registry of tag names (read-only once built) and the patterns it
// has read; what tags keep during a run (counters, random values) is the
// run's (TRunContext). The rest of the program uses the parser through the
// three calls NormalizeTags, CheckTags and ReplaceTags.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "items/ItemStatus.h"

namespace brix {

class TRenInfo;
class TRunContext;

// The parameters of one tag, split at ":" with double-quote quoting.
using TTagParams = std::vector<std::string>;
// Computes a tag's value for the item at index of the run; throwing makes
// the tag fail (status 116, tag text left in place).
using TTagHandler = std::string (*)(TRunContext& run, const TTagParams& params, std::int64_t index,
                                    TRenInfo& item);

struct TTagMethod {
  TTagHandler Handler = nullptr;
  bool IsNumeric = false;  // the first parameter is also a zero-padding padding
};

class TTagParser {
 public:
  // Registers every tag of the catalogue.
  TTagParser();

  // Tag names lower-cased (ASCII) up to their first ":", control characters
  // dropped; reseeds the run's random generator (non-empty patterns) and
  // forgets the random values used so far.
  std::string Prepare(TRunContext& run, const std::string& pattern) const;
  // 100 when the counts of "<" and ">" are equal (or the pattern is empty),
  // else 116.
  TStatus Validate(const std::string& pattern) const;
  // The pattern with every tag replaced for the item; never throws but for
  // EInterrupted, which a tag raises once a signal came: a tag that fails
  // otherwise sets the item's status to 116 and stays as written.
  std::string ReplaceTags(TRunContext& run, const std::string& pattern, std::int64_t index, TRenInfo& item);

  // Adds a name (and, when asked and it holds a blank, the name without its
  // blanks). A name already registered throws.
  void AddTag(const std::string& name, TTagHandler handler, bool alsoWithoutBlanks, bool isNumeric);
  const TTagMethod* Find(const std::string& name) const;
  std::size_t Count() const { return tags_.size(); }

 private:
  // One tag of a pattern as read once: its text, name and parameters, and
  // the registered tag that serves it (nullptr: the fall-backs apply).
  struct TCompiledTag {
    std::string Text;  // "<...>", kept in the name when the tag fails
    std::string Name;
    bool HasBlank = false;
    std::string Rest;  // the name after its first blank
    TTagParams Params;
    const TTagMethod* Method = nullptr;
    const TTagMethod* RestMethod = nullptr;
  };
  // A pattern as literal pieces and tags, in order.
  struct TCompiledPattern {
    std::vector<std::string> Literals;  // one more than Tags: before, between and after them
    std::vector<TCompiledTag> Tags;
  };
  // A pattern is read once however many items it is expanded for.
  const TCompiledPattern& Compile(const std::string& pattern);
  std::string Evaluate(TRunContext& run, const TCompiledTag& tag, std::int64_t index, TRenInfo& item);

  std::unordered_map<std::string, TTagMethod> tags_;
  std::unordered_map<std::string, TCompiledPattern> compiled_;
};

// The program-wide parser, built on first use.
TTagParser& TagParser();
// Forgets it (ResetProgramState).
void ResetTagParser();

// The run's random generator for the "rand" and "rand str" tags, seeded on
// first use after a pattern was prepared.
std::mt19937_64& TagRandom(TRunContext& run);

// The tag language as the methods and the collision rules use it, through
// the program-wide parser. NormalizeTags: tag names lower-cased; also starts
// a new use of the pattern (random values drawn so far are forgotten).
// CheckTags: Ok, or TagError for a pattern whose brackets do not balance.
// ReplaceTags: the pattern with every tag replaced for the item at index; a
// tag that fails sets the item's status and stays as written. It never
// throws, but for EInterrupted once a signal came.
std::string NormalizeTags(TRunContext& run, const std::string& pattern);
TStatus CheckTags(const std::string& pattern);
std::string ReplaceTags(TRunContext& run, const std::string& pattern, std::int64_t index, TRenInfo& item);

// Splits a tag's parameter text at ":" (strict; a parameter that begins with
// a double quote runs to its closing quote, "" inside standing for one).
TTagParams SplitTagParameters(const std::string& text);
// Zero-pads value to the width a padding gives ("1".."9", or 1 to 10 zeros).
std::string PadTagNumber(const std::string& value, const std::string& padding);
// Replaces each of the nine invalid file-name characters by the
// replacement text ("rename.replacechar").
std::string SanitizeValue(const std::string& value, const std::string& replacement);

// The value of a tag name that no registered tag serves: the item's metadata
// value under that name, read as a date when the tag has parameters and the
// name holds "date" or "time" (see FormatMetadataDate).
std::string MetadataTagValue(TRunContext& run, const std::string& name, const TTagParams& params,
                             TRenInfo& item);
// With parameters and "date" (default format "yyyy-mm-dd") or else "time"
// ("hh-nn-ss") in the name, a value that reads as a date-time is formatted
// by the parameters; any other value is returned as it is.
std::string FormatMetadataDate(const std::string& name, const std::string& value, const TTagParams& params);

}  // namespace brix
