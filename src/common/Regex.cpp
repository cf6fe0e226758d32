// The regular-expression wrapper over PCRE2 (8-bit): compiles an expression
// once per text and modifier, searches a private copy of the input and walks
// through successive matches, expanding replacement templates and replacing
// one or every match. Invalid UTF-8 in the input never errors: with
// PCRE2_MATCH_INVALID_UTF such bytes simply match no pattern item.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "common/Regex.h"

#include <pcre2.h>

#include <algorithm>
#include <new>

#include "common/Unicode.h"

namespace brix {

namespace {

std::string EngineMessage(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// One budget for every search of the program: a pathological expression
// (nested quantifiers on a long name) ends with "match limit exceeded" after
// a fraction of a second instead of stalling the whole batch. Names are
// short, so ordinary expressions stay far below it.
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kDepthLimit = 100000;
// Expressions are compiled to machine code where the system allows it (a
// search of a long text is then linear in practice); the compiled code
// runs on one stack of bounded size, shared by every search.
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 1024 * 1024;

pcre2_match_context* SharedMatchContext() {
  static pcre2_match_context* const context = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    if (c == nullptr) throw std::bad_alloc();
    pcre2_set_match_limit(c, kMatchLimit);
    pcre2_set_depth_limit(c, kDepthLimit);
    // Without a stack of its own the compiled code would use a small one on
    // the machine stack; a failure to make one leaves that default.
    if (pcre2_jit_stack* stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr))
      pcre2_jit_stack_assign(c, nullptr, stack);
    return c;
  }();
  return context;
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
    // The subject's UTF-8 was looked at by the first search; the next ones
    // from later offsets need not look again.
    const uint32_t options = offset > 0 ? PCRE2_NO_UTF_CHECK : 0;
    int rc = pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(Subject.data()), Subject.size(), offset, options,
                         MatchData, SharedMatchContext());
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
  // Where machine code cannot be made (memory that may not be executed),
  // the interpreter gives the same results.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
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
  // After an empty match move one character on (an invalid byte counts as
  // one), so a search never starts inside a character.
  if (ov[0] == ov[1]) {
    if (next >= impl_->Subject.size()) {
      impl_->LastRc = PCRE2_ERROR_NOMATCH;
      return false;
    }
    UTF8NextChar(impl_->Subject, next);
  }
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

namespace {

// Reads a group reference after a "$" at pos: "0".."9" or "{digits}".
// Returns false (pos unchanged) when none stands there.
bool ReadGroupReference(const std::string& templ, std::size_t& pos, int& group) {
  if (pos >= templ.size()) return false;
  const char c = templ[pos];
  if (c >= '0' && c <= '9') {
    group = c - '0';
    ++pos;
    return true;
  }
  if (c != '{') return false;
  std::size_t end = pos + 1;
  long long value = 0;
  while (end < templ.size() && templ[end] >= '0' && templ[end] <= '9') {
    // Any group number this large is unknown anyway; cap it so it cannot overflow.
    if (value < 1000000) value = value * 10 + (templ[end] - '0');
    ++end;
  }
  if (end == pos + 1 || end >= templ.size() || templ[end] != '}') return false;
  group = static_cast<int>(value);
  pos = end + 1;
  return true;
}

}  // namespace

std::string TRegex::Substitute(const std::string& templ) const {
  enum class TCase { None, Lower, Upper };
  std::string result;
  std::string segment;  // text gathered since the last case switch
  TCase mode = TCase::None;
  // The case mapping works on whole segments so that multi-byte characters
  // are mapped as characters.
  auto flush = [&] {
    if (mode == TCase::Lower)
      result += UTF8LowerCase(segment);
    else if (mode == TCase::Upper)
      result += UTF8UpperCase(segment);
    else
      result += segment;
    segment.clear();
  };
  std::size_t pos = 0;
  while (pos < templ.size()) {
    const char c = templ[pos];
    const char next = pos + 1 < templ.size() ? templ[pos + 1] : '\0';
    if (c == '$') {
      std::size_t after = pos + 1;
      int group = 0;
      if (next == '$') {
        segment += '$';
        pos += 2;
      } else if (ReadGroupReference(templ, after, group)) {
        segment += Match(group);  // "" for an unknown or unset group
        pos = after;
      } else {
        segment += '$';
        ++pos;
      }
    } else if (c == '\\' && (next == '\\' || next == '$')) {
      segment += next;
      pos += 2;
    } else if (c == '\\' && (next == 'L' || next == 'U')) {
      flush();
      mode = next == 'L' ? TCase::Lower : TCase::Upper;
      pos += 2;
    } else if (c == '\\' && next == 'E' && mode != TCase::None) {
      flush();
      mode = TCase::None;
      pos += 2;
    } else {
      segment += c;
      ++pos;
    }
  }
  flush();
  return result;
}

std::string TRegex::ReplaceOccurrence(const std::string& input, const std::string& replacement,
                                      bool substitute, std::int64_t occurrence) {
  if (occurrence < 0) {
    Compile();  // an invalid expression is still reported
    return input;
  }
  std::string result;
  std::size_t copied = 0;
  std::int64_t n = 1;
  for (bool found = Exec(input); found; found = ExecNext()) {
    if (occurrence == 0 || occurrence == n) {
      const std::size_t pos = std::max(MatchPos(), copied);
      result.append(input, copied, pos - copied);
      if (substitute) {
        std::string text = Substitute(replacement);
        // A template that comes out as a lone "$" inserts nothing, unless
        // the template itself was that "$".
        if (!(text == "$" && replacement != "$")) result += text;
      } else {
        result += replacement;
      }
      copied = pos + MatchLen();
      if (occurrence != 0) break;
    }
    ++n;
  }
  result.append(input, copied, std::string::npos);
  return result;
}

std::string TRegex::ReplaceMatch(const std::string& input, const std::string& replacement, std::int64_t index,
                                 bool substitute) {
  if (index < 0) {
    Compile();
    return input;
  }
  std::string result;
  std::size_t copied = 0;
  std::int64_t n = 0;
  for (bool found = Exec(input); found; found = ExecNext(), ++n) {
    if (n != index) continue;
    const std::size_t pos = std::max(MatchPos(), copied);
    result.append(input, copied, pos - copied);
    result += substitute ? Substitute(replacement) : replacement;
    copied = pos + MatchLen();
    break;
  }
  result.append(input, copied, std::string::npos);
  return result;
}

}  // namespace brix
