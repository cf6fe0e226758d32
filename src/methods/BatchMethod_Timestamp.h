// The timestamp method: leaves names alone and computes new created, accessed
// and modified dates for the items, from their own dates, the media date, a
// fixed date, steps from the current date, the batch start, a metadata field,
// or a date written in the item's name or its folder's name and read through
// a small date pattern ("<Year>-<Month>-<Day>"). Later methods' date tags see
// the new dates; the runner writes them after the item's file operation.
#pragma once

#include <cstdint>
#include <string>

#include "common/DateTime.h"
#include "methods/BatchMethod.h"

namespace brix {

enum class TTimestampTarget : std::uint8_t { Created = 0, Accessed = 1, Modified = 2 };
// A set of targets: bit n for the target of value n.
using TTimestampTargets = std::uint8_t;
inline constexpr TTimestampTargets TargetBit(TTimestampTarget target) {
  return static_cast<TTimestampTargets>(1U << static_cast<unsigned>(target));
}

// Where the new value of each selected date comes from.
enum class TTimestampChange : std::uint8_t {
  Created = 0,  // the item's dates as read from disk
  Accessed = 1,
  Modified = 2,
  Image = 3,            // the media date, when the item has one
  Absolute = 4,         // one date from the six numbers
  Relative = 5,         // the date moved by the six numbers
  FileNamePattern = 6,  // read from the item's old name by the pattern
  DirNamePattern = 7,   // read from its folder's name by the pattern
  Now = 8,              // the start of the batch
  Metadata = 9,         // a metadata value read as a date text
};

// A date pattern made a regular expression: the tags Year, Month, Day, Hour,
// Min and Sec become capture groups (the last occurrence of a tag counts);
// every other tag becomes its bare name, literal text, and what the pattern
// holds besides matches itself (letters case-blind). Groups are numbered from
// 0 here; -1 means the pattern lacks that tag. A tag nested in another
// ("<<name>>") stays a tag, expanded per item.
struct TDatePattern {
  std::string Expression;
  std::int32_t GroupCount = 0;
  std::int32_t YearGroup = -1, MonthGroup = -1, DayGroup = -1;
  std::int32_t HourGroup = -1, MinGroup = -1, SecGroup = -1;
};

class TBatchMethodTimestamp : public TBatchMethod {
 public:
  static constexpr const char* kDefaultPattern = "<Year>-<Month>-<Day>";

  TTimestampTargets Targets = 0;
  TTimestampChange Change = TTimestampChange::Absolute;
  // Absolute: the date's fields; relative: the amounts to add.
  std::int32_t Day = 0, Month = 0, Year = 0, Hour = 0, Minute = 0, Second = 0;
  std::string Pattern = kDefaultPattern;  // empty: the default
  std::string MetadataField;              // kept by the JSON form only

  std::string GetDisplayName() const override { return "Timestamp"; }
  // Tests no condition. Gives 114 to every item at 100 when the absolute
  // date is invalid (or a number lies outside 0 to 65535), 116 when the
  // pattern's brackets do not balance; per item 114 when a step or a read
  // date is invalid, 117 when the expanded pattern is no valid expression,
  // 118 when the name does not hold the pattern.
  void Apply(TRunContext& run, TRenInfoList& items) override;
  std::string GetMethodName() const override { return "timestamp"; }
  std::string GetSummary() const override { return ""; }

  // Its settings do not fit the shared table (a set of targets and a choice
  // in texts, numbers kept only where they count, a JSON-only key), so the
  // method reads and writes both forms itself.
  void LoadFromStrings(const TKeyValueList& list) override;
  void SaveToStrings(TKeyValueList& list) const override;
  void LoadFromJSON(const nlohmann::json& object) override;
  nlohmann::json SaveToJSON() const override;

  // "created", "accessed", "modified"; another value throws
  // "Unknown TimestanmpApplyTo (%d)".
  static std::string TargetToStr(int value);
  // Lower-cased first; another text throws
  // "TimestanmpApplyTo not recognized (%s)".
  static TTimestampTarget StrToTarget(const std::string& text);
  // A comma list (commas and blanks separate, double quotes group); the
  // empty text is the empty set, an empty element throws as StrToTarget.
  static TTimestampTargets StrToTargets(const std::string& text);
  // The members' names joined by "," in the order created, accessed, modified.
  static std::string TargetsToStr(TTimestampTargets targets);
  // The texts of TTimestampChange in lower case; another value throws
  // "Unknown TimestanmpChange (%d)".
  static std::string ChangeToStr(int value);
  // Lower-cased first; "" is absolute; another text throws
  // "TimestanmpChnage not recognized (%s)".
  static TTimestampChange StrToChange(const std::string& text);

  static TDatePattern CompileDatePattern(TRunContext& run, const std::string& pattern);
  // A metadata value read as a date text ("yyyy-mm-dd hh:nn:ss", any
  // separators, an optional "utc" prefix converted to local time with the
  // offset in force at that date); d when it gives no date.
  static TDateTime MetadataDate(const std::string& text, TDateTime d);
};

}  // namespace brix
