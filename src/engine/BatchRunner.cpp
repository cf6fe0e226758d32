// The batch engine; see BatchRunner.h.
#include "engine/BatchRunner.h"

#include "common/Exceptions.h"

namespace brix {

void TBatchRunner::Run(bool testMode) {
  TestMode = testMode;
  // Renaming, checking and moving items is not part of this build: refuse
  // rather than report a run that did nothing as a success.
  throw Exception("Running a batch is not supported by this build yet");
}

}  // namespace brix
