// The status of a batch item: one code per outcome, from OK (100) to a
// collision resolved by a renaming rule (130). Some codes count as success
// (the item is still renamed, or deliberately left alone), every other code
// is a failure that keeps the item's file untouched.
#pragma once

#include <cstdint>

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

// The code as the number users see in reports and scripts.
constexpr std::int32_t StatusNumber(TStatus status) { return static_cast<std::int32_t>(status); }

}  // namespace brix
