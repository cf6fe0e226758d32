// Reading JSON the way every file of the program is read (settings, method
// lists, method settings, conditions, columns): members are looked up by
// their exact, case-sensitive names, and a member of another JSON type than
// the one expected counts as absent, so its default stays.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace brix {

// Parses a JSON text whose root must be an object: EJSONError for a text
// that is not JSON, with the source (a file, as "Method list file <path>")
// and JSONSyntaxErrorText; EInvalidCast for another root.
nlohmann::json ParseJSONObject(const std::string& text, const std::string& source);

// Where a text that is not JSON goes wrong and what is wrong, in plain words:
// "line 1, column 50: a backslash starts an escape JSON does not know ...".
// Lines and columns count from 1, columns in characters (a byte that is not
// UTF-8 counts as one).
std::string JSONSyntaxErrorText(const std::string& text, const nlohmann::json::parse_error& error);

// The member, or null when the object has none of that name (or is no object).
const nlohmann::json* JSONMember(const nlohmann::json& object, std::string_view key);
// The member when it is a string; null otherwise.
const std::string* JSONString(const nlohmann::json& object, std::string_view key);

std::string JSONText(const nlohmann::json& object, std::string_view key, const std::string& fallback = "");
bool JSONBool(const nlohmann::json& object, std::string_view key, bool fallback = false);
// A whole number within the signed 32-bit range; a number with a fraction,
// or one out of range, is another kind of value and gives the fallback.
std::int32_t JSONInt(const nlohmann::json& object, std::string_view key, std::int32_t fallback);

// The settings file's rule for numbers: whole numbers within the signed
// 32-bit range as they are, numbers with a fraction truncated toward zero
// when the result is within the range. False for anything else.
bool JSONToInt32(const nlohmann::json& value, std::int32_t& result);
// JSONToInt32 of the member, or the fallback.
std::int32_t JSONIntTruncating(const nlohmann::json& object, std::string_view key, std::int32_t fallback);

// Empties the list, then adds every element as text (a string as it is, any
// other value as its JSON text). Null (an absent member) adds nothing; a
// value that is not an array throws EInvalidCast.
void JSONArrayToStrings(const nlohmann::json* array, std::vector<std::string>& list);

}  // namespace brix
