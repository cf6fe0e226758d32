// A temporary folder for one test, removed with everything in it when the
// object goes out of scope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brix::testing {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The folder itself, without a trailing "/".
  const std::string& Root() const { return root_; }
  // Root() + "/" + relative.
  std::string Path(const std::string& relative) const;

  // Creates the file (and its folders) with the given bytes.
  void WriteFile(const std::string& relative, const std::string& content = "") const;
  void MakeDir(const std::string& relative) const;
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // A file of size bytes that holds content at offset and zeros elsewhere;
  // the zeros are holes, so a file of gigabytes costs no disk.
  void WriteSparseFile(const std::string& relative, std::int64_t size, std::int64_t offset,
                       const std::string& content) const;
  // Writes a file at an absolute path (its folder must exist).
  static void WriteAt(const std::string& path, const std::string& content);

  // Every entry below the root (folders with a trailing "/"), relative and
  // sorted by name; links are listed, not followed.
  std::vector<std::string> List() const;

 private:
  std::string root_;
};

}  // namespace brix::testing
