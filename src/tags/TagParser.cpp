// The tag parser: preparing and checking patterns, splitting tag texts into
// names and parameters, looking names up in the registry (with the
// rest-after-the-first-blank and metadata fall-backs), and the numeric
// padding and sanitising that every tag value passes through.
#include "tags/TagParser.h"

#include <exception>
#include <memory>

#include "common/Conversions.h"
#include "common/Exceptions.h"
#include "common/FileNames.h"
#include "common/Process.h"
#include "common/StrUtils.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "tags/CounterTags.h"
#include "tags/DateTags.h"
#include "tags/TagCatalogue.h"

namespace brix {

namespace {

constexpr std::size_t kMaxZeroPaddingLength = 10;

std::unique_ptr<TTagParser>& ParserInstance() {
  static std::unique_ptr<TTagParser> parser;
  return parser;
}

}  // namespace

TTagParser::TTagParser() {
  tags_.reserve(160);
  RegisterTagCatalogue(*this);
}

std::string TTagParser::Prepare(TRunContext& run, const std::string& pattern) const {
  std::string result;
  result.reserve(pattern.size());
  bool inName = false;
  for (char c : pattern) {
    if (static_cast<unsigned char>(c) < 32) continue;
    if (c == '<') {
      inName = true;
    } else if (c == '>' || c == ':') {
      inName = false;
    } else if (inName) {
      c = ToLowerASCII(c);
    }
    result += c;
  }
  TCounterState& counters = run.Counters;
  if (!pattern.empty()) {
    // Seeding costs more than most expansions and a pattern may be prepared
    // for every item: the seed is taken now, the generator seeded on first
    // use. The count of patterns prepared makes two seeds of one
    // millisecond differ.
    counters.PendingSeed = {static_cast<std::uint64_t>(MonotonicMs()), ++counters.PatternsPrepared};
  }
  if (!counters.UsedRandomValues.empty()) counters.UsedRandomValues.clear();
  return result;
}

std::mt19937_64& TagRandom(TRunContext& run) {
  TCounterState& counters = run.Counters;
  if (counters.PendingSeed) {
    const std::uint64_t ms = counters.PendingSeed->first;
    std::seed_seq seed{static_cast<std::seed_seq::result_type>(ms),
                       static_cast<std::seed_seq::result_type>(ms >> 32),
                       static_cast<std::seed_seq::result_type>(counters.PendingSeed->second)};
    counters.Random.seed(seed);
    counters.PendingSeed.reset();
  }
  return counters.Random;
}

TStatus TTagParser::Validate(const std::string& pattern) const {
  std::size_t opening = 0;
  std::size_t closing = 0;
  for (char c : pattern) {
    if (c == '<') ++opening;
    if (c == '>') ++closing;
  }
  return opening == closing ? TStatus::Ok : TStatus::TagError;
}

const TTagParser::TCompiledPattern& TTagParser::Compile(const std::string& pattern) {
  if (const auto it = compiled_.find(pattern); it != compiled_.end()) return it->second;
  // Patterns made per item (by a script, say) must not grow the cache without
  // bound: past a limit it starts again.
  constexpr std::size_t kMaxCompiledPatterns = 1024;
  if (compiled_.size() >= kMaxCompiledPatterns) compiled_.clear();
  TCompiledPattern compiled;
  // Tags never see the values of the tags before them: a value is not read
  // again, so the pattern's own text decides where every tag stands.
  std::size_t copied = 0;
  std::size_t start = pattern.find('<');
  while (start != std::string::npos) {
    const std::size_t end = pattern.find('>', start + 1);
    if (end == std::string::npos) break;
    compiled.Literals.push_back(pattern.substr(copied, start - copied));
    TCompiledTag tag;
    tag.Text = pattern.substr(start, end - start + 1);
    const std::string tagText = pattern.substr(start + 1, end - start - 1);
    const std::size_t colon = tagText.find(':');
    tag.Name = tagText.substr(0, colon);
    if (colon != std::string::npos) tag.Params = SplitTagParameters(tagText.substr(colon + 1));
    tag.Method = Find(tag.Name);
    if (const std::size_t blank = tag.Name.find(' '); blank != std::string::npos) {
      tag.HasBlank = true;
      tag.Rest = tag.Name.substr(blank + 1);
      tag.RestMethod = Find(tag.Rest);
    }
    compiled.Tags.push_back(std::move(tag));
    copied = end + 1;
    start = pattern.find('<', copied);
  }
  compiled.Literals.push_back(pattern.substr(copied));
  return compiled_.emplace(pattern, std::move(compiled)).first->second;
}

std::string TTagParser::ReplaceTags(TRunContext& run, const std::string& pattern, std::int64_t index,
                                    TRenInfo& item) {
  if (pattern.find('<') == std::string::npos) return pattern;
  const TCompiledPattern& compiled = Compile(pattern);
  std::string result = compiled.Literals[0];
  for (std::size_t i = 0; i < compiled.Tags.size(); ++i) {
    const TCompiledTag& tag = compiled.Tags[i];
    try {
      result += Evaluate(run, tag, index, item);
    } catch (const EInterrupted&) {
      throw;  // a signal ends the run, not the tag
    } catch (...) {
      // Whatever else a tag raises (a bad parameter, a file error, even
      // memory exhaustion) is the item's tag error; the tag text stays as
      // written.
      item.SetErrorCode(TStatus::TagError);
      result += tag.Text;
    }
    result += compiled.Literals[i + 1];
  }
  return result;
}

void TTagParser::AddTag(const std::string& name, TTagHandler handler, bool alsoWithoutBlanks,
                        bool isNumeric) {
  const TTagMethod method{handler, isNumeric};
  compiled_.clear();  // compiled patterns point into the registry
  if (!tags_.emplace(name, method).second) throw Exception("Duplicate tag name: " + name);
  if (alsoWithoutBlanks && name.find(' ') != std::string::npos) {
    std::string joined;
    for (char c : name)
      if (c != ' ') joined += c;
    if (!tags_.emplace(joined, method).second) throw Exception("Duplicate tag name: " + joined);
  }
}

const TTagMethod* TTagParser::Find(const std::string& name) const {
  auto it = tags_.find(name);
  return it == tags_.end() ? nullptr : &it->second;
}

std::string TTagParser::Evaluate(TRunContext& run, const TCompiledTag& tag, std::int64_t index,
                                 TRenInfo& item) {
  const TTagMethod* method = tag.Method;
  std::string value;
  if (method == nullptr) {
    if (tag.HasBlank) {
      method = tag.RestMethod;
      if (method == nullptr) {
        value = MetadataTagValue(run, tag.Name, tag.Params, item);
        if (value.empty()) value = MetadataTagValue(run, tag.Rest, tag.Params, item);
      }
    } else {
      value = MetadataTagValue(run, tag.Name, tag.Params, item);
    }
  }
  if (method != nullptr) value = method->Handler(run, tag.Params, index, item);

  if (!value.empty() && !tag.Params.empty() && (method == nullptr || method->IsNumeric))
    value = PadTagNumber(value, tag.Params[0]);
  return SanitizeValue(value, run.Settings.ReplaceChar);
}

std::string MetadataTagValue(TRunContext& run, const std::string& name, const TTagParams& params,
                             TRenInfo& item) {
  return FormatMetadataDate(name, item.Meta(run).Value(name), params);
}

std::string FormatMetadataDate(const std::string& name, const std::string& value, const TTagParams& params) {
  if (params.empty()) return value;
  std::string defaultFormat;
  if (name.find("date") != std::string::npos)
    defaultFormat = "yyyy-mm-dd";
  else if (name.find("time") != std::string::npos)
    defaultFormat = "hh-nn-ss";
  else
    return value;
  const TDateTime date = ParseDateTimeText(value);
  return date > 0 ? FormatTagDate(params, date, defaultFormat) : value;
}

TTagParser& TagParser() {
  auto& parser = ParserInstance();
  if (!parser) parser = std::make_unique<TTagParser>();
  return *parser;
}

void ResetTagParser() { ParserInstance().reset(); }

std::string NormalizeTags(TRunContext& run, const std::string& pattern) {
  return TagParser().Prepare(run, pattern);
}

TStatus CheckTags(const std::string& pattern) { return TagParser().Validate(pattern); }

std::string ReplaceTags(TRunContext& run, const std::string& pattern, std::int64_t index, TRenInfo& item) {
  // A pattern may read whole files (digests, file contents) for each item:
  // the run stops here, before the next item, once a signal came.
  StopWhenInterrupted();
  return TagParser().ReplaceTags(run, pattern, index, item);
}

TTagParams SplitTagParameters(const std::string& text) {
  TTagParams params;
  const std::size_t length = text.size();
  std::size_t i = 0;
  bool first = true;
  while (i < length) {
    if (!first && text[i] == ':') ++i;
    first = false;
    if (i >= length) {
      params.emplace_back();  // a ":" at the end adds an empty parameter
      break;
    }
    if (text[i] == '"') {
      std::string param;
      std::size_t j = i + 1;
      while (j < length) {
        if (text[j] == '"') {
          if (j + 1 < length && text[j + 1] == '"') {
            param += '"';
            j += 2;
            continue;
          }
          break;
        }
        param += text[j++];
      }
      params.push_back(std::move(param));
      // Text between the closing quote and the next ":" is a parameter of
      // its own.
      i = j + 1;
    } else {
      const std::size_t next = text.find(':', i);
      const std::size_t stop = next == std::string::npos ? length : next;
      params.push_back(text.substr(i, stop - i));
      i = stop;
    }
  }
  return params;
}

std::string PadTagNumber(const std::string& value, const std::string& padding) {
  std::size_t width = 0;
  if (padding.size() == 1 && padding[0] >= '1' && padding[0] <= '9') {
    width = static_cast<std::size_t>(padding[0] - '0');
  } else if (!padding.empty() && padding.size() <= kMaxZeroPaddingLength &&
             padding.find_first_not_of('0') == std::string::npos) {
    width = padding.size();
  }
  if (value.size() >= width) return value;
  return std::string(width - value.size(), '0') + value;
}

std::string SanitizeValue(const std::string& value, const std::string& replacement) {
  if (!HasInvalidFileNameChar(value)) return value;
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    if (kInvalidFileNameChars.find(c) != std::string_view::npos)
      result += replacement;
    else
      result += c;
  }
  return result;
}

}  // namespace brix
