// The regular-expression wrapper over PCRE2 (8-bit): compiles an expression
// once per text and modifier, searches a private copy of the input and walks
// through successive matches. Invalid UTF-8 in the input never errors: with
// PCRE2_MATCH_INVALID_UTF such bytes simply match no pattern item.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "methods/Regex.h"

#include <pcre2.h>

#include <new>

namespace brix {

namespace {

std::string EngineMessage(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace

struct TRegex::Impl {
  pcre2_code* Code = nullptr;
  pcre2_match_data* MatchData = nullptr;
  // The expression and modifier the code was compiled from; a change to
  // either makes the next search compile again.
  bool Compiled = false;
  std::string Subject;
  // Result of the last search: rc of pcre2_match (> 0 on a match).
  int LastRc = PCRE2_ERROR_NOMATCH;

  ~Impl() { Release(); }

  void Release() {
    if (MatchData != nullptr) pcre2_match_data_free(MatchData);
    if (Code != nullptr) pcre2_code_free(Code);
    MatchData = nullptr;
    Code = nullptr;
    Compiled = false;
    LastRc = PCRE2_ERROR_NOMATCH;
  }

  const PCRE2_SIZE* Ovector() const { return pcre2_get_ovector_pointer(MatchData); }

  // Searches the subject from the byte offset; keeps the result for MatchPos.
  bool Search(std::size_t offset) {
    if (offset > Subject.size()) {
      LastRc = PCRE2_ERROR_NOMATCH;
      return false;
    }
    int rc = pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(Subject.data()), Subject.size(), offset, 0,
                         MatchData, nullptr);
    if (rc > 0) {
      LastRc = rc;
      return true;
    }
    LastRc = PCRE2_ERROR_NOMATCH;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    // Only resource limits remain (match or depth limit on a pathological
    // expression): an error, not a silent "no match".
    throw ERegexError(EngineMessage(rc));
  }
};

TRegex::TRegex() : impl_(std::make_unique<Impl>()) {}

TRegex::TRegex(const std::string& expression, bool caseInsensitive)
    : expression_(expression), modifierI_(caseInsensitive), impl_(std::make_unique<Impl>()) {}

TRegex::~TRegex() = default;

void TRegex::SetExpression(const std::string& expression) {
  if (expression == expression_) return;
  expression_ = expression;
  impl_->Release();
}

void TRegex::SetModifierI(bool on) {
  if (on == modifierI_) return;
  modifierI_ = on;
  impl_->Release();
}

void TRegex::Compile() {
  if (impl_->Compiled) return;
  impl_->Release();
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (modifierI_) options |= PCRE2_CASELESS;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression_.data()), expression_.size(),
                                   options, &errorCode, &errorOffset, nullptr);
  if (code == nullptr) throw ERegexError(kRegexCompilePrefix + EngineMessage(errorCode));
  pcre2_match_data* matchData = pcre2_match_data_create_from_pattern(code, nullptr);
  if (matchData == nullptr) {
    pcre2_code_free(code);
    throw std::bad_alloc();
  }
  impl_->Code = code;
  impl_->MatchData = matchData;
  impl_->Compiled = true;
}

bool TRegex::Exec(const std::string& input) {
  Compile();
  impl_->Subject.assign(input);
  return impl_->Search(0);
}

bool TRegex::ExecNext() {
  if (!impl_->Compiled || impl_->LastRc <= 0) return false;
  const PCRE2_SIZE* ov = impl_->Ovector();
  std::size_t next = ov[1];
  // After an empty match move one byte on; the engine itself skips to the
  // next character when that byte is inside a UTF-8 sequence.
  if (ov[0] == ov[1]) ++next;
  return impl_->Search(next);
}

std::size_t TRegex::MatchPos(int group) const {
  if (!impl_->Compiled || impl_->LastRc <= 0 || group < 0 || group >= impl_->LastRc) return std::string::npos;
  const PCRE2_SIZE* ov = impl_->Ovector();
  PCRE2_SIZE start = ov[2 * group];
  if (start == PCRE2_UNSET) return std::string::npos;
  return start;
}

std::size_t TRegex::MatchLen(int group) const {
  if (MatchPos(group) == std::string::npos) return 0;
  const PCRE2_SIZE* ov = impl_->Ovector();
  PCRE2_SIZE start = ov[2 * group], end = ov[2 * group + 1];
  // \K can in principle leave the start after the end: report an empty match.
  return end > start ? end - start : 0;
}

std::string TRegex::Match(int group) const {
  std::size_t pos = MatchPos(group);
  if (pos == std::string::npos) return std::string();
  return impl_->Subject.substr(pos, MatchLen(group));
}

int TRegex::SubExprMatchCount() const {
  if (!impl_->Compiled || impl_->LastRc <= 0) return -1;
  return impl_->LastRc - 1;
}

}  // namespace brix
