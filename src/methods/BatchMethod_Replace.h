// The replace method: replaces plain terms separated by "/", the first span
// of a "*" wildcard term, or the matches of one regular expression in the
// chosen part of each item's new name. Also holds the term helpers that the
// remove-pattern and list-replace methods share with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Regex.h"
#include "items/ItemStatus.h"
#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodReplace : public TBatchMethod {
 public:
  std::string Replace;      // terms, wildcard pattern or expression; tags allowed
  std::string ReplaceWith;  // tags allowed; back-references in expression mode
  bool CaseSensitive = false;
  TApplyTo ApplyTo = kApplyToName;
  bool RegularExpressions = false;
  std::int32_t Occurrence = 0;  // from 1; 0 = every occurrence

  std::string GetDisplayName() const override { return "Replace"; }
  // An invalid expression gives its item 117 and ends the method there: the
  // items after it keep their names.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "replace"; }
  std::string GetSummary() const override { return Replace + ":" + ReplaceWith; }
  TMethodSettings Settings() const override;
};

// The terms of a search text: "/" and "\" both end a term, and two of them
// in a row give an empty term. An empty text has no terms.
std::vector<std::string> SplitSearchTerms(const std::string& text);

// How a search term is matched.
enum class TTermMatch : std::uint8_t { Plain, Wildcard, Expression };

// The terms of a (normalised) search text: the whole text with regular
// expressions, else its "/"-separated terms, checked in order while the
// check is still 100; wildcard mode when the text holds a "*".
struct TSearchTerms {
  std::vector<std::string> Terms;
  TTermMatch Match = TTermMatch::Plain;
  TStatus Check = TStatus::Ok;
};
TSearchTerms PrepareSearchTerms(const std::string& search, bool regularExpressions);

// A replacement template for TRegex::Substitute: every "\" followed by a
// digit becomes "$", so "\1" refers to group 1 as "$1" does.
std::string BackslashGroupsToDollars(const std::string& replacement);

// ReplaceTags for one item, skipping the parser for a text without "<"
// (which it would return unchanged): list replacements over large batches
// are otherwise dominated by it.
std::string ExpandSearchText(TRunContext& run, const std::string& text, std::int64_t index, TRenInfo& item);

class TTermRegexCache;

// The part with the term replaced as the search-term methods replace: the
// matches of a regular expression (case-blind unless caseSensitive; the
// replacement may refer to groups as "$1" or "\1"), the first "*" span of a
// wildcard term, or the occurrences of a plain text; occurrence as in
// ReplaceOccurrence (0 = every one). The expression comes from the cache's
// slot. Throws ERegexError for an invalid expression.
std::string ReplaceTerm(const std::string& part, const std::string& term, const std::string& replacement,
                        TTermMatch match, bool caseSensitive, std::int64_t occurrence,
                        TTermRegexCache& expressions, std::size_t slot);

// Expressions compiled during one Apply, one slot per term: the next item
// whose term expands to the same text reuses the compiled expression.
class TTermRegexCache {
 public:
  explicit TTermRegexCache(std::size_t terms) : slots_(terms) {}
  // The compiled expression for the term; throws ERegexError when invalid
  // (nothing is kept then, so every item meets the error).
  TRegex& Get(std::size_t term, const std::string& expression, bool caseInsensitive);

 private:
  std::vector<std::unique_ptr<TRegex>> slots_;
};

}  // namespace brix
