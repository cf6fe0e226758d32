// Text to integer conversion: blanks, signs, base prefixes, the signed 32-bit
// and 64-bit ranges and the exact error text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/IntegerText.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

// Runs tables of texts through the strict and the defaulting conversions. An expected value must
// come back from each conversion tried on it; nullopt means that the strict ones throw
// EConvertError and StrToIntDef returns its default. The two tables overlap in grammar and differ
// at the limits, so a text such as "2147483648" is invalid in the first and a plain number in the
// second.
TEST(IntegerText, ConversionTable) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> value;  // nullopt: invalid
  };
  // The sign comes before the base prefix: "-$10" is -16, but "$-1" is invalid. "&" reads octal (1
  // * 8 + 7 = 15) and "%" binary (4 + 1 = 5). Hexadecimal digits are a magnitude, not a bit
  // pattern, so "$FFFFFFFF" is refused instead of giving -1, while "-$80000000" just reaches the
  // minimum.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"-17", -17},
      {"+17", 17},
      {"-0", 0},
      {"  \t 12", 12},  // leading blanks and tabs
      {"\t-3", -3},
      {"$ff", 255},
      {"$FF", 255},
      {"0x1A", 26},
      {"0X1a", 26},
      {"x10", 16},
      {"X10", 16},
      {"-$10", -16},
      {"&17", 15},
      {"%101", 5},
      {"-%11", -3},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", 2147483647},
      {"-$80000000", INT32_MIN},
      {"00000000000000000000012", 12},  // leading zeros never overflow
      // invalid
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"- 1", std::nullopt},
      {"12 ", std::nullopt},  // no trailing characters
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {"\n12", std::nullopt},  // only blanks and tabs are skipped
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$-1", std::nullopt},
      {"$G", std::nullopt},
      {"&8", std::nullopt},
      {"%2", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$80000000", std::nullopt},
      {"$FFFFFFFF", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"\xEF\xBC\x91", std::nullopt},  // fullwidth digit one
  };
  for (const Case& c : cases) {
    if (c.value) {
      EXPECT_EQ(StrToIntStrict(c.text), *c.value) << c.text;
      // No row expects -99, so a valid text that fell back to the default would show here.
      EXPECT_EQ(StrToIntDef(c.text, -99), *c.value) << c.text;
      // The 64-bit conversion is compared for valid rows only, since some texts refused here
      // merely exceed 32 bits.
      EXPECT_EQ(StrToInt64Strict(c.text), *c.value) << c.text;
    } else {
      EXPECT_THROW(StrToIntStrict(c.text), EConvertError) << c.text;
      EXPECT_EQ(StrToIntDef(c.text, -99), -99) << c.text;
    }
  }
}

// The 64-bit conversion reads the same grammar; only its range is wider.
TEST(IntegerText, SixtyFourBitConversionTable) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;  // nullopt: invalid
  };
  // Both ends are tried in several bases. Twenty-one octal sevens are 63 one bits, exactly
  // INT64_MAX; "%1" with 63 zeros is 2^63, one too many.
  const Case cases[] = {
      {"0", 0},
      {" \t-17", -17},
      {"2147483648", 2147483648},
      {"2147483650", 2147483650},
      {"-2147483649", -2147483649},
      {"$FFFFFFFF", 4294967295},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"$7FFFFFFFFFFFFFFF", INT64_MAX},
      {"-0x8000000000000000", INT64_MIN},
      {"&777777777777777777777", INT64_MAX},
      {"0000000000000000000000000000012", 12},
      // invalid
      {"", std::nullopt},
      {"+", std::nullopt},
      {"3G", std::nullopt},
      {"1.5", std::nullopt},
      {"12 ", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"$8000000000000000", std::nullopt},
      {"$FFFFFFFFFFFFFFFF", std::nullopt},
      {"-$8000000000000001", std::nullopt},
      {"%1" + std::string(63, '0'), std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.value) {
      EXPECT_EQ(StrToInt64Strict(c.text), *c.value) << c.text;
    } else {
      EXPECT_THROW(StrToInt64Strict(c.text), EConvertError) << c.text;
    }
  }
  // A number out of range is reported in the same words as malformed text.
  EXPECT_THROW_MSG(StrToInt64Strict("9223372036854775808"), EConvertError,
                   "\"9223372036854775808\" is an invalid integer");
}

TEST(IntegerText, ErrorMessageQuotesTheTextAsGiven) {
  // The leading blank is skipped in converting but must still appear in the message; the "x" is
  // what makes the text invalid.
  EXPECT_THROW_MSG(StrToIntStrict(" 12x"), EConvertError, "\" 12x\" is an invalid integer");
}

}  // namespace
}  // namespace brix
