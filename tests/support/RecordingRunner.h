// A batch runner for tests that records one line per finished item: its old
// name and extension, its status number and its new full name.
#pragma once

#include <string>
#include <vector>

#include "engine/BatchRunner.h"

namespace brix::testing {

class RecordingRunner : public TBatchRunner {
 public:
  std::vector<std::string> Results;

 protected:
  void ItemDone(TRenInfo& item) override {
    Results.push_back(std::string(item.Name()) + std::string(item.Extension()) + " " +
                      std::to_string(StatusNumber(item.ErrorCode)) + " " + item.GetNewFullName());
  }
};

}  // namespace brix::testing
