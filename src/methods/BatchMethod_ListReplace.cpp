// The list-replace method; see BatchMethod_ListReplace.h.
#include "methods/BatchMethod_ListReplace.h"

#include <cstdint>

#include "common/Exceptions.h"
#include "common/TextRoutines.h"
#include "items/RenInfo.h"
#include "methods/BatchMethod_Replace.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {

namespace {

// Apply asks this of the pairs after splitting, so a single "*" anywhere switches the whole list
// to wildcard matching, plain lines included.
bool HasWildcard(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.find('*') != std::string::npos) return true;
  return false;
}

// Takes the 1-based line number as it stands in the setting, not the pair's index, which differs
// once an earlier line was split.
[[noreturn]] void ThrowMissingReplacement(std::size_t searchLine) {
  throw Exception("List replace: search line " + std::to_string(searchLine) + " has no replacement line");
}

// The search lines of one Apply with their replacements. Replacements is
// never longer than Search; Origin holds the 1-based number of the setting's
// line each search line came from, for the missing-line message.
struct TPairs {
  std::vector<std::string> Search;
  std::vector<std::string> Replacements;
  std::vector<std::size_t> Origin;
};

// Splits every line that holds "*" into its pieces, each paired with the
// line's replacement; returns the first tag-check code that is not 100.
TStatus SplitWildcardLines(const std::vector<std::string>& search,
                           const std::vector<std::string>& replacements, TPairs& pairs) {
  // Pairs stay aligned by index even when replacements run out: a plain line past the last
  // replacement adds none, and a wildcard line there throws, so no later replacement can slip into
  // the gap.
  TStatus check = TStatus::Ok;
  for (std::size_t k = 0; k < search.size(); ++k) {
    if (search[k].find('*') == std::string::npos) {
      pairs.Search.push_back(search[k]);
      pairs.Origin.push_back(k + 1);
      if (k < replacements.size()) pairs.Replacements.push_back(replacements[k]);
      continue;
    }
    if (k >= replacements.size()) ThrowMissingReplacement(k + 1);
    for (const std::string& piece : TBatchMethodListReplace::SplitWildcardLine(search[k])) {
      if (check == TStatus::Ok) check = CheckTags(piece);
      pairs.Search.push_back(piece);
      pairs.Origin.push_back(k + 1);
      pairs.Replacements.push_back(replacements[k]);
    }
  }
  return check;
}

}  // namespace

std::vector<std::string> TBatchMethodListReplace::SplitWildcardLine(const std::string& line) {
  return SplitDelimitedText(line, '\\');
}

void TBatchMethodListReplace::Apply(TRunContext& run, TRenInfoList& items) {
  std::vector<std::string> search;
  std::vector<std::string> replacements;
  // Normalised once per run into local copies, so the stored settings keep their text and all
  // items share the same patterns.
  for (const std::string& line : Replace) search.push_back(NormalizeTags(run, line));
  for (const std::string& line : ReplaceWith) replacements.push_back(NormalizeTags(run, line));

  // Replacements are checked first. If that fails, the search lines are not examined and pairs
  // stays empty, so no missing replacement is reported either.
  TStatus check = CheckTags(ListText(replacements));
  TPairs pairs;
  TTermMatch match = TTermMatch::Plain;
  if (check == TStatus::Ok) {
    if (RegularExpressions) {
      match = TTermMatch::Expression;
      check = CheckTags(ListText(search));
      pairs.Search = search;
      for (std::size_t k = 0; k < search.size(); ++k) pairs.Origin.push_back(k + 1);
      // Surplus replacement lines are dropped to keep Replacements no longer than Search.
      if (replacements.size() > search.size()) replacements.resize(search.size());
      pairs.Replacements = replacements;
    } else {
      check = SplitWildcardLines(search, replacements, pairs);
      if (HasWildcard(pairs.Search)) match = TTermMatch::Wildcard;
    }
  }

  // Sized once pairs is final, since k below serves as both the pair index and the index into this
  // cache.
  TTermRegexCache expressions(pairs.Search.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    const auto index = static_cast<std::int64_t>(i);
    if (!MethodTakesItem(item, *Condition, check)) continue;
    std::string part = TakePart(item, ApplyTo);
    // Each pair works on the result of the one before: with a/b followed by b/c, the part "a" ends
    // as "c".
    for (std::size_t k = 0; k < pairs.Search.size(); ++k) {
      const std::string term = ExpandSearchText(run, pairs.Search[k], index, item);
      // Tested before the missing-line check, so a search line that expands to nothing needs no
      // replacement.
      if (term.empty()) continue;
      // This leaves Apply at once; items handled earlier already have their new parts.
      if (k >= pairs.Replacements.size()) ThrowMissingReplacement(pairs.Origin[k]);
      const std::string replacement = ExpandSearchText(run, pairs.Replacements[k], index, item);
      try {
        part = ReplaceTerm(part, term, replacement, match, CaseSensitive, 0, expressions, k);
      } catch (const ERegexError& e) {
        SetRegexError(item, e);
      }
    }
    PutPart(item, ApplyTo, part);
  }
}

std::string TBatchMethodListReplace::GetSummary() const {
  return ListText(Replace) + ":" + ListText(ReplaceWith);
}

TMethodSettings TBatchMethodListReplace::Settings() const {
  using M = TBatchMethodListReplace;
  static constexpr TMethodSetting kSettings[] = {
      LinesSetting("replace", &M::Replace),
      LinesSetting("replacewith", &M::ReplaceWith),
      BoolSetting("casesensitive", &M::CaseSensitive),
      BoolSetting("regularexpressions", &M::RegularExpressions),
      ApplyToSetting("applyto", &M::ApplyTo),
  };
  return kSettings;
}

}  // namespace brix
