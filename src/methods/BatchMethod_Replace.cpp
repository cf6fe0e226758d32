// The replace method and the term helpers it shares; see BatchMethod_Replace.h.
#include "methods/BatchMethod_Replace.h"

#include <cctype>

#include "common/TextRoutines.h"
#include "items/RenInfo.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {

// Replaces search terms in each item's part, with helpers that other methods can call as well.
// PrepareSearchTerms turns the search text into terms, a match mode and a tag check once per run;
// then, item by item, ExpandSearchText fills in the tags and ReplaceTerm picks the matching
// routine. Compiled expressions live in a TTermRegexCache that must have a slot for each term,
// since Get throws on an index beyond its size.
std::vector<std::string> SplitSearchTerms(const std::string& text) {
  std::vector<std::string> terms;
  std::string term;
  for (char c : text) {
    if (c == '/' || c == '\\') {
      terms.push_back(term);
      term.clear();
    } else {
      term += c;
    }
  }
  // The last term has no separator after it, so it is added here: "a/" gives "a" and an empty
  // term.
  if (!text.empty()) terms.push_back(term);
  return terms;
}

std::string BackslashGroupsToDollars(const std::string& replacement) {
  std::string out = replacement;
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == '\\' && std::isdigit(static_cast<unsigned char>(out[i + 1])) != 0) out[i] = '$';
  return out;
}

std::string ExpandSearchText(TRunContext& run, const std::string& text, std::int64_t index, TRenInfo& item) {
  if (text.find('<') == std::string::npos) return text;
  return ReplaceTags(run, text, index, item);
}

TRegex& TTermRegexCache::Get(std::size_t term, const std::string& expression, bool caseInsensitive) {
  std::unique_ptr<TRegex>& slot = slots_.at(term);
  if (slot != nullptr && slot->Expression() == expression && slot->ModifierI() == caseInsensitive)
    return *slot;
  auto regex = std::make_unique<TRegex>(expression, caseInsensitive);
  regex->Compile();
  // Assigning destroys the slot's previous expression, so a reference from an earlier Get for this
  // term must not be kept. Compiling comes first, so a throw leaves the slot untouched.
  slot = std::move(regex);
  return *slot;
}

std::string ReplaceTerm(const std::string& part, const std::string& term, const std::string& replacement,
                        TTermMatch match, bool caseSensitive, std::int64_t occurrence,
                        TTermRegexCache& expressions, std::size_t slot) {
  switch (match) {
    case TTermMatch::Expression:
      return expressions.Get(slot, term, !caseSensitive)
          .ReplaceOccurrence(part, BackslashGroupsToDollars(replacement), true, occurrence);
    // Wildcard mode takes no occurrence, so that setting has no effect here.
    case TTermMatch::Wildcard: return ReplaceWildcard(part, term, replacement, caseSensitive);
    case TTermMatch::Plain: break;
  }
  return ReplaceOccurrence(part, term, replacement, caseSensitive, occurrence);
}

TSearchTerms PrepareSearchTerms(const std::string& search, bool regularExpressions) {
  TSearchTerms prepared;
  if (regularExpressions) {
    // An expression must stay whole, because splitting would break its own backslashes: "\d+"
    // would become an empty term and "d+".
    prepared.Terms.push_back(search);
    prepared.Match = TTermMatch::Expression;
    prepared.Check = CheckTags(search);
    return prepared;
  }
  prepared.Terms = SplitSearchTerms(search);
  for (const std::string& term : prepared.Terms)
    if (prepared.Check == TStatus::Ok) prepared.Check = CheckTags(term);
  // One "*" puts all the terms in wildcard mode. The test precedes tag expansion, so a "*" inside
  // a tag's value doesn't switch it on.
  if (search.find('*') != std::string::npos) prepared.Match = TTermMatch::Wildcard;
  return prepared;
}

void TBatchMethodReplace::Apply(TRunContext& run, TRenInfoList& items) {
  const std::string search = NormalizeTags(run, Replace);
  const std::string with = NormalizeTags(run, ReplaceWith);
  TStatus check = CheckTags(with);
  std::vector<std::string> terms;
  TTermMatch match = TTermMatch::Plain;
  // When the replacement text fails its check, the terms stay empty and that status is the one the
  // loop passes on.
  if (check == TStatus::Ok) {
    TSearchTerms prepared = PrepareSearchTerms(search, RegularExpressions);
    terms = std::move(prepared.Terms);
    match = prepared.Match;
    check = prepared.Check;
  }

  TTermRegexCache expressions(terms.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    const auto index = static_cast<std::int64_t>(i);
    if (!MethodTakesItem(item, *Condition, check)) continue;
    std::string part = TakePart(item, ApplyTo);
    // Terms work on each other's output: searching "a/b" with replacement "bc" turns "a" into "bc"
    // and then "bcc".
    for (std::size_t k = 0; k < terms.size(); ++k) {
      const std::string term = ExpandSearchText(run, terms[k], index, item);
      if (term.empty()) continue;
      const std::string replacement = ExpandSearchText(run, with, index, item);
      try {
        part = ReplaceTerm(part, term, replacement, match, CaseSensitive, Occurrence, expressions, k);
      } catch (const ERegexError& e) {
        // This item keeps its name, and the method stops here.
        SetRegexError(item, e);
        return;
      }
    }
    PutPart(item, ApplyTo, part);
  }
}

TMethodSettings TBatchMethodReplace::Settings() const {
  using M = TBatchMethodReplace;
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("replace", &M::Replace),
      TextSetting("replacewith", &M::ReplaceWith),
      BoolSetting("casesensitive", &M::CaseSensitive),
      BoolSetting("regularexpressions", &M::RegularExpressions),
      ApplyToSetting("applyto", &M::ApplyTo),
      IntegerSetting("occurrence", &M::Occurrence, 0),
  };
  return kSettings;
}

}  // namespace brix
