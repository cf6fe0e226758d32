// The timestamp method; see BatchMethod_Timestamp.h. One Apply prepares its
// source once (the absolute date, or the compiled date pattern with a cache
// of the expressions it expands to) and then asks it for each selected date
// of each item.
#include "methods/BatchMethod_Timestamp.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/Conversions.h"
#include "common/Exceptions.h"
#include "common/IntegerText.h"
#include "common/JsonValues.h"
#include "common/Regex.h"
#include "common/StrUtils.h"
#include "items/ItemStatus.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod_Replace.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {

namespace {

using json = nlohmann::json;

// Indexed by the value of TTimestampTarget, so the order must follow the enum. The same texts go
// into the stored forms, and changing one makes older settings unreadable.
constexpr std::array<std::string_view, 3> kTargetNames = {"created", "accessed", "modified"};
// Indexed by the value of TTimestampChange; a new member needs its text at the same position.
constexpr std::array<std::string_view, 10> kChangeNames = {
    "created",  "accessed",        "modified",       "image", "absolute",
    "relative", "filenamepattern", "dirnamepattern", "now",   "metadata"};

// The six numbers, in the order both stored forms keep them.
struct TNumberKey {
  const char* Key;
  // A pointer to member lets the range check, both loads and both saves walk one table instead of
  // naming the six fields each time.
  std::int32_t TBatchMethodTimestamp::*Member;
};
constexpr TNumberKey kNumberKeys[] = {
    {"year", &TBatchMethodTimestamp::Year},     {"month", &TBatchMethodTimestamp::Month},
    {"day", &TBatchMethodTimestamp::Day},       {"hour", &TBatchMethodTimestamp::Hour},
    {"minute", &TBatchMethodTimestamp::Minute}, {"second", &TBatchMethodTimestamp::Second},
};

bool KeepsNumbers(TTimestampChange change) {
  return change == TTimestampChange::Absolute || change == TTimestampChange::Relative;
}

bool ReadsPattern(TTimestampChange change) {
  return change == TTimestampChange::FileNamePattern || change == TTimestampChange::DirNamePattern;
}

// A failure found for one item replaces whatever status the item had, with
// its own message or none.
void Fail(TRenInfo& item, TStatus code, std::string message = {}) {
  item.SetErrorCode(code);
  item.ErrorMessage = std::move(message);
}

// The decimal value of a captured field; false when it holds anything but
// digits (possible only when a name inserted through a nested tag brought
// groups of its own). Long runs stop growing: they are no date anyway.
bool ReadField(const std::string& text, int& value) {
  if (text.empty()) return false;
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // At most nine digits are taken in, so the value stays at or below 999999999 and fits an int.
    // The loop still runs to the end, because a later character that is no digit must make the
    // field fail.
    if (number < 100000000) number = number * 10 + (c - '0');
  }
  value = static_cast<int>(number);
  return true;
}

// Where the new dates of one Apply come from.
class TDateSource {
 public:
  TDateSource(TRunContext& run, const TBatchMethodTimestamp& method, TDateTime absolute,
              const TDatePattern* pattern)
      : run_(run), method_(method), absolute_(absolute), pattern_(pattern) {}

  // The new value of a date whose current new value is d.
  TDateTime NewDate(TRenInfo& item, std::int64_t index, TDateTime d) {
    // The first three cases read the item's own dates and not the new ones, so their result does
    // not depend on the order in which Apply sets the targets.
    switch (method_.Change) {
      case TTimestampChange::Created: return item.CreatedDate();
      case TTimestampChange::Accessed: return item.AccessedDate();
      case TTimestampChange::Modified: return item.ModifiedDate();
      case TTimestampChange::Image: {
        const TDateTime media = item.Meta(run_).Media().MediaDate;
        // A media date of 0 or less counts as none, and the date keeps its current new value.
        return media > 0 ? media : d;
      }
      case TTimestampChange::Absolute: return absolute_;
      case TTimestampChange::Relative: return Moved(item, d);
      case TTimestampChange::FileNamePattern: return ReadFromText(std::string(item.Name()), item, index, d);
      case TTimestampChange::DirNamePattern: return ReadFromText(item.GetPathPart(1), item, index, d);
      case TTimestampChange::Now: return run_.StartTime;
      case TTimestampChange::Metadata:
        if (method_.MetadataField.empty()) return d;
        return TBatchMethodTimestamp::MetadataDate(item.Meta(run_).Value(method_.MetadataField), d);
    }
    return d;
  }

