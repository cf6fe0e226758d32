// A private folder for the temporary files of one task: made new with
// mkdtemp in $TMPDIR (else /tmp), so nobody else can have put a file or a
// link at the names used inside it, and removed with everything in it when
// the object goes, whatever happened in between.
#pragma once

#include <string>
#include <string_view>

namespace brix {

class TPrivateTempFolder {
 public:
  // A folder named prefix + six random characters; throws EFileError when
  // it cannot be made.
  explicit TPrivateTempFolder(std::string_view prefix);
  ~TPrivateTempFolder();
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

  // The folder's full path, without a trailing "/".
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string FileName(std::string_view name) const;
  // Creates the file new (never through a link), readable by its owner
  // only, with the bytes; throws EFileError (a partial file is removed).
  void WriteNewFile(std::string_view name, std::string_view content) const;

  // The folder that holds the private folders: $TMPDIR when set and not
  // empty (made absolute), else /tmp.
  static std::string TempRoot();

 private:
  std::string path_;
};

}  // namespace brix
