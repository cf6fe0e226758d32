// Name-collision rules: what happens to an item whose new full path is taken,
// on disk or by another item of the batch. Six rules (fail, ignore, append
// number, append image sub-second, append pattern, new name) and the table
// that turns the key stored in a method-list file into a rule object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/TargetIndex.h"

namespace brix {

class TRenInfo;
class TRunContext;

class TNameCollisionRule {
 public:
  TNameCollisionRule() = default;
  virtual ~TNameCollisionRule() = default;
  TNameCollisionRule(const TNameCollisionRule&) = delete;
  TNameCollisionRule& operator=(const TNameCollisionRule&) = delete;

  // The run's items in batch-list order; the runner sets them at the start of
  // every run. The rule does not own them.
  void SetItems(std::vector<TRenInfo*>* items) { BatchList = items; }
  // The run's index of wanted paths, kept up to date by the rule as it
  // renames; without one (a rule used on its own) the rule files the list
  // itself on each call.
  void SetTargetIndex(TTargetIndex* index) { Targets = index; }

  std::vector<TRenInfo*>* BatchList = nullptr;
  TTargetIndex* Targets = nullptr;
  std::string Separator = "_";
  std::string Pattern;

  // Settles the collision of the item at index in the batch list by changing
  // its new name (and, for some rules, other items') and status.
  virtual void Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) = 0;
  // True for the rules that also rename later items of the batch.
  virtual bool RenamesOtherItems() const { return false; }

 protected:
  // The index to use for this call (the run's, or one filed now).
  TTargetIndex* IndexForCall();
  // Cleans the new name the rule made, as every new name is cleaned, and
  // files the item again.
  void Renamed(TRenInfo& item);

 private:
  TTargetIndex ownIndex_;
};

// Status 109.
class TNameCollisionRuleFail : public TNameCollisionRule {
 public:
  void Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) override;
};

// Later items with the same target get their old name and folder back, 127.
class TNameCollisionRuleIgnore : public TNameCollisionRule {
 public:
  void Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) override;
  bool RenamesOtherItems() const override { return true; }
};

// The item and the later items with the same target are numbered
// base + Separator + "001" + extension, 130.
class TNameCollisionRuleAppendNumber : public TNameCollisionRule {
 public:
  void Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) override;
  bool RenamesOtherItems() const override { return true; }
};

// The item and the later items with the same target each get
// base + Separator + their image sub-seconds (<img subsec>: at least two
// digits, "00" without any) + extension, 130. Items whose sub-seconds are
// equal still collide: the checks that follow fail them.
class TNameCollisionRuleAppendImgSubsec : public TNameCollisionRule {
 public:
  void Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) override;
  bool RenamesOtherItems() const override { return true; }
};

// base + Separator + the expanded Pattern + extension, 130; nothing when the
// pattern does not check.
class TNameCollisionRuleAppendPattern : public TNameCollisionRule {
 public:
  void Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) override;
};

// The expanded Pattern + extension, 130; nothing when the pattern does not
// check.
class TNameCollisionRuleNewName : public TNameCollisionRule {
 public:
  void Resolve(TRunContext& run, TRenInfo& item, std::int64_t index) override;
};

using TNameCollisionRuleClass = std::unique_ptr<TNameCollisionRule> (*)();

struct TNameCollisionRuleInfo {
  std::string Caption;
  std::string Key;
  TNameCollisionRuleClass RuleClass = nullptr;
};

class TNameCollisionRuleManager {
 public:
  TNameCollisionRuleManager();

  // Row order: fail, ignore, append_number, append_imgsubsec,
  // append_pattern, newname.
  std::array<TNameCollisionRuleInfo, 6> Rules;
  // Handed to every rule CreateRule makes.
  std::string Separator;
  std::string Pattern;

  // The row whose key equals the ASCII-lower-cased key; row 0 ("fail") when
  // none does.
  const TNameCollisionRuleInfo& SelectRule(const std::string& key) const;
  // A new rule of the row's class with the manager's Separator and Pattern.
  std::unique_ptr<TNameCollisionRule> CreateRule(const TNameCollisionRuleInfo& info) const;
};

}  // namespace brix
