// Console report of a batch run; see BatchRunnerConsole.h.
#include "console/BatchRunnerConsole.h"

#include "common/FormatSettings.h"
#include "common/ProgramVersion.h"

namespace brix {

// Reports a batch run as text, passing each line through Emit to the OnOutput callback. The start,
// item and end hooks run the base class's hook before they write their own lines. The header takes
// its counts and method names from the lists the runner holds.
std::string BatchHeaderLine() {
  return std::string(kProgramVersionText) + " - " + DateTimeToDisplayText(Now());
}

std::string TBatchRunnerConsole::JoinMethodNames() const {
  std::string joined;
  if (Methods == nullptr) return joined;
  for (const auto& method : *Methods) {
    if (!joined.empty()) joined += ", ";
    joined += method->GetMethodName();
  }
  return joined;
}

void TBatchRunnerConsole::Emit(const std::string& line) const {
  // Calling an empty std::function would throw, so without a callback the lines are dropped.
  if (OnOutput) OnOutput(line);
}

void TBatchRunnerConsole::BatchStarted() {
  TBatchRunner::BatchStarted();
  // A missing list is reported as zero items instead of being dereferenced.
  std::size_t itemCount = BatchList != nullptr ? BatchList->Count() : 0;
  std::size_t methodCount = Methods != nullptr ? Methods->size() : 0;
  Emit(BatchHeaderLine());
  Emit(TestMode ? "Running batch in test mode" : "Running batch");
  Emit("");
  Emit("Items: " + std::to_string(itemCount) + (FilesMode ? " files" : " folders"));
  Emit("Methods: " + std::to_string(methodCount) + " - " + JoinMethodNames());
  Emit("Batch mode: " + BatchModeName(BatchMode));
  Emit("");
}

void TBatchRunnerConsole::ItemDone(TRenInfo& item) {
  TBatchRunner::ItemDone(item);
  // One line an item: its room is reused.
  line_ = "Result: ";
  // The error text is appended directly to line_, so the prefix must already be there.
  item.AppendErrorText(line_);
  line_ += ", \"";
  line_ += item.Filename();
  line_ += "\" -> \"";
  item.NewFullNameInto(newFullName_);
  line_ += newFullName_;
  line_ += '"';
  // The finished line has the form: Result: text, "old name" -> "new full name".
  Emit(line_);
}

void TBatchRunnerConsole::BatchEnded() {
  TBatchRunner::BatchEnded();
  Emit("");
  Emit(TestMode ? "Test batch ended" : "Batch ended");
  Emit("OK: " + std::to_string(OkCount));
  Emit("Failed: " + std::to_string(FailedCount));
  Emit("");
}

}  // namespace brix
