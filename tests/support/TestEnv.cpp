// Test helpers for process-wide state; see TestEnv.h.
#include "support/TestEnv.h"

#include <cstdlib>
#include <ctime>

#include "common/FormatSettings.h"
#include "common/GlobalSettings.h"
#include "common/SystemCalls.h"
#include "common/Unicode.h"
#include "metadata/MetaData.h"
#include "methods/BatchMethodFilePersist.h"
#include "methods/BatchMethod_Script_QuickJS.h"
#include "tags/TagParser.h"

namespace brix::testing {

// Only the pointer to the name is kept, so the name must outlive the object; a literal does.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // Copied before the change, which may invalidate the pointer getenv gave. An unset old_ means
  // there was no variable, unlike one set to "".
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
  // The C library keeps the zone it has parsed, so it must be told to read TZ again, here and
  // after the restore.
  tzset();
}

ZoneGuard::~ZoneGuard() {
  if (old_)
    setenv("TZ", old_->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// Runs before a test's SetUp but after SetUpTestSuite, so state set for a whole suite is lost
// here.
void ResetProgramState() {
  SetSystemCallsForTesting(nullptr);
  ResetPathCaches();
  SetProgramFolderForTesting("");
  ResetFormatSettings();
  ResetAnsiConverterForTesting();
  ResetMetaKeyCatalogForTesting();
  ResetTagParser();
  TBatchMethodPersist::ResetMethodFactoriesForTesting();
  SetScriptLimitsForTesting(nullptr);
}

}  // namespace brix::testing
