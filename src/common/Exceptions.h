// Exception classes shared by every part of the program. Each class reports
// its own name, which the start-up failure report prints.
#pragma once

#include <stdexcept>
#include <string>

namespace brix {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  virtual const char* ClassName() const noexcept { return "Exception"; }
};

#define BRIX_DECLARE_EXCEPTION(Name, Base)                            \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

// A JSON text that cannot be parsed.
BRIX_DECLARE_EXCEPTION(EJSONError, Exception);
// A value of another type where an object or an array is required.
BRIX_DECLARE_EXCEPTION(EInvalidCast, Exception);
// A file that cannot be opened, read or written.
BRIX_DECLARE_EXCEPTION(EFileError, Exception);

}  // namespace brix
