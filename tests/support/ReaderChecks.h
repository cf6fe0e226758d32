// Checks the metadata reader tests share: a fixture read through the
// registry, a file built by the test read from memory, and a malformed file
// whose read must end as it should, allocating little and keeping the
// values read before the fault.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "metadata/MetaData.h"

namespace brix::testing {

// Keys and the values a reader must give for them ("" for none).
using ValueTable = std::map<std::string, std::string>;

// A row of a fixture table: the fixture, the values it gives ("" for
// none) and the priorities of the reader's children, in their order.
struct FixtureCase {
  const char* file;
  ValueTable expect;
  std::vector<std::int32_t> children;
};

// A row of a table of files built by the test, named for the trace.
struct WalkCase {
  const char* name;
  std::string file;
  ValueTable expect;
  std::vector<std::int32_t> children = {};
};

// The priorities of a reader's children, in their order.
std::vector<std::int32_t> ChildPriorities(const TMetaData& reader);

// Every key of the table gives its value, through the children too.
void ExpectValues(const TMetaData& reader, const ValueTable& expect);

// A fixture read the way the program reads a file.
struct FixtureRead {
  std::string file;              // in tests/fixtures/metadata
  std::string readAs;            // the name the registry is asked about
  const std::type_info& reader;  // the class it must answer with
  ValueTable expect;             // checked with ExpectValues
  // Checked against ChildPriorities when given.
  std::optional<std::vector<std::int32_t>> children = std::nullopt;
};

// Resets the key catalog, makes the reader the registry gives for readAs,
// checks its class, loads the fixture and checks what it gives. Returns the
// reader for further checks, or nullptr when it could not be made or loaded
// (the failure is recorded).
std::unique_ptr<TMetaData> ExpectFixtureRead(const FixtureRead& check);

// How the read of a malformed file ends.
struct ReadEnd {
  enum class Kind { kStreamReadError, kException, kNothing };
  Kind kind = Kind::kStreamReadError;
  std::string message;  // of the Exception, for kException

  // The one stream read error (EStreamReadError, its own text).
  static ReadEnd StreamReadError() { return {}; }
  // An Exception of exactly that class with the message.
  static ReadEnd Raises(std::string text) { return {Kind::kException, std::move(text)}; }
  // No exception at all.
  static ReadEnd Completes() { return {Kind::kNothing, {}}; }
};

// A file built by the test and what reading it must give.
struct BuiltRead {
  std::string_view file;
  ValueTable expect;  // checked with ExpectValues
  // Checked against ChildPriorities when given.
  std::optional<std::vector<std::int32_t>> children = std::nullopt;
};

// Loads the file into the reader from a stream in memory, which must raise
// nothing, and checks the values and the children.
void ExpectBuiltRead(TMetaData& reader, const BuiltRead& check);

// One row of a walk table: a fresh key catalogue, a reader of the class and
// ExpectBuiltRead of the row's file, values and children.
template <class Reader>
void ExpectWalk(const WalkCase& c) {
  SCOPED_TRACE(c.name);
  ResetMetaKeyCatalogForTesting();
  Reader reader;
  ExpectBuiltRead(reader, {c.file, c.expect, c.children});
}

// A file whose real bytes stop early and are followed by a long run of zero
// bytes: what a file preallocated by a recorder, or filled up after its
// download broke off, looks like.
struct ZeroTailCase {
  const char* name;
  std::string file;  // the real bytes
  ValueTable expect;
  // The most that may be read beyond the real bytes.
  std::int64_t bound = 64;
};

// The zeros that follow, held in no memory: a walk through them eight bytes
// at a time would read a gigabyte.
inline constexpr std::int64_t kZeroTail = std::int64_t{1} << 30;

// Loads the file and kZeroTail zeros after it into the reader through a
// stream that counts the bytes read. The read may end with an exception,
// as the item allows; the values are checked, and the bytes read must stay
// within the file's size plus the case's bound.
void ExpectZeroTailRead(TMetaData& reader, const ZeroTailCase& check);

template <class Reader>
void ExpectZeroTail(const ZeroTailCase& c) {
  SCOPED_TRACE(c.name);
  ResetMetaKeyCatalogForTesting();
  Reader reader;
  ExpectZeroTailRead(reader, c);
}

// A malformed file and what its read must leave.
struct MalformedRead {
  std::string_view file;
  ReadEnd end;
  std::size_t largestBelow;  // every single allocation during the read is smaller
  const char* boundNote;     // said when one is not
  ValueTable expect;         // the values read before the fault, checked with ExpectValues
  std::optional<std::vector<std::int32_t>> children = std::nullopt;  // ChildPriorities, when given
};

// Loads the file into the reader from a stream in memory under an
// AllocationProbe and checks the end, the bound, the values and the children.
void ExpectMalformedRead(TMetaData& reader, const MalformedRead& check);

}  // namespace brix::testing
