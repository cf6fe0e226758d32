// The class names in EXPECT_THROW_MSG's failure reports; see ExpectThrow.h.
#include "support/ExpectThrow.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "common/Exceptions.h"

namespace brix::testing {

// Names the program's own exceptions by their ClassName and others by their demangled C++ type,
// falling back to the raw type name if demangling fails.
std::string ExceptionClassName(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->ClassName();
  int status = 0;
  // The demangler allocates with malloc, hence std::free as the deleter.
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name != nullptr ? name.get() : typeid(e).name();
}

}  // namespace brix::testing
