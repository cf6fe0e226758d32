// One item of a batch: a file or a folder with its old name parts, its new
// name and folder, the facts read from the file system and its status.
// This holds the fields that the list columns read; the item grows with the
// batch engine (creation from a path, metadata, digests, name tables).
#pragma once

#include <cstdint>
#include <string>

#include "common/DateTime.h"

namespace brix {

class TRenInfo {
 public:
  std::string Filename;   // full old path
  std::string Name;       // old name (files: without extension)
  std::string Extension;  // old extension with its dot, "" when none
  std::string Path;       // old folder with its trailing "/"
  std::string NewName;
  std::string NewPath;
  bool isFile = true;
  bool Checked = true;
  std::int32_t Index = 0;
  std::int32_t ErrorCode = 100;
  std::string ErrorMessage;

  std::int64_t Size = -1;
  std::string SizeText;
  TDateTime CreatedDate = 0;
  TDateTime ModifiedDate = 0;
  TDateTime NewCreatedDate = 0;
  TDateTime NewModifiedDate = 0;
  std::string CreatedDateText;
  std::string ModifiedDateText;
  std::string NewCreatedDateText;
  std::string NewModifiedDateText;

  // Status text: the code's message (none is defined) followed by ": " and
  // the item's own message when it has one.
  std::string GetErrorText() const { return ErrorMessage.empty() ? std::string() : ": " + ErrorMessage; }
  // The new folder with its trailing "/" and the new name; the new name alone
  // when there is no new folder.
  std::string GetNewFullName() const {
    if (NewPath.empty()) return NewName;
    return NewPath.back() == '/' ? NewPath + NewName : NewPath + "/" + NewName;
  }
  // The metadata value for a field; items carry no metadata reader yet.
  std::string GetMetaValue(const std::string& /*key*/) const { return std::string(); }
};

}  // namespace brix
