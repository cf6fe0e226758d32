// Test helpers for process-wide state; see TestEnv.h.
#include "support/TestEnv.h"

#include <cstdlib>
#include <ctime>

#include "common/Config.h"
#include "common/FolderListing.h"
#include "common/GlobalSettings.h"
#include "items/ExifTool.h"
#include "items/PublishedRun.h"
#include "items/ReverseGeocoding.h"
#include "tags/CounterTags.h"
#include "tags/TagParser.h"

namespace brix::testing {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_, old_->c_str(), 1);
  else
    unsetenv(name_);
}

ZoneGuard::ZoneGuard(const char* zone) {
  if (const char* current = std::getenv("TZ")) old_ = current;
  setenv("TZ", zone, 1);
  tzset();
}

ZoneGuard::~ZoneGuard() {
  if (old_)
    setenv("TZ", old_->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

void ResetProgramState() {
  ResetConfig();
  ResetPathCaches();
  ResetPublishedRun();
  ResetCounterTags();
  ResetTagParser();
  ClearItemCounts();
  ResetExifToolExtensionsForTesting();
  ResetReverseGeocoding();
}

}  // namespace brix::testing