 private:
  // Years, then months (calendar steps), then days, hours, minutes and
  // seconds (wall-clock spans), each step checked.
  TDateTime Moved(TRenInfo& item, TDateTime d) const {
    try {
      // The order changes the result. One month and 20 days from 15 March go to 15 April and then
      // 5 May; with the days first they would go to 4 April and then 4 May.
      TDateTime date = AddYears(d, method_.Year);
      date = AddMonths(date, method_.Month);
      date = AddTime(date, method_.Day, kMsPerDay);
      date = AddTime(date, method_.Hour, kMsPerHour);
      date = AddTime(date, method_.Minute, kMsPerMinute);
      return AddTime(date, method_.Second, kMsPerSecond);
    } catch (const EDateRangeError&) {
      // The steps work on a local date, so when a later one leaves the range, the earlier ones are
      // dropped too and the caller gets d back.
      Fail(item, TStatus::InvalidDate);
      return d;
    }
  }

  // The fields the pattern finds in the text, over those of d.
  TDateTime ReadFromText(const std::string& text, TRenInfo& item, std::int64_t index, TDateTime d) {
    const TDateTimeFields f = DecodeDateTime(d);
    // Starting from the fields of d lets a pattern without some tags keep those parts. The default
    // pattern on "2021-03-04" turns 2019-07-08 10:20:30 into 2021-03-04 10:20:30.
    int fields[6] = {f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second};
    // Nested tags are expanded before compiling, so their text becomes part of the expression and
    // can differ between items. That is why a compile error is reported for the item and not for
    // the whole batch.
    const std::string expression = ReplaceTags(run_, pattern_->Expression, index, item);
    TRegex* regex = nullptr;
    try {
      regex = &expressions_.Get(0, expression, true);
    } catch (const ERegexError&) {
      Fail(item, TStatus::RegexError);
      return d;
    }
    // With any other status nothing is matched, and the unchanged fields of d are encoded below.
    // This also holds when an earlier target of the same item has just failed: the first failure
    // and its message stay.
    if (item.ErrorCode == TStatus::Ok) {
      bool found = false;
      try {
        found = regex->Exec(text);
      } catch (const ERegexError&) {
        Fail(item, TStatus::RegexError);
        return d;
      }
      // Same order as the fields array; the loop below pairs the two by position.
      const std::int32_t groups[6] = {pattern_->YearGroup, pattern_->MonthGroup, pattern_->DayGroup,
                                      pattern_->HourGroup, pattern_->MinGroup,   pattern_->SecGroup};
      // Pattern groups count from 0 but the expression's captures from 1, hence the + 1. The first
      // field that cannot be read ends the loop and counts as no match. A pattern without date
      // tags only has to match, and then changes no field.
      for (int k = 0; found && k < 6; ++k)
        if (groups[k] >= 0) found = ReadField(regex->Match(groups[k] + 1), fields[k]);
      if (!found) {
        Fail(item, TStatus::DatePatternMissing);
        return d;
      }
    }
    TDateTime result = 0;
    // The pattern has no tag for milliseconds, so those of d are carried over.
    if (!TryEncodeDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], f.Millisecond,
                           result)) {
      // A field that was read has at most nine digits, so the text needs no more than 14 + 6 * 9 +
      // 5 = 73 characters and the end mark.
      char message[96];
      std::snprintf(message, sizeof message, "Invalid date: %04d-%02d-%02d %02d:%02d:%02d", fields[0],
                    fields[1], fields[2], fields[3], fields[4], fields[5]);
      Fail(item, TStatus::InvalidDate, message);
      return d;
    }
    return result;
  }

  TRunContext& run_;
  const TBatchMethodTimestamp& method_;
  TDateTime absolute_;
  // Not owned. It points to a local of Apply that is declared before the source and so outlives
  // it.
  const TDatePattern* pattern_;
  // Most patterns expand to the same expression for every item.
  TTermRegexCache expressions_{1};
};

// One regular-expression group for a date tag, or the tag's bare name.
std::string TagToRegexGroup(const std::string& name, TDatePattern& pattern) {
  // Points to the field that receives the group's number. A repeated tag still writes and counts
  // its own group, but the field is overwritten: two Day tags make groups 0 and 1, and DayGroup
  // ends as 1.
  std::int32_t* group = nullptr;
  const char* expression = "(\\d{1,2})";
  if (name == "year") {
    group = &pattern.YearGroup;
    // The year takes up to four digits and takes as many as it can. With Year, Month and Day
    // written without separators, "20240315" reads as 2024, 03, 15, but "240315" reads as 2403, 1,
    // 5.
    expression = "(\\d{1,4})";
  } else if (name == "month") {
    group = &pattern.MonthGroup;
  } else if (name == "day") {
    group = &pattern.DayGroup;
  } else if (name == "hour") {
    group = &pattern.HourGroup;
  } else if (name == "min") {
    group = &pattern.MinGroup;
  } else if (name == "sec") {
    group = &pattern.SecGroup;
  } else {
    // Returns before the counter moves: GroupCount must equal the number of groups written so far,
    // and a bare name writes none.
    return name;
  }
  *group = pattern.GroupCount++;
  return expression;
}

}  // namespace

