// The status of a batch item: one code per outcome, from OK (100) to a
// collision resolved by a renaming rule (130), and the short text of each
// failure. Some codes count as success (the item is still renamed, or
// deliberately left alone), every other code is a failure that keeps the
// item's file untouched.
#pragma once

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

// The codes that count as success: 100, 115, 122, 125, 127, 128, 129, 130.
constexpr bool IsOkStatus(TStatus status) {
  switch (status) {
    case TStatus::Ok:
    case TStatus::ExtensionChanged:
    case TStatus::NoGpsData:
    case TStatus::NoExifToolValue:
    case TStatus::Ignored:
    case TStatus::PairFollower:
    case TStatus::NameOverride:
    case TStatus::CollisionResolved: return true;
    default: return false;
  }
}

// What a failure means, shown for an item without a message of its own;
// "" for the codes that count as success, so their report lines stay bare.
constexpr std::string_view StatusText(TStatus status) {
  switch (status) {
    case TStatus::Ok:
    case TStatus::ExtensionChanged:
    case TStatus::NoGpsData:
    case TStatus::NoExifToolValue:
    case TStatus::Ignored:
    case TStatus::PairFollower:
    case TStatus::NameOverride:
    case TStatus::CollisionResolved: return "";
    case TStatus::FileOperationFailed: return "File operation failed";
    case TStatus::InvalidCharacter: return "Invalid character in the new name";
    case TStatus::NameTooLong: return "New name too long";
    case TStatus::TargetExists: return "Target exists";
    case TStatus::EmptyName: return "New name empty";
    case TStatus::NameCollision: return "Name collision";
    case TStatus::InvalidDate: return "Invalid date";
    case TStatus::TagError: return "Tag error";
    case TStatus::RegexError: return "Regular expression error";
    case TStatus::DatePatternMissing: return "Date pattern not found";
    case TStatus::GeocodingFailed: return "Reverse geocoding failed";
    case TStatus::GeocodingMismatch: return "Reverse geocoding answer does not match";
    case TStatus::OtherDrive: return "Folder would move to another file system";
    case TStatus::ScriptError: return "Script error";
  }
  // No code outside the list is ever set; should one be, it is no success.
  return "Unknown status";
}

// The code as the number users see in reports and scripts.
constexpr std::int32_t StatusNumber(TStatus status) { return static_cast<std::int32_t>(status); }

}  // namespace brix
