// EXPECT_THROW_MSG(statement, ExceptionClass, message): the statement must
// throw an exception of exactly that class (not a subclass: the class is
// part of what the program reports) whose message is the given text, or
// matches the given gMock string matcher (StartsWith, HasSubstr, ...).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <sstream>
#include <string>
#include <typeinfo>

namespace brix::testing {

// The name the program reports for its own exceptions, else the C++ type.
std::string ExceptionClassName(const std::exception& e);

template <class E, class F>
::testing::AssertionResult ThrowsWithMessage(F&& call, const char* statement, const char* className,
                                             const ::testing::Matcher<const std::string&>& message) {
  std::ostringstream expected;
  expected << className << " with a message that ";
  message.DescribeTo(&expected);
  try {
    call();
  } catch (const std::exception& e) {
    const std::string what = e.what();
    if (typeid(e) == typeid(E) && message.Matches(what)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << statement << "\n  throws " << ExceptionClassName(e) << ": \""
                                         << what << "\"\n  expected " << expected.str();
  } catch (...) {
    return ::testing::AssertionFailure() << statement << "\n  throws something that is no std::exception"
                                         << "\n  expected " << expected.str();
  }
  return ::testing::AssertionFailure() << statement << "\n  throws nothing\n  expected " << expected.str();
}

}  // namespace brix::testing

// Reports like EXPECT_THROW, and takes "<< more" for the report.
#define EXPECT_THROW_MSG(statement, ExceptionClass, message)                                       \
  GTEST_ASSERT_(::brix::testing::ThrowsWithMessage<ExceptionClass>([&] { statement; }, #statement, \
                                                                   #ExceptionClass, message),      \
                GTEST_NONFATAL_FAILURE_)