// ---------------------------------------------------------------------------
// Applying

TDatePattern TBatchMethodTimestamp::CompileDatePattern(TRunContext& run, const std::string& pattern) {
  // Escaping comes first, since afterwards it would also escape the parentheses and backslashes of
  // the inserted groups. The default pattern becomes "(\d{1,4})-(\d{1,2})-(\d{1,2})" with the year
  // in group 0, the month in 1 and the day in 2.
  TDatePattern result;
  std::string escaped;
  escaped.reserve(pattern.size() * 2);
  for (const char c : pattern) {
    // The null character is tested apart because strchr also finds the end mark of its list and
    // would have it escaped. The angle brackets are not in the list, so the tags survive for the
    // loop below.
    if (c != '\0' && std::strchr("$()*+.?[\\]^{|}", c) != nullptr) escaped += '\\';
    // Lower case makes the tag names match TagToRegexGroup however they were typed. Only ASCII
    // letters change; the bytes of multi-byte characters pass through.
    escaped += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // Each "<" up to the next ">" is one tag.
  std::string expression;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = escaped.find('<', pos);
    if (open == std::string::npos) break;
    // The first closing bracket ends the tag, which is how a nested one survives: from "<<name>>"
    // the piece "<name" is returned as it is, and the second ">" follows with the text after it,
    // leaving "<name>".
    const std::size_t close = escaped.find('>', open + 1);
    // An opening bracket without its partner stays in the expression as text, where the tag check
    // in Apply can find it.
    if (close == std::string::npos) break;
    expression.append(escaped, pos, open - pos);
    expression += TagToRegexGroup(escaped.substr(open + 1, close - open - 1), result);
    pos = close + 1;
  }
  expression.append(escaped, pos, std::string::npos);
  // By now the date tags are groups, so only tags that were nested are left to normalize.
  result.Expression = NormalizeTags(run, expression);
  return result;
}

TDateTime TBatchMethodTimestamp::MetadataDate(const std::string& text, TDateTime d) {
  const TDateTime date = ParseDateTimeText(text);
  // A parse result of 0 stands for no date, so the caller's date is kept.
  return date == 0 ? d : date;
}

void TBatchMethodTimestamp::Apply(TRunContext& run, TRenInfoList& items) {
  // Holds a failure that concerns the whole batch. While it is not Ok no date is computed, and the
  // loop only hands out the status.
  TStatus check = TStatus::Ok;
  TDateTime absolute = 0;
  if (Change == TTimestampChange::Absolute) {
    // Each number is a 16-bit field of the date; one that does not fit is
    // no date rather than another date.
    bool fits = true;
    for (const TNumberKey& number : kNumberKeys) {
      // Cut to 16 bits, a year of 67560 would read as 2024, so the range is tested on the full
      // number before encoding.
      const std::int32_t value = this->*number.Member;
      if (value < 0 || value > 65535) fits = false;
    }
    if (!fits || !TryEncodeDateTime(Year, Month, Day, Hour, Minute, Second, 0, absolute))
      check = TStatus::InvalidDate;
  }
  TDatePattern pattern;
  if (ReadsPattern(Change)) {
    // Loading replaces an empty pattern, but the member can also be set directly, so the default
    // is applied here again.
    pattern = CompileDatePattern(run, Pattern.empty() ? std::string(kDefaultPattern) : Pattern);
    check = CheckTags(pattern.Expression);
  }

  // The source keeps references to the run and this method and a pointer to the pattern. The
  // pattern is passed even when it was not compiled, as only the two pattern changes read it.
  TDateSource source(run, *this, absolute, &pattern);
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    // Counts the unchecked items too, so the index given to the tags is the position in the whole
    // list.
    const auto index = static_cast<std::int64_t>(i);
    // The status is not tested, so an item with an earlier error can still get new dates; only the
    // pattern changes hold back for it.
    if (check == TStatus::Ok && item.Checked) {
      // Each target starts from its own current new date, so a relative change moves the three
      // separately. A target that fails gets its own value back, and the next one is still tried.
      if ((Targets & TargetBit(TTimestampTarget::Created)) != 0)
        item.SetNewCreatedDate(source.NewDate(item, index, item.NewCreatedDate()));
      if ((Targets & TargetBit(TTimestampTarget::Accessed)) != 0)
        item.SetNewAccessedDate(source.NewDate(item, index, item.NewAccessedDate()));
      if ((Targets & TargetBit(TTimestampTarget::Modified)) != 0)
        item.SetNewModifiedDate(source.NewDate(item, index, item.NewModifiedDate()));
    }
    // Outside the Checked test on purpose of the batch status: unchecked items receive it as well,
    // while an earlier error is kept.
    if (check != TStatus::Ok && item.ErrorCode == TStatus::Ok) item.SetErrorCode(check);
  }
}

