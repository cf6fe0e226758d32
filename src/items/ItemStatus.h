// The status of a batch item: one code per outcome, from OK (100) to a
// collision resolved by a renaming rule (130), and the short text of each
// failure. Some codes count as success (the item is still renamed, or
// deliberately left alone), every other code is a failure that keeps the
// item's file untouched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brix {

enum class TStatus : std::int32_t {
  Ok = 100,
  FileOperationFailed = 101,  // also: new timestamps could not be applied
  InvalidCharacter = 102,     // the new name holds an invalid character
  NameTooLong = 104,
  TargetExists = 105,
  EmptyName = 108,
  NameCollision = 109,
  InvalidDate = 114,       // a new date is no valid date
  ExtensionChanged = 115,  // success
  TagError = 116,
  RegexError = 117,          // regular-expression error in a method
  DatePatternMissing = 118,  // date pattern not found in the name or folder
  GeocodingFailed = 119,
  GeocodingMismatch = 120,  // the answer does not match the request
  NoGpsData = 122,          // success: a GPS tag on an item without GPS data
  OtherDrive = 123,         // a folder would move to another file system
  ScriptError = 124,
  NoExifToolValue = 125,    // success
  Ignored = 127,            // success: skipped by the ignore rule
  PairFollower = 128,       // success
  NameOverride = 129,       // success; nothing sets it
  CollisionResolved = 130,  // success
};

// One row per code: whether it counts as success, and what a failure means
// (shown for an item without a message of its own; success codes show
// nothing, so their report lines stay bare).
struct TStatusInfo {
  TStatus Status;
  bool Ok;
  std::string_view Text;
};

inline constexpr TStatusInfo kStatusTable[] = {
    {TStatus::Ok, true, ""},
    {TStatus::FileOperationFailed, false, "File operation failed"},
    {TStatus::InvalidCharacter, false, "Invalid character in the new name"},
    {TStatus::NameTooLong, false, "New name too long"},
    {TStatus::TargetExists, false, "Target exists"},
    {TStatus::EmptyName, false, "New name empty"},
    {TStatus::NameCollision, false, "Name collision"},
    {TStatus::InvalidDate, false, "Invalid date"},
    {TStatus::ExtensionChanged, true, ""},
    {TStatus::TagError, false, "Tag error"},
    {TStatus::RegexError, false, "Regular expression error"},
    {TStatus::DatePatternMissing, false, "Date pattern not found"},
    {TStatus::GeocodingFailed, false, "Reverse geocoding failed"},
    {TStatus::GeocodingMismatch, false, "Reverse geocoding answer does not match"},
    {TStatus::NoGpsData, true, ""},
    {TStatus::OtherDrive, false, "Folder would move to another file system"},
    {TStatus::ScriptError, false, "Script error"},
    {TStatus::NoExifToolValue, true, ""},
    {TStatus::Ignored, true, ""},
    {TStatus::PairFollower, true, ""},
    {TStatus::NameOverride, true, ""},
    {TStatus::CollisionResolved, true, ""},
};

// The row of a code; nullptr for a number outside the table (no code outside
// it is ever set; should one be, it is no success). Asked per item many
// times, so the rows are found by the code's number.
constexpr const TStatusInfo* FindStatusInfo(TStatus status) {
  constexpr int kFirst = 100, kLast = 130;
  constexpr auto index = [] {
    std::array<std::int8_t, kLast - kFirst + 1> rows{};
    rows.fill(-1);
    for (std::size_t i = 0; i < std::size(kStatusTable); ++i)
      rows[static_cast<std::size_t>(static_cast<int>(kStatusTable[i].Status) - kFirst)] =
          static_cast<std::int8_t>(i);
    return rows;
  }();
  const int number = static_cast<int>(status);
  if (number < kFirst || number > kLast) return nullptr;
  const std::int8_t row = index[static_cast<std::size_t>(number - kFirst)];
  return row < 0 ? nullptr : &kStatusTable[static_cast<std::size_t>(row)];
}

// The codes that count as success: 100, 115, 122, 125, 127, 128, 129, 130.
constexpr bool IsOkStatus(TStatus status) {
  const TStatusInfo* info = FindStatusInfo(status);
  return info != nullptr && info->Ok;
}

constexpr std::string_view StatusText(TStatus status) {
  const TStatusInfo* info = FindStatusInfo(status);
  return info != nullptr ? info->Text : "Unknown status";
}

// The code as the number users see in reports and scripts.
constexpr std::int32_t StatusNumber(TStatus status) { return static_cast<std::int32_t>(status); }

}  // namespace brix
