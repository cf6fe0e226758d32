// A small reader for INI files: "[section]" headers and "key=value" lines,
// with section and key names matched ignoring ASCII case. Used for the
// installation-wide "globalsettings" file and the INI form of method lists.
// The reader only reads; it never writes a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brix {

using TIniValues = std::vector<std::pair<std::string, std::string>>;

class TIniFile {
 public:
  TIniFile() = default;
  // Reads the file; a missing or unreadable file reads as empty.
  explicit TIniFile(const std::string& fileName);

  // Replaces the contents with the entries of an INI text (a UTF-8 byte-order
  // mark at its start is skipped; lines end with LF or CR LF).
  void LoadFromText(std::string_view text);

  const std::string& FileName() const { return fileName_; }

  bool SectionExists(std::string_view section) const;
  // Section names in file order (a section named twice is listed once).
  std::vector<std::string> ReadSections() const;
  // The first value of the key in the section, or the default.
  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& defaultValue) const;
  // The first value of the key in the section; none when it is not there.
  std::optional<std::string> FindString(std::string_view section, std::string_view key) const;
  // The value as a decimal integer (optional sign) within the signed 32-bit
  // range, or the default for any other text.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  // Every "key=value" entry of the section in file order, duplicates kept.
  TIniValues ReadSectionValues(std::string_view section) const;

 private:
  struct TSection {
    std::string Name;
    TIniValues Values;
  };
  const TSection* FindSection(std::string_view section) const;

  std::string fileName_;
  std::vector<TSection> sections_;
};

}  // namespace brix
