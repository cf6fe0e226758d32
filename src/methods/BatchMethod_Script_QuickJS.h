// One run of the script method on the QuickJS engine: the JavaScript sources
// built around the user's script (a prelude that models the items, the
// prescript, the item function, the loop over the items), a fresh runtime and
// context, the six native functions through which scripts read items, expand
// tags and set new names and folders, and the time and memory limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "methods/BatchMethod.h"

struct JSContext;

namespace brix {

class TRenInfo;
class TRunContext;
struct TScriptEngine;

// What one run may use: a time of TimeBaseMs + TimePerItemMs per item, and
// engine memory of MemoryBaseBytes + MemoryPerItemBytes per item.
struct TScriptLimits {
  std::int64_t TimeBaseMs = 3000;
  std::int64_t TimePerItemMs = 10;
  std::size_t MemoryBaseBytes = std::size_t{256} << 20;
  std::size_t MemoryPerItemBytes = std::size_t{2} << 10;
};
// Tests: the limits of the runs that follow; nullptr puts the defaults back.
void SetScriptLimitsForTesting(const TScriptLimits* limits);

class TBatchMethod_Script_QuickJS {
 public:
  explicit TBatchMethod_Script_QuickJS(TRunContext& run) : run_(run) {}

  // The items of the run (not owned); a script's item index is a position
  // in this list.
  TRenInfoList* Items = nullptr;
  std::string Prescript;
  std::string Script;
  TApplyTo ApplyTo = kApplyToName;

  // Evaluates the prelude, the prescript, the item function and the loop,
  // each while no error is set. Afterwards ErrorText holds the error ("" for
  // none): the engine's text of what was thrown, the time-out, "Script
  // error" for a thrown value without a text, or "Script engine could not be
  // started". An exception of the program's own code inside a native
  // function ends the script and leaves Run once the engine is freed.
  void Run();
  const std::string& ErrorText() const { return errorText_; }

  // The sources, each line followed by CR LF (the item function is one
  // text without a line end).
  static std::string PreludeText(std::size_t itemCount);
  static std::string ItemFunctionText(const std::string& script);
  static std::string LoopText(TApplyTo applyTo);

  // The item at a position of Items; nullptr outside the list.
  TRenInfo* GetScriptItem(std::int64_t index) const;

 private:
  // The engine's interrupt handler and the native functions.
  friend struct TScriptCallbacks;

  void Evaluate(JSContext* ctx, const std::string& source);
  // Asked by the interrupt handler: true stops the script (the time limit
  // has passed, or a native function failed).
  bool ShouldStop();
  // The script is being stopped: a native function whose conversion failed
  // then lets the engine's pending interruption go on.
  bool Stopping() const { return timedOut_ || failure_ != nullptr; }

  TRunContext& Context() { return run_; }

  TRunContext& run_;
  std::string errorText_;
  // The engine of the run in progress (null outside Run).
  TScriptEngine* engine_ = nullptr;
  std::int64_t startMs_ = 0;
  std::int64_t limitMs_ = 0;
  bool timedOut_ = false;
  std::exception_ptr failure_;
};

}  // namespace brix
