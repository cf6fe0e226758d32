// The values a batch run publishes; see PublishedRun.h.
#include "items/PublishedRun.h"

namespace brix {

TPublishedRun& PublishedRun() {
  static TPublishedRun run;
  return run;
}

void ResetPublishedRun() { PublishedRun() = TPublishedRun(); }

}  // namespace brix
