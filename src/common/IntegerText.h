// Text to integer conversion used wherever a setting, a tag parameter
// or a date part is read as a number: leading blanks and tabs, an optional
// sign, and the base prefixes "$", "0x"/"0X", "x"/"X" (hexadecimal), "&"
// (octal) and "%" (binary); decimal otherwise.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/Exceptions.h"

namespace brix {

// A text that is not a number, or one outside the range of the conversion.
BRIX_DECLARE_EXCEPTION(EConvertError, Exception);

// Converts the whole text (no trailing characters allowed). Throws
// EConvertError("\"<text>\" is an invalid integer") when it does not convert
// or the value does not fit a signed 32-bit integer.
std::int32_t StrToIntStrict(std::string_view text);

// As StrToIntStrict, giving fallback instead of throwing.
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

// As StrToIntStrict for the signed 64-bit range (offsets and counts within
// files), with the same grammar and error text.
std::int64_t StrToInt64Strict(std::string_view text);

}  // namespace brix
