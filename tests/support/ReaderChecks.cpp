// Shared reader checks; see ReaderChecks.h.
#include "support/ReaderChecks.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "metadata/MetaFileFactory.h"
#include "metadata/Stream.h"
#include "support/AllocProbe.h"
#include "support/ExpectThrow.h"
#include "support/MetadataFixtures.h"
#include "support/ReadCountStream.h"

namespace brix::testing {

// Only direct children are listed; a child's own children are not descended into.
std::vector<std::int32_t> ChildPriorities(const TMetaData& reader) {
  std::vector<std::int32_t> priorities;
  for (std::size_t i = 0; i < reader.Children.Count(); ++i) priorities.push_back(reader.Children[i].Priority);
  return priorities;
}

void ExpectValues(const TMetaData& reader, const ValueTable& expect) {
  // EXPECT rather than ASSERT, so one wrong key does not hide the others, and the key is printed
  // because the values alone would not tell which row failed.
  for (const auto& [key, value] : expect) EXPECT_EQ(reader.GetValue(key), value) << key;
}

namespace {

// The fatal steps of a fixture read; reader stays null when one fails.
void LoadFixture(const FixtureRead& check, std::unique_ptr<TMetaData>& loaded) {
  // A void helper because an ASSERT macro returns from the function it stands in, which a function
  // returning a pointer does not allow. The catalog is reset before the reader is made, so keys
  // from an earlier read cannot affect it.
  ResetMetaKeyCatalogForTesting();
  std::unique_ptr<TMetaData> reader = TMetaFileFactory::CreateForFile(check.readAs);
  ASSERT_NE(reader, nullptr);
  // The dynamic class must match exactly; a class derived from the expected one fails too. The
  // null check has to come first, as typeid of a dereferenced null pointer throws.
  ASSERT_TRUE(typeid(*reader) == check.reader) << typeid(*reader).name();
  ASSERT_NO_THROW(reader->LoadFromFile(MetadataFixturePath(check.file)));
  loaded = std::move(reader);
}

}  // namespace

std::unique_ptr<TMetaData> ExpectFixtureRead(const FixtureRead& check) {
  std::unique_ptr<TMetaData> reader;
  LoadFixture(check, reader);
  // The failed ASSERT has already recorded the failure, so the caller only needs the null.
  if (reader == nullptr) return nullptr;
  ExpectValues(*reader, check.expect);
  // An empty list demands that there be no children, while nullopt skips the check.
  if (check.children) {
    EXPECT_EQ(ChildPriorities(*reader), *check.children);
  }
  return reader;
}

void ExpectBuiltRead(TMetaData& reader, const BuiltRead& check) {
  TMemoryStream stream{std::string(check.file)};
  // A throw ends this function here, so a half-loaded reader is not checked; the calling test
  // itself runs on.
  ASSERT_NO_THROW(reader.LoadFromStream(stream));
  ExpectValues(reader, check.expect);
  if (check.children) {
    EXPECT_EQ(ChildPriorities(reader), *check.children);
  }
}

void ExpectZeroTailRead(TMetaData& reader, const ZeroTailCase& check) {
  TReadCountStream stream(check.file, kZeroTail);
  try {
    reader.LoadFromStream(stream);
  } catch (const std::exception&) {
  }
  ExpectValues(reader, check.expect);
  // The stream counts every request, so bytes read twice count twice. For a 100-byte file with the
  // default bound of 64, at most 164 bytes may be read.
  EXPECT_LE(stream.BytesRead(), static_cast<std::int64_t>(check.file.size()) + check.bound);
}

void ExpectMalformedRead(TMetaData& reader, const MalformedRead& check) {
  TMemoryStream stream{std::string(check.file)};
  // The stream copies the file before the probe exists; the other way round, that copy would be an
  // allocation within the probe's life.
  AllocationProbe probe;
  switch (check.end.kind) {
    case ReadEnd::Kind::kStreamReadError:
      EXPECT_THROW_MSG(reader.LoadFromStream(stream), EStreamReadError, kStreamReadErrorText);
      break;
    case ReadEnd::Kind::kException:
      EXPECT_THROW_MSG(reader.LoadFromStream(stream), Exception, check.end.message);
      break;
    case ReadEnd::Kind::kNothing: EXPECT_NO_THROW(reader.LoadFromStream(stream)); break;
  }
  // Taken before the value checks, which allocate strings of their own. The limit is exclusive: an
  // allocation of exactly largestBelow bytes fails.
  EXPECT_LT(probe.Largest(), check.largestBelow) << check.boundNote;
  ExpectValues(reader, check.expect);
  if (check.children) {
    EXPECT_EQ(ChildPriorities(reader), *check.children);
  }
}

}  // namespace brix::testing
