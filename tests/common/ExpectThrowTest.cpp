// The tests' EXPECT_THROW_MSG: it passes only for the exact class and
// message, and says what was thrown when it fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/Exceptions.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

// One helper for each outcome the macro has to tell apart: a class of this project, a standard
// class, a value without what(), and no throw.
void ThrowCast() { throw EInvalidCast("Invalid type cast"); }
void ThrowStd() { throw std::out_of_range("index 3"); }
void ThrowInt() { throw 3; }
void NoThrow() {}

TEST(ExpectThrowMsg, PassesForTheExactClassAndMessage) {
  EXPECT_THROW_MSG(ThrowCast(), EInvalidCast, "Invalid type cast");
  // The expected message may be a literal, a std::string or a matcher; plain text must equal the
  // whole message.
  EXPECT_THROW_MSG(ThrowCast(), EInvalidCast, std::string("Invalid type cast"));
  EXPECT_THROW_MSG(ThrowCast(), EInvalidCast, ::testing::StartsWith("Invalid"));
  EXPECT_THROW_MSG(ThrowStd(), std::out_of_range, "index 3");
}

TEST(ExpectThrowMsg, FailsWithWhatWasThrown) {
  // "Invalid" is only the start of the message, so as plain text it fails where
  // StartsWith("Invalid") passes.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(ThrowCast(), EInvalidCast, "Invalid"),
                          "throws EInvalidCast: \"Invalid type cast\"");
  // A subclass is another class.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(ThrowCast(), Exception, "Invalid type cast"),
                          "expected Exception with a message that is equal to \"Invalid type cast\"");
  // std::out_of_range derives from std::logic_error, so a plain catch of the base would accept it;
  // the report names the class thrown.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(ThrowStd(), std::logic_error, "index 3"),
                          "throws std::out_of_range: \"index 3\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(NoThrow(), Exception, "x"), "NoThrow()\n  throws nothing");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(ThrowInt(), Exception, "x"),
                          "throws something that is no std::exception");
  // Text streamed after the macro must reach the failure report, so that loops over cases can name
  // the one that failed.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(NoThrow(), Exception, "x") << "case 7", "case 7");
}

}  // namespace
}  // namespace brix
