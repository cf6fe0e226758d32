// The values a batch run publishes for the layers above the items: the tag
// language, the script method and the timestamp method read the run's items,
// their count and the start time from here instead of from the runner.
#pragma once

#include <cstdint>
#include <vector>

#include "common/DateTime.h"

namespace brix {

class TRenInfo;

struct TPublishedRun {
  std::vector<TRenInfo*> BatchItems;  // every item, in batch-list order
  std::int64_t BatchItemCount = 0;    // the items that are not pair followers
  TDateTime BatchStartTime = 0;
};

// The values of the current (or last) run.
TPublishedRun& PublishedRun();
// Forgets them (tests).
void ResetPublishedRun();

}  // namespace brix
