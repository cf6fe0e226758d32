// The operating-system layer: every call that touches the file system or the
// process environment goes through TPlatformUtils, so the rest of the program
// stays free of system headers and tests can see one seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brix {

enum class TEntryKind : std::uint8_t {
  File,    // regular file, or a link to one, or a dangling link
  Folder,  // folder, or a link to one
  System,  // FIFO, socket, device: never listed as an item
};

struct TDirEntry {
  std::string Name;
  TEntryKind Kind = TEntryKind::File;
  bool IsLink = false;  // the entry itself is a symbolic link
};

class TPlatformUtils {
 public:
  TPlatformUtils() = delete;

  static constexpr char PathDelim = '/';

  // The running executable's full path (from /proc/self/exe).
  static std::string ExecutablePath();
  static std::string CurrentDir();
  // Absolute against the current folder and normalised lexically; links are
  // not resolved and the path need not exist. "" stays "".
  static std::string ExpandFileName(const std::string& path);
  // The entry exists and is not a folder (a dangling link counts as a file).
  static bool FileExists(const std::string& path);
  static bool DirectoryExists(const std::string& path);
  // Creates the folder and every missing folder above it; true when it exists
  // afterwards.
  static bool ForceDirectories(const std::string& path);
  // $HOME; "" when it is unset or empty.
  static std::string HomeDir();
  // $XDG_CONFIG_HOME when absolute, else HomeDir() + "/.config"; "" without a home.
  static std::string ConfigHome();

  // The entries of a folder except "." and "..", sorted by name (byte
  // order). False when the folder cannot be opened; unreadable entries are
  // left out.
  static bool ReadDirectory(const std::string& folder, std::vector<TDirEntry>& entries);

  // Reads a whole regular file; throws EFileError with the system's reason.
  static std::string ReadFile(const std::string& path);

  // The system's text for an errno value.
  static std::string ErrorText(int error);
};

// A path with a trailing "/" added when it has none ("" stays "").
std::string IncludeTrailingPathDelimiter(const std::string& path);
// The folder part of a path, with its trailing "/" ("" when there is none).
std::string ExtractFilePath(const std::string& path);
// The part after the last "/".
std::string ExtractFileName(const std::string& path);

}  // namespace brix
