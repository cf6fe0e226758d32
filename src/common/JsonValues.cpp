// JSON member readers; see JsonValues.h.
#include "common/JsonValues.h"

#include <cmath>
#include <limits>

#include "common/Exceptions.h"

namespace brix {

using nlohmann::json;

json ParseJSONObject(const std::string& text) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    throw EJSONError(e.what());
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
