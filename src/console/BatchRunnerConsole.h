// The console's batch runner: turns the start, per-item and end hooks of a
// run into text lines and hands each line to an output callback (the console
// controller writes them to the screen and the log file).
#pragma once

#include <functional>
#include <string>

#include "engine/BatchRunner.h"

namespace brix {

class TBatchRunnerConsole : public TBatchRunner {
 public:
  using TOutputCallback = std::function<void(const std::string&)>;

  TOutputCallback OnOutput;

  // The identifiers of the run's methods in list order, joined by ", ".
  std::string JoinMethodNames() const;

  // Public so front ends and tests can drive the report directly.
  void BatchStarted() override;
  void BatchEnded() override;
  void ItemDone(TRenInfo& item) override;

 private:
  void Emit(const std::string& line) const;

  std::string line_, newFullName_;
};

// The first line of the batch header: the program version and the current
// local date and time in the user's short date and long time format.
std::string BatchHeaderLine();

}  // namespace brix
