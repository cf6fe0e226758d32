// Text to integer conversion with base prefixes: 32-bit in a throwing and a
// defaulting form, 64-bit in a throwing form.
#include "common/IntegerText.h"

#include <optional>
#include <string>

namespace brix {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The value of the text when it lies from -(maxPositive + 1) to maxPositive.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::uint64_t maxPositive) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size()) {
    const char c = text[i];
    if (c == '$' || c == 'x' || c == 'X') {
      base = 16;
      ++i;
    } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    } else if (c == '&') {
      base = 8;
      ++i;
    } else if (c == '%') {
      base = 2;
      ++i;
    }
  }
  if (i >= text.size()) return std::nullopt;
  // The magnitude may be one more for a negative number; it is checked
  // before each step so that it never wraps.
  const std::uint64_t limit = negative ? maxPositive + 1 : maxPositive;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) return std::nullopt;
    const auto digitValue = static_cast<std::uint64_t>(digit);
    if (value > (limit - digitValue) / static_cast<std::uint64_t>(base)) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + digitValue;
  }
  return static_cast<std::int64_t>(negative ? 0 - value : value);
}

constexpr std::uint64_t kMaxInt32 = 0x7FFFFFFF;
constexpr std::uint64_t kMaxInt64 = 0x7FFFFFFFFFFFFFFF;

[[noreturn]] void ThrowInvalidInteger(std::string_view text) {
  throw EConvertError("\"" + std::string(text) + "\" is an invalid integer");
}

}  // namespace

std::int32_t StrToIntStrict(std::string_view text) {
  if (const auto value = ParseInteger(text, kMaxInt32)) return static_cast<std::int32_t>(*value);
  ThrowInvalidInteger(text);
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
  const auto value = ParseInteger(text, kMaxInt32);
  return value ? static_cast<std::int32_t>(*value) : fallback;
}

std::int64_t StrToInt64Strict(std::string_view text) {
  if (const auto value = ParseInteger(text, kMaxInt64)) return *value;
  ThrowInvalidInteger(text);
}

}  // namespace brix