// ---------------------------------------------------------------------------
// Stored forms

void TBatchMethodTimestamp::LoadFromStrings(const TKeyValueList& list) {
  Targets = StrToTargets(list.Value("applyto"));
  Change = StrToChange(list.Value("change"));
  // A missing number becomes 0, so nothing from before the load remains.
  for (const TNumberKey& number : kNumberKeys) this->*number.Member = StrToIntDef(list.Value(number.Key), 0);
  Pattern = list.Value("pattern");
  if (Pattern.empty()) Pattern = kDefaultPattern;
}

void TBatchMethodTimestamp::SaveToStrings(TKeyValueList& list) const {
  list.Set("applyto", TargetsToStr(Targets));
  list.Set("change", ChangeToStr(static_cast<int>(Change)));
  // For the other changes the numbers are left out, and they come back as 0 after a save and a
  // load.
  if (KeepsNumbers(Change))
    for (const TNumberKey& number : kNumberKeys) list.Set(number.Key, std::to_string(this->*number.Member));
  list.Set("pattern", Pattern);
}

void TBatchMethodTimestamp::LoadFromJSON(const json& object) {
  TBatchMethod::LoadFromJSON(object);
  Targets = StrToTargets(JSONText(object, "applyto"));
  Change = StrToChange(JSONText(object, "change"));
  for (const TNumberKey& number : kNumberKeys) this->*number.Member = JSONInt(object, number.Key, 0);
  Pattern = JSONText(object, "pattern");
  if (Pattern.empty()) Pattern = kDefaultPattern;
  MetadataField = JSONText(object, "metadatafield");
}

json TBatchMethodTimestamp::SaveToJSON() const {
  json object = TBatchMethod::SaveToJSON();
  object["applyto"] = TargetsToStr(Targets);
  object["change"] = ChangeToStr(static_cast<int>(Change));
  if (KeepsNumbers(Change))
    for (const TNumberKey& number : kNumberKeys) object[number.Key] = this->*number.Member;
  object["pattern"] = Pattern;
  object["metadatafield"] = MetadataField;
  return object;
}

std::string TBatchMethodTimestamp::TargetToStr(int value) {
  // The sign is tested before the cast, which would turn a negative value into a huge index.
  if (value >= 0 && static_cast<std::size_t>(value) < kTargetNames.size())
    return std::string(kTargetNames[static_cast<std::size_t>(value)]);
  throw Exception("Unknown TimestanmpApplyTo (" + std::to_string(value) + ")");
}

TTimestampTarget TBatchMethodTimestamp::StrToTarget(const std::string& text) {
  const std::string lower = LowerCaseASCII(text);
  for (std::size_t i = 0; i < kTargetNames.size(); ++i)
    if (lower == kTargetNames[i]) return static_cast<TTimestampTarget>(i);
  throw Exception("TimestanmpApplyTo not recognized (" + lower + ")");
}

TTimestampTargets TBatchMethodTimestamp::StrToTargets(const std::string& text) {
  TTimestampTargets targets = 0;
  // "created,modified" gives 1 | 4 = 5. A name given twice sets the same bit again and does no
  // harm.
  for (const std::string& element : SplitDelimitedText(text, ',')) targets |= TargetBit(StrToTarget(element));
  return targets;
}

std::string TBatchMethodTimestamp::TargetsToStr(TTimestampTargets targets) {
  std::string text;
  for (std::size_t i = 0; i < kTargetNames.size(); ++i) {
    // The set 5 gives "created,modified". Bits above the third belong to no name and are not
    // written.
    if ((targets & (1U << i)) == 0) continue;
    if (!text.empty()) text += ',';
    text += kTargetNames[i];
  }
  return text;
}

std::string TBatchMethodTimestamp::ChangeToStr(int value) {
  if (value >= 0 && static_cast<std::size_t>(value) < kChangeNames.size())
    return std::string(kChangeNames[static_cast<std::size_t>(value)]);
  throw Exception("Unknown TimestanmpChange (" + std::to_string(value) + ")");
}

TTimestampChange TBatchMethodTimestamp::StrToChange(const std::string& text) {
  const std::string lower = LowerCaseASCII(text);
  if (lower.empty()) return TTimestampChange::Absolute;
  for (std::size_t i = 0; i < kChangeNames.size(); ++i)
    if (lower == kChangeNames[i]) return static_cast<TTimestampChange>(i);
  throw Exception("TimestanmpChnage not recognized (" + lower + ")");
}

}  // namespace brix
