// The batch engine: runs one batch over the items of a batch list and reports
// its progress through virtual hooks that front ends override. It never
// prints.
#pragma once

#include <cstdint>

#include "engine/BatchList.h"
#include "engine/BatchMethod.h"
#include "engine/BatchMode.h"

namespace brix {

class TBatchRunner {
 public:
  virtual ~TBatchRunner() = default;

  bool TestMode = false;
  TBatchList* BatchList = nullptr;            // not owned
  const TBatchMethodList* Methods = nullptr;  // not owned; the run owns its methods
  TBatchMode BatchMode = kBatchModeRename;
  std::int64_t FailedCount = 0;
  std::int64_t OkCount = 0;
  bool FilesMode = true;

  // Runs one batch.
  void Run(bool testMode);

 protected:
  virtual void BatchStarted() {}
  virtual void BatchEnded() {}
  virtual void ItemDone(TRenInfo& /*item*/) {}
  virtual bool ConfirmExtensionChange() { return true; }
  virtual bool ConfirmContinueWithErrors() { return true; }
  virtual void AfterMethodApplied() {}
};

}  // namespace brix
