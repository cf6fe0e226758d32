// The name-collision rules and their table; see NameCollisionRule.h.
#include "methods/NameCollisionRule.h"

#include "common/FileNames.h"
#include "common/StrUtils.h"
#include "items/RenInfo.h"
#include "tags/TagParser.h"

namespace brix {

namespace {

// At least three digits: "001", "999", "1000".
std::string CounterText(std::int64_t counter) {
  std::string digits = std::to_string(counter);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

// An item whose status already tells a failure keeps it: the rules must not
// turn it into a skip or a success (it would then be renamed, or counted as
// OK, although a method failed on it).
bool MayChange(const TRenInfo& other, const TRenInfo& item) {
  return &other == &item || IsOkStatus(other.ErrorCode);
}

template <class TRule>
std::unique_ptr<TNameCollisionRule> MakeRule() {
  return std::make_unique<TRule>();
}

}  // namespace

void TNameCollisionRuleFail::Resolve(TRunContext& /*run*/, TRenInfo& item, std::int64_t /*index*/) {
  item.SetErrorCode(TStatus::NameCollision);
}

TTargetIndex* TNameCollisionRule::IndexForCall() {
  if (Targets != nullptr) return Targets;
  if (BatchList == nullptr) return nullptr;
  ownIndex_.Build(*BatchList);
  return &ownIndex_;
}

void TNameCollisionRule::Renamed(TRenInfo& item) {
  // The separator, the pattern and the tag values a rule adds are cleaned
  // as every new name is: no control character, no "." at the end.
  RemoveControlCharsAndTrailingDots(item.NewName);
  if (Targets == nullptr) return;
  const std::size_t position = Targets->PositionOf(item);
  if (position != TTargetIndex::npos) Targets->Refile(position);
}

void TNameCollisionRuleIgnore::Resolve(TRunContext& /*run*/, TRenInfo& item, std::int64_t index) {
  TTargetIndex* targets = IndexForCall();
  if (targets == nullptr) return;
  for (const std::size_t position : targets->Wanting(item.GetNewFullName())) {
    if (static_cast<std::int64_t>(position) <= index) continue;
    TRenInfo& other = targets->Item(position);
    if (&other == &item || !MayChange(other, item)) continue;
    other.NewName = ExtractFileName(other.Filename());
    other.ResetNewPath();
    other.SetErrorCode(TStatus::Ignored);
    targets->Refile(position);
  }
}

void TNameCollisionRuleAppendNumber::Resolve(TRunContext& /*run*/, TRenInfo& item, std::int64_t index) {
  TTargetIndex* targets = IndexForCall();
  if (targets == nullptr) return;
  std::int64_t counter = 1;
  for (const std::size_t position : targets->Wanting(item.GetNewFullName())) {
    if (static_cast<std::int64_t>(position) < index) continue;
    TRenInfo& other = targets->Item(position);
    if (!MayChange(other, item)) continue;
    other.NewName = other.NewBasename() + Separator + CounterText(counter) + other.NewExt();
    RemoveControlCharsAndTrailingDots(other.NewName);
    other.SetErrorCode(TStatus::CollisionResolved);
    targets->Refile(position);
    ++counter;
  }
}

void TNameCollisionRuleAppendImgSubsec::Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) {
  // An item that has its sub-seconds already and still collides is left to
  // the checks, which fail it: appending them twice would part nothing.
  if (item.ErrorCode == TStatus::CollisionResolved) return;
  TTargetIndex* targets = IndexForCall();
  if (targets == nullptr) return;
  // Every photo of the burst gets its own sub-seconds, not only the ones
  // before the last (which would keep the bare name).
  for (const std::size_t position : targets->Wanting(item.GetNewFullName())) {
    if (static_cast<std::int64_t>(position) < index) continue;
    TRenInfo& other = targets->Item(position);
    if (!MayChange(other, item) || other.ErrorCode == TStatus::CollisionResolved) continue;
    const std::string subsec = ReplaceTags(run, "<img subsec>", static_cast<std::int64_t>(position), other);
    other.NewName = other.NewBasename() + Separator + subsec + other.NewExt();
    RemoveControlCharsAndTrailingDots(other.NewName);
    other.SetErrorCode(TStatus::CollisionResolved);
    targets->Refile(position);
  }
}

void TNameCollisionRuleAppendPattern::Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) {
  if (CheckTags(Pattern) != TStatus::Ok) return;
  std::string added = ReplaceTags(run, NormalizeTags(run, Pattern), index, item);
  item.NewName = item.NewBasename() + Separator + added + item.NewExt();
  item.SetErrorCode(TStatus::CollisionResolved);
  Renamed(item);
}

void TNameCollisionRuleNewName::Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) {
  if (CheckTags(Pattern) != TStatus::Ok) return;
  std::string name = ReplaceTags(run, NormalizeTags(run, Pattern), index, item);
  item.NewName = name + item.NewExt();
  item.SetErrorCode(TStatus::CollisionResolved);
  Renamed(item);
}

TNameCollisionRuleManager::TNameCollisionRuleManager()
    : Rules{{
          {"Fail", "fail", &MakeRule<TNameCollisionRuleFail>},
          {"Ignore", "ignore", &MakeRule<TNameCollisionRuleIgnore>},
          {"Append number", "append_number", &MakeRule<TNameCollisionRuleAppendNumber>},
          {"Append image sub second", "append_imgsubsec", &MakeRule<TNameCollisionRuleAppendImgSubsec>},
          {"Append pattern", "append_pattern", &MakeRule<TNameCollisionRuleAppendPattern>},
          {"New name", "newname", &MakeRule<TNameCollisionRuleNewName>},
      }} {}

const TNameCollisionRuleInfo& TNameCollisionRuleManager::SelectRule(const std::string& key) const {
  const std::string lower = LowerCaseASCII(key);
  for (const TNameCollisionRuleInfo& info : Rules)
    if (info.Key == lower) return info;
  return Rules[0];
}

std::unique_ptr<TNameCollisionRule> TNameCollisionRuleManager::CreateRule(
    const TNameCollisionRuleInfo& info) const {
  std::unique_ptr<TNameCollisionRule> rule =
      info.RuleClass != nullptr ? info.RuleClass() : Rules[0].RuleClass();
  rule->Separator = Separator;
  rule->Pattern = Pattern;
  return rule;
}

}  // namespace brix
