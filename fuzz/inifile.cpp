// Fuzzes the INI reader that method lists and the installation's settings
// file are read with: sections, keys and values, byte-order marks and line
// ends, and the integer rule. The input is the file's text.
#include "common/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  TIniFile ini;
  ini.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& section : ini.ReadSections()) {
    ini.SectionExists(section);
    for (const auto& [key, value] : ini.ReadSectionValues(section)) {
      ini.ReadString(section, key, "");
      ini.ReadInteger(section, key, -1);
    }
  }
  ini.ReadString("Method1", "name", "");
  ini.ReadInteger("general", "count", 0);
  return 0;
}
