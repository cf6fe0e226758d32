// The seam to the tag language; see TagLanguage.h.
#include "engine/TagLanguage.h"

#include "common/Exceptions.h"
#include "common/Process.h"

namespace brix {

namespace {
TTagLanguage* gLanguage = nullptr;
}  // namespace

void SetTagLanguage(TTagLanguage* language) { gLanguage = language; }

TTagLanguage& TagLanguage() {
  // Running patterns with no language would silently leave every tag in the
  // names: a start-up fault, never an item's problem.
  if (gLanguage == nullptr) throw Exception("No tag language is installed");
  return *gLanguage;
}

bool HasTagLanguage() { return gLanguage != nullptr; }

std::string NormalizeTags(const std::string& pattern) { return TagLanguage().Normalize(pattern); }

TStatus CheckTags(const std::string& pattern) { return TagLanguage().Check(pattern); }

std::string ReplaceTags(const std::string& pattern, std::int64_t index, TRenInfo& item) {
  // A pattern may read whole files (digests, file contents) for each item:
  // the run stops here, before the next item, once a signal came.
  StopWhenInterrupted();
  return TagLanguage().Replace(pattern, index, item);
}

}  // namespace brix
