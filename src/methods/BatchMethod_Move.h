// The move method: cuts a run of characters out of the chosen part of each
// item's new name and puts it back at another position. Start, length and
// target are numbers or texts to find (with tags), counted from the start
// or, backwards, from the end; the target may count from the run's start. In
// regular-expression mode they are expressions and count bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "methods/BatchMethod.h"

namespace brix {

class TBatchMethodMove : public TBatchMethod {
 public:
  TApplyTo ApplyTo = kApplyToName;
  std::string MoveFrom = "1";   // "" loads as "1", as do the two below
  std::string MoveCount = "1";  // a length, or a text up to which the run reaches
  std::string MoveTo = "1";
  bool Relative = false;  // MoveTo counts from the run's start
  bool Backwards = false;
  bool RegularExpressions = false;

  std::string GetDisplayName() const override { return "Move"; }
  // A tag error in the settings gives every matching item 116, whatever its
  // status; an invalid expression gives its item 117 and leaves its part as
  // it was.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "move"; }
  std::string GetSummary() const override { return MoveFrom + ":" + MoveTo + ":" + MoveCount; }
  TMethodSettings Settings() const override;
  void SettingsLoaded() override;

  // The text with count units from from put at to (1-based; characters, or
  // bytes with bytes set). Backwards, from and to name the last unit of the
  // run and of its target. A from, count or to below 1 leaves the text
  // unchanged; a target at or past the end of what remains appends the run.
  static std::string MoveRun(std::string_view text, std::int64_t from, std::int64_t to, std::int64_t count,
                             bool backwards, bool bytes);
};

}  // namespace brix
