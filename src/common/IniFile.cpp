// The INI reader; see IniFile.h.
#include "common/IniFile.h"

#include <charconv>

#include "common/Exceptions.h"
#include "common/FileReading.h"
#include "common/StrUtils.h"
#include "common/Unicode.h"

namespace brix {

namespace {

// Only spaces and tabs are cut, and a text of nothing else gives an empty view. The result points
// into the caller's characters, so it must not outlive them.
std::string_view TrimBlanks(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
  while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
  return s.substr(begin, end - begin);
}

}  // namespace

// The name is kept even when the read fails, so FileName() does not tell whether anything was
// loaded. Exceptions other than EFileError pass through to the caller.
TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {
  std::string text;
  try {
    text = ReadFile(fileName);
  } catch (const EFileError&) {
    // A settings file that cannot be read holds no settings: callers fall
    // back to their defaults, as for a missing file.
    return;
  }
  LoadFromText(text);
}

void TIniFile::LoadFromText(std::string_view text) {
  sections_.clear();
  // With the mark left in place, a header on the first line would not begin with "[" and the
  // entries under it would be dropped.
  if (ByteOrderMark(text) == TTextEncoding::Utf8) text.remove_prefix(3);
  TSection* current = nullptr;
  for (const std::string& whole : SplitLinesAtLF(text)) {
    const std::string_view line = TrimBlanks(whole);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // This test comes before the search for "=", so "[a=b]" is a header. "[a] ; note" is not one,
    // and the entries after it stay with the section before.
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      std::string_view name = TrimBlanks(line.substr(1, line.size() - 2));
      // A section named twice adds its entries to the first one.
      current = nullptr;
      for (TSection& existing : sections_)
        if (SameTextASCII(existing.Name, name)) {
          current = &existing;
          break;
        }
      if (current == nullptr) {
        sections_.push_back(TSection{std::string(name), {}});
        // The pointer holds until sections_ grows again, which happens only at a later header,
        // after current has been reset.
        current = &sections_.back();
      }
      continue;
    }
    // The first "=" splits the line: "a = b=c" gives the key "a" and the value "b=c".
    size_t eq = line.find('=');
    // Entries before the first section and lines without "=" carry nothing.
    if (current == nullptr || eq == std::string_view::npos) continue;
    current->Values.emplace_back(std::string(TrimBlanks(line.substr(0, eq))),
                                 std::string(TrimBlanks(line.substr(eq + 1))));
  }
}

// The pointer leads into sections_, so the next LoadFromText makes it invalid.
const TIniFile::TSection* TIniFile::FindSection(std::string_view section) const {
  for (const TSection& s : sections_)
    if (SameTextASCII(s.Name, section)) return &s;
  return nullptr;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const TSection& s : sections_) names.push_back(s.Name);
  return names;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string& defaultValue) const {
  return FindString(section, key).value_or(defaultValue);
}

// A line "key=" yields an empty string, not nullopt, so ReadString gives its default only for an
// absent key.
std::optional<std::string> TIniFile::FindString(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  for (const auto& [name, value] : s->Values)
    if (SameTextASCII(name, key)) return value;
  return std::nullopt;
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t defaultValue) const {
  std::string text = ReadString(section, key, std::string());
  std::string_view digits = text;
  // from_chars takes a "-" of its own but no "+"; one sign at most.
  if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);
    // Without this test "+-5" would be read as -5.
    if (!digits.empty() && digits[0] == '-') return defaultValue;
  }
  if (digits.empty() || digits[0] == '+') return defaultValue;
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Parsing stops at the first character that is no digit, so "12ab" leaves end short of the text,
  // while 2147483648 sets error; both give the default.
  if (error != std::errc() || end != digits.data() + digits.size()) return defaultValue;
  return value;
}

TIniValues TIniFile::ReadSectionValues(std::string_view section) const {
  const TSection* s = FindSection(section);
  return s == nullptr ? TIniValues() : s->Values;
}

}  // namespace brix
