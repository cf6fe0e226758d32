// The regular-expression wrapper: Perl-style expressions over UTF-8 texts
// (PCRE2 with UTF and invalid-UTF matching, so a name that is not valid UTF-8
// matches or fails to match but never errors). Positions are byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Exceptions.h"

namespace brix {

// An invalid expression. The message starts with "TRegExpr compile: "
// followed by the engine's own text.
BRIX_DECLARE_EXCEPTION(ERegexError, Exception);

inline constexpr const char* kRegexCompilePrefix = "TRegExpr compile: ";

class TRegex {
 public:
  TRegex();
  explicit TRegex(const std::string& expression, bool caseInsensitive = false);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  void SetExpression(const std::string& expression);
  const std::string& Expression() const { return expression_; }
  // The case-insensitive modifier (i).
  void SetModifierI(bool on);
  bool ModifierI() const { return modifierI_; }

  // Compiles now (otherwise the first Exec does); throws ERegexError.
  void Compile();

  // Searches the input from its start; keeps a copy of the input for ExecNext.
  // Compiles first when needed. An expression that exhausts the match limit
  // every search shares throws ERegexError with the engine's text (no prefix).
  bool Exec(const std::string& input);
  // Searches again from the end of the last match; after an empty match the
  // search starts one byte further on, so a walk always ends.
  bool ExecNext();

  // Group 0 (or the given group) of the last successful match: byte offset
  // from the start of the input and length in bytes. A group that did not
  // take part gives npos and 0.
  std::size_t MatchPos(int group = 0) const;
  std::size_t MatchLen(int group = 0) const;
  std::string Match(int group = 0) const;
  // The highest group that took part in the last match (0 when only the
  // whole expression did); -1 after a failed search.
  int SubExprMatchCount() const;

  // The template with the groups of the last match put in: "$0".."$9",
  // "${n}", "$$", "\\", "\$", and "\L" / "\U" lower- or upper-casing up to
  // "\E" or the end; an unknown or unset group gives "". Every other "$" or
  // "\" stands for itself ("\E" too when no case run is open), so a
  // replacement text never fails.
  std::string Substitute(const std::string& templ) const;
  // The input with the occurrence-th match replaced (from 1; 0 = every
  // match): with substitute, the template expanded for that match (a result
  // of exactly "$" from a template that is not "$" inserts nothing), else the
  // template as it stands. A negative or too large occurrence changes nothing.
  std::string ReplaceOccurrence(const std::string& input, const std::string& replacement, bool substitute,
                                std::int64_t occurrence);
  // The input with only the match whose 0-based number is index replaced.
  std::string ReplaceMatch(const std::string& input, const std::string& replacement, std::int64_t index,
                           bool substitute);

 private:
  struct Impl;
  std::string expression_;
  bool modifierI_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brix
