// The remove-pattern method; see BatchMethod_RemovePattern.h.
#include "methods/BatchMethod_RemovePattern.h"

#include <vector>

#include "common/TextRoutines.h"
#include "items/RenInfo.h"
#include "methods/BatchMethod_Replace.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {

// Deletes text by running the replace method's term helpers with an empty replacement. Apply has
// PrepareSearchTerms split and check the pattern once, then for each accepted item expands every
// term, removes it from what the earlier terms left and puts the part back. The expression cache
// spans the whole loop, so its slots must stay in step with the term list.
void TBatchMethodRemovePattern::Apply(TRunContext& run, TRenInfoList& items) {
  const std::string pattern = NormalizeTags(run, Pattern);
  TSearchTerms prepared = PrepareSearchTerms(pattern, RegularExpressions);
  const TStatus check = prepared.Check;
  const std::vector<std::string>& terms = prepared.Terms;
  const TTermMatch match = prepared.Match;

  TTermRegexCache expressions(terms.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    const auto index = static_cast<std::int64_t>(i);
    if (!MethodTakesItem(item, *Condition, check)) continue;
    std::string part = TakePart(item, ApplyTo);
    for (std::size_t k = 0; k < terms.size(); ++k) {
      const std::string term = ExpandSearchText(run, terms[k], index, item);
      if (term.empty()) continue;
      try {
        part = ReplaceTerm(part, term, "", match, CaseSensitive, 0, expressions, k);
      } catch (const ERegexError& e) {
        // Expression mode has just one term, so after an error the loop ends and the part goes
        // back unchanged.
        SetRegexError(item, e);
      }
    }
    PutPart(item, ApplyTo, part);
  }
}

TMethodSettings TBatchMethodRemovePattern::Settings() const {
  using M = TBatchMethodRemovePattern;
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("pattern", &M::Pattern),
      BoolSetting("casesensitive", &M::CaseSensitive),
      BoolSetting("regularexpressions", &M::RegularExpressions),
      ApplyToSetting("applyto", &M::ApplyTo),
  };
  return kSettings;
}

}  // namespace brix
