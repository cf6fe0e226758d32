// The tag language as the engine and the methods use it: normalise a
// pattern, check it, expand it for one item. The engine holds only this seam;
// the tag layer above it installs the parser (InstallTagLanguage in
// tags/TagParser.h) before the first run, and tests may install their own.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ItemStatus.h"

namespace brix {

class TRenInfo;

class TTagLanguage {
 public:
  virtual ~TTagLanguage() = default;
  // Tag names lower-cased; also starts a new use of the pattern (random
  // values drawn so far are forgotten).
  virtual std::string Normalize(const std::string& pattern) = 0;
  // Ok, or TagError for a pattern whose brackets do not balance.
  virtual TStatus Check(const std::string& pattern) const = 0;
  // The pattern with every tag replaced for the item at index; a tag that
  // fails sets the item's status and stays as written. Never throws.
  virtual std::string Replace(const std::string& pattern, std::int64_t index, TRenInfo& item) = 0;
  // Called at the end of every run: drops what the tags kept for it.
  virtual void RunEnded() = 0;
};

// The installed language (not owned); nullptr uninstalls it.
void SetTagLanguage(TTagLanguage* language);
// Throws Exception when none is installed.
TTagLanguage& TagLanguage();
bool HasTagLanguage();

// Shorthands for the installed language.
std::string NormalizeTags(const std::string& pattern);
TStatus CheckTags(const std::string& pattern);
std::string ReplaceTags(const std::string& pattern, std::int64_t index, TRenInfo& item);

}  // namespace brix
