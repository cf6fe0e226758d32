// JSON member readers; see JsonValues.h.
#include "common/JsonValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/Exceptions.h"
#include "common/Unicode.h"

namespace brix {

using nlohmann::json;

namespace {

// The last character before offset that is not JSON white space; 0 when none.
char LastSignificantBefore(const std::string& text, std::size_t offset) {
  while (offset > 0) {
    const char c = text[--offset];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
  }
  return 0;
}

bool IsBlank(const std::string& text) { return LastSignificantBefore(text, text.size()) == 0; }

// The parser's message says what it met (its lexer's complaint, or the token
// it did not expect) and what it expected; the words below say the same for
// someone who edits the file by hand.
std::string WhatIsWrong(const std::string& text, std::size_t offset, const std::string& message) {
  const auto has = [&message](std::string_view part) { return message.find(part) != std::string::npos; };
  if (has("forbidden character after backslash"))
    return "a backslash starts an escape that JSON does not know (JSON writes a backslash as \"\\\\\", "
           "a line break as \"\\n\")";
  if (has("ill-formed UTF-8 byte")) return "a byte that is not UTF-8 (the file must be saved as UTF-8)";
  if (has("control character"))
    return "a text holds a control character (JSON writes a line break as \"\\n\", a tab as \"\\t\")";
  if (has("missing closing quote")) return "a text has no closing quote";
  if (has("'\\u' must be followed by 4 hex digits"))
    return "\"\\u\" must be followed by four hexadecimal digits";
  if (has("surrogate")) return "a \"\\u\" escape of half a character without its other half";
  if (has("invalid number")) return "a number that JSON cannot read";
  if (has("unexpected end of input"))
    return IsBlank(text) ? "the file holds no JSON value" : "the file ends before the JSON value is complete";
  // A token where none of its kind may stand.
  const char before = LastSignificantBefore(text, offset);
  if (before == ',' && (has("unexpected '}'") || has("unexpected ']'")))
    return "a comma after the last member or element (JSON allows none before \"}\" or \"]\")";
  if (has("while parsing object key")) return "a member name in double quotes must come here";
  if (has("invalid literal")) {
    // A word after a whole value is more text, not a bad value.
    std::size_t word = std::min(offset, text.size());
    while (word > 0 && std::isalnum(static_cast<unsigned char>(text[word - 1])) != 0) --word;
    if (json::accept(std::string_view(text).substr(0, word)))
      return "more text after the end of the JSON value";
    return "a word that is no JSON value (texts are written in double quotes; true, false and null in lower "
           "case)";
  }
  if (has("expected end of input")) return "more text after the end of the JSON value";
  if (has("expected ':'")) return "a \":\" must follow the member name";
  if (has("while parsing object - ")) return "a \",\" or \"}\" must come here";
  if (has("while parsing array - ")) return "a \",\" or \"]\" must come here";
  if (has("while parsing value - ")) return "a value must come here";
  // Any other message of the parser, without its prefix and position.
  const std::size_t words = message.find(": ");
  return words == std::string::npos ? message : message.substr(words + 2);
}

}  // namespace

std::string JSONSyntaxErrorText(const std::string& text, const json::parse_error& error) {
  // The parser counts the bytes read up to and including the one it stopped
  // at (1 for the first; past the end for a text that ended too soon).
  const std::string message = error.what();
  std::size_t offset =
      error.byte == 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(error.byte - 1, text.size()));
  // A text that ended too soon goes wrong after its last character.
  if (message.find("unexpected end of input") != std::string::npos) offset = text.size();
  // An escape that JSON does not know begins at its backslash.
  if (message.find("forbidden character after backslash") != std::string::npos && offset > 0 &&
      text[offset - 1] == '\\')
    --offset;
  // A byte that starts a character which the next byte does not go on: the
  // parser stops at that next byte, the fault is the character before it.
  const auto high = [&text](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0x80) != 0; };
  if (message.find("ill-formed UTF-8 byte") != std::string::npos && offset > 0 &&
      (offset == text.size() || !high(offset)) && high(offset - 1)) {
    --offset;
    while (offset > 0 && high(offset - 1) && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
      --offset;
  }
  std::uint64_t line = 1;
  std::size_t from = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] != '\n') continue;
    ++line;
    from = i + 1;
  }
  // A byte-order mark is no character of the first line.
  if (from == 0 && text.starts_with("\xEF\xBB\xBF") && offset >= 3) from = 3;
  const std::uint64_t column = UTF8Length(std::string_view(text).substr(from, offset - from)) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
         WhatIsWrong(text, offset, message);
}

json ParseJSONObject(const std::string& text, const std::string& source) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    throw EJSONError(source + ": " + JSONSyntaxErrorText(text, e));
  } catch (const json::exception& e) {
    throw EJSONError(source + ": " + e.what());
  }
  if (!root.is_object()) throw EInvalidCast("Invalid type cast");
  return root;
}

const json* JSONMember(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* JSONString(const json& object, std::string_view key) {
  const json* value = JSONMember(object, key);
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::string JSONText(const json& object, std::string_view key, const std::string& fallback) {
  const std::string* text = JSONString(object, key);
  return text != nullptr ? *text : fallback;
}

bool JSONBool(const json& object, std::string_view key, bool fallback) {
  const json* value = JSONMember(object, key);
  return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

std::int32_t JSONInt(const json& object, std::string_view key, std::int32_t fallback) {
  const json* value = JSONMember(object, key);
  std::int32_t result = 0;
  if (value == nullptr || !value->is_number_integer() || !JSONToInt32(*value, result)) return fallback;
  return result;
}

bool JSONToInt32(const json& value, std::int32_t& result) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(hi)) return false;
    result = static_cast<std::int32_t>(v);
    return true;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < lo || v > hi) return false;
    result = static_cast<std::int32_t>(v);
    return true;
  }
  if (value.is_number_float()) {
    const double v = std::trunc(value.get<double>());
    // NaN fails both tests.
    if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi))) return false;
    result = static_cast<std::int32_t>(v);
    return true;
  }
  return false;
}

std::int32_t JSONIntTruncating(const json& object, std::string_view key, std::int32_t fallback) {
  const json* value = JSONMember(object, key);
  std::int32_t result = 0;
  return value != nullptr && JSONToInt32(*value, result) ? result : fallback;
}

void JSONArrayToStrings(const json* array, std::vector<std::string>& list) {
  list.clear();
  if (array == nullptr) return;
  if (!array->is_array()) throw EInvalidCast("Invalid type cast");
  for (const json& element : *array)
    list.push_back(element.is_string() ? element.get<std::string>() : element.dump());
}

}  // namespace brix
