// The metadata fixtures in tests/fixtures/metadata/ (made by
// tests/fixtures/make-fixtures.sh): their paths and their bytes.
#pragma once

#include <string>

namespace brix::testing {

std::string MetadataFixturePath(const std::string& name);
// The whole file; throws when it cannot be read.
std::string ReadMetadataFixture(const std::string& name);

}  // namespace brix::testing
