// Metadata fixtures; see MetadataFixtures.h.
#include "support/MetadataFixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brix::testing {

std::string MetadataFixturePath(const std::string& name) {
  return std::string(BRIXC_SOURCE_DIR) + "/tests/fixtures/metadata/" + name;
}

std::string ReadMetadataFixture(const std::string& name) {
  std::ifstream in(MetadataFixturePath(name), std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + name);
  std::ostringstream bytes;
  // An empty fixture gives an empty string: inserting no characters sets the failbit of bytes, but
  // str() does not look at it.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace brix::testing
