// Byte streams over memory, a file and a window: typed reads in both byte
// orders, the one read error for short data, seeks, the file buffer, and the
// shared guards (block copies, offset sums, doubles made integers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "metadata/Stream.h"
#include "support/AllocProbe.h"
#include "support/ExpectThrow.h"
#include "support/FakeSystemCalls.h"
#include "support/TempTree.h"

namespace brix {
namespace {

using std::string_literals::operator""s;
using testing::AllocationProbe;
using testing::FakeSystemCalls;
using testing::kOneMiB;
using testing::SysCall;
using testing::SystemCallsGuard;
using testing::TempTree;

const std::string kEight = "\x01\x02\x03\x04\x05\x06\x07\x08";

// Byte i of the test files: a pattern that tells every position apart within
// 251 bytes.
char PatternByte(std::int64_t i) { return static_cast<char>((i * 7 + 3) % 251); }

std::string Pattern(std::int64_t size) {
  std::string s(static_cast<std::size_t>(size), '\0');
  for (std::int64_t i = 0; i < size; ++i) s[static_cast<std::size_t>(i)] = PatternByte(i);
  return s;
}

TEST(Stream, TypedReadsInBothByteOrders) {
  struct Case {
    const char* Label;
    std::function<std::uint64_t(TStream&)> Read;
    std::uint64_t Value;
    std::int64_t End;
  } cases[] = {
      {"u8", [](TStream& s) { return s.ReadU8(); }, 0x01, 1},
      {"u16 le", [](TStream& s) { return s.ReadU16LE(); }, 0x0201, 2},
      {"u16 be", [](TStream& s) { return s.ReadU16BE(); }, 0x0102, 2},
      {"u32 le", [](TStream& s) { return s.ReadU32LE(); }, 0x04030201, 4},
      {"u32 be", [](TStream& s) { return s.ReadU32BE(); }, 0x01020304, 4},
      {"u64 le", [](TStream& s) { return s.ReadU64LE(); }, 0x0807060504030201, 8},
      {"u64 be", [](TStream& s) { return s.ReadU64BE(); }, 0x0102030405060708, 8},
      {"u16 chosen be", [](TStream& s) { return s.ReadU16(true); }, 0x0102, 2},
      {"u16 chosen le", [](TStream& s) { return s.ReadU16(false); }, 0x0201, 2},
      {"u32 chosen be", [](TStream& s) { return s.ReadU32(true); }, 0x01020304, 4},
      {"u32 chosen le", [](TStream& s) { return s.ReadU32(false); }, 0x04030201, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TMemoryStream stream(kEight);
    EXPECT_EQ(c.Read(stream), c.Value);
    EXPECT_EQ(stream.Position(), c.End);

    // One byte short: the one read error, and the position at the end.
    TMemoryStream shorter(kEight.substr(0, static_cast<std::size_t>(c.End - 1)));
    EXPECT_THROW_MSG(c.Read(shorter), EStreamReadError, "Stream read error");
    EXPECT_EQ(shorter.Position(), shorter.Size());
  }
  // High bits survive (no sign extension on the way).
  TMemoryStream ones(std::string(8, '\xFF'));
  EXPECT_EQ(ones.ReadU64BE(), std::numeric_limits<std::uint64_t>::max());
}

TEST(Stream, SeekReadAndRemaining) {
  TMemoryStream stream("abcdef");
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(stream.Remaining(), 6);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(stream.Read(buffer, 8), 2u);
  EXPECT_EQ(stream.Read(buffer, 8), 0u);
  EXPECT_EQ(stream.Remaining(), 0);

  // Beyond the end is a position; reads there give nothing.
  stream.Seek(100);
  EXPECT_EQ(stream.Position(), 100);
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(stream.Read(buffer, 1), 0u);
  EXPECT_EQ(stream.ReadBytes(10), "");
  EXPECT_THROW(stream.ReadU8(), EStreamReadError);

  EXPECT_THROW_MSG(stream.Seek(-1), EStreamReadError, "Stream read error");
  EXPECT_THROW(stream.Seek(std::numeric_limits<std::int64_t>::min()), EStreamReadError);
  stream.Seek(2);
  EXPECT_EQ(stream.ReadBytes(3), "cde");
  EXPECT_EQ(stream.ReadBytes(std::numeric_limits<std::uint64_t>::max()), "f");
}

TEST(Stream, EmptyMemoryStream) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.ReadBytes(4), "");
  EXPECT_THROW(stream.ReadU8(), EStreamReadError);
}

TEST(Stream, FileStreamLargerThanItsBuffer) {
  TempTree tree;
  const std::int64_t size = 40000;
  tree.WriteFile("data.bin", Pattern(size));
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  TFileStream stream(tree.Path("data.bin"));
  EXPECT_EQ(stream.Size(), size);

  // A number across the buffer's edge.
  stream.Seek(16382);
  std::uint32_t expected = 0;
  for (int i = 3; i >= 0; --i)
    expected = (expected << 8) | static_cast<unsigned char>(PatternByte(16382 + i));
  EXPECT_EQ(stream.ReadU32LE(), expected);

  // Seeks inside the buffer read nothing from the file.
  stream.Seek(16390);
  const int reads = fake.Calls(SysCall::Pread);
  for (std::int64_t at : {16400, 16390, 20000, 16384}) {
    stream.Seek(at);
    EXPECT_EQ(stream.ReadU8(), static_cast<unsigned char>(PatternByte(at)));
  }
  EXPECT_EQ(fake.Calls(SysCall::Pread), reads);

  // Back to the start, and a read larger than the buffer.
  stream.Seek(10);
  const std::string big = stream.ReadBytes(30000);
  EXPECT_EQ(big, Pattern(size).substr(10, 30000));
  EXPECT_EQ(stream.Position(), 30010);

  // The tail, then short.
  stream.Seek(size - 2);
  EXPECT_EQ(stream.ReadBytes(10), Pattern(size).substr(size - 2));
  stream.Seek(size - 3);
  EXPECT_THROW(stream.ReadU32BE(), EStreamReadError);
}

// A walk over chunk headers (read a few bytes, pass over the rest) reads
// little more than the headers: refills after a jump are small and grow only
// while the reads stay sequential.
TEST(Stream, FileStreamWalkOverChunksReadsLittle) {
  TempTree tree;
  const std::int64_t size = 2 << 20;
  tree.WriteFile("chunks.bin", Pattern(size));
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  TFileStream stream(tree.Path("chunks.bin"));
  std::int64_t headers = 0;
  for (std::int64_t at = 0; size - at >= 8; at += 8192) {
    stream.Seek(at);
    EXPECT_EQ(stream.ReadBytes(8), Pattern(size).substr(static_cast<std::size_t>(at), 8));
    ++headers;
  }
  EXPECT_LT(fake.BytesRead(), static_cast<std::uint64_t>(16384 + headers * 64));
  // Sequential reads still come in whole buffers.
  stream.Seek(100000);
  const int before = fake.Calls(SysCall::Pread);
  for (int i = 0; i < 64; ++i) stream.ReadBytes(1000);
  EXPECT_LT(fake.Calls(SysCall::Pread) - before, 12);
}

TEST(Stream, FileStreamBeyondFourGigabytes) {
  TempTree tree;
  const std::int64_t offset = (std::int64_t{1} << 32) + 5;
  tree.WriteSparseFile("big.bin", offset + 8, offset, kEight);
  TFileStream stream(tree.Path("big.bin"));
  EXPECT_EQ(stream.Size(), offset + 8);
  stream.Seek(offset);
  EXPECT_EQ(stream.ReadU64BE(), 0x0102030405060708u);
  stream.Seek(offset - 2);
  EXPECT_EQ(stream.ReadU32BE(), 0x00000102u);
}

TEST(Stream, FileStreamThatShrinksGivesAShortRead) {
  TempTree tree;
  tree.WriteFile("data.bin", Pattern(100));
  TFileStream stream(tree.Path("data.bin"));
  tree.WriteFile("data.bin", Pattern(10));
  stream.Seek(50);
  EXPECT_EQ(stream.Remaining(), 50);
  EXPECT_THROW(stream.ReadU32LE(), EStreamReadError);
  char buffer[4];
  stream.Seek(8);
  EXPECT_EQ(stream.Read(buffer, 4), 2u);
}

TEST(Stream, FileStreamOpensRegularFilesOnly) {
  TempTree tree;
  tree.MakeDir("folder");
  EXPECT_THROW(TFileStream stream(tree.Path("missing.bin")), EFileError);
  EXPECT_THROW(TFileStream stream(tree.Path("folder")), EFileError);
}

// A file whose size the caller knows from listing its folder is opened
// without asking for its size or type. The size bounds what is read; a file
// that changed since gives only the bytes it holds now, and something else
// at the path gives failed reads.
TEST(Stream, ListedFileStream) {
  TempTree tree;
  tree.WriteFile("data.bin", Pattern(1000));
  tree.MakeDir("folder");
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  struct Case {
    const char* Label;
    std::int64_t Listed;
    std::int64_t Read;
  } cases[] = {{"as listed", 1000, 1000}, {"grown since", 600, 600}, {"shrunk since", 5000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::uint64_t before = fake.BytesRead();
    TFileStream stream(tree.Path("data.bin"), c.Listed);
    EXPECT_EQ(stream.Size(), c.Listed);
    EXPECT_EQ(stream.ReadBytes(6000), Pattern(c.Read));
    EXPECT_EQ(fake.BytesRead() - before, static_cast<std::uint64_t>(c.Read)) << "nothing past the size";
    stream.Seek(c.Read - 2);
    EXPECT_THROW(stream.ReadU32LE(), EStreamReadError);
  }
  EXPECT_EQ(fake.Calls(SysCall::Fstat), 0);

  TFileStream folder(tree.Path("folder"), 100);
  EXPECT_THROW(folder.ReadU8(), EStreamReadError);
  EXPECT_THROW(TFileStream(tree.Path("missing.bin"), 100), EFileError);
  // A negative size is none: the file is looked at as by the plain open.
  TFileStream unknown(tree.Path("data.bin"), -1);
  EXPECT_EQ(unknown.Size(), 1000);
  EXPECT_THROW(TFileStream(tree.Path("folder"), -1), EFileError);
}

// A large read from a listed file that shrank since allocates what the file
// holds, not what the listing said: the size is looked at again first.
TEST(Stream, LargeReadOfAShrunkListedFile) {
  TempTree tree;
  const std::int64_t size = 100000;
  tree.WriteFile("data.bin", Pattern(size));
  FakeSystemCalls fake;
  SystemCallsGuard guard(fake);
  const std::int64_t listed = std::int64_t{200} << 20;

  TFileStream stream(tree.Path("data.bin"), listed);
  stream.Seek(10);
  AllocationProbe probe;
  EXPECT_EQ(stream.ReadBytes(static_cast<std::uint64_t>(listed)), Pattern(size).substr(10));
  EXPECT_LT(probe.Largest(), kOneMiB);
  EXPECT_EQ(stream.Size(), size);
  EXPECT_EQ(fake.Calls(SysCall::Fstat), 1);

  TFileStream copied(tree.Path("data.bin"), listed);
  probe.Reset();
  EXPECT_THROW(CopyBlock(copied, listed), EStreamReadError);
  EXPECT_LT(probe.Largest(), kOneMiB);
  // Through a window, too.
  TFileStream windowed(tree.Path("data.bin"), listed);
  TStreamWindow window(windowed, 50000, listed);
  probe.Reset();
  EXPECT_EQ(window.ReadBytes(static_cast<std::uint64_t>(listed)), Pattern(size).substr(50000));
  EXPECT_LT(probe.Largest(), kOneMiB);

  // A small read asks nothing more.
  const int fstats = fake.Calls(SysCall::Fstat);
  TFileStream small(tree.Path("data.bin"), listed);
  EXPECT_EQ(small.ReadBytes(100), Pattern(100));
  EXPECT_EQ(fake.Calls(SysCall::Fstat), fstats);
}

// File streams read one after another share one buffer: reading a small
// file allocates nothing of the buffer's size. A stream opened while another
// reads gets a buffer of its own, no larger than its file, and each reads
// its own bytes.
TEST(Stream, FileStreamsShareTheirBuffer) {
  TempTree tree;
  const std::string b = Pattern(3000).substr(1000, 200);
  tree.WriteFile("a.bin", Pattern(300));
  tree.WriteFile("b.bin", b);
  {
    TFileStream first(tree.Path("a.bin"));
    EXPECT_EQ(first.ReadBytes(4), Pattern(4));
  }
  AllocationProbe probe;
  for (int i = 0; i < 3; ++i) {
    TFileStream again(tree.Path("a.bin"), 300);
    again.Seek(100);
    EXPECT_EQ(again.ReadBytes(10), Pattern(110).substr(100));
  }
  EXPECT_LT(probe.Largest(), 1000U);

  TFileStream outer(tree.Path("a.bin"));
  EXPECT_EQ(outer.ReadU8(), static_cast<unsigned char>(PatternByte(0)));
  {
    probe.Reset();
    TFileStream inner(tree.Path("b.bin"));
    EXPECT_EQ(inner.ReadBytes(300), b);
    EXPECT_LT(probe.Largest(), 1000U);
    outer.Seek(299);
    EXPECT_EQ(outer.ReadU8(), static_cast<unsigned char>(PatternByte(299)));
  }
  outer.Seek(150);
  EXPECT_EQ(outer.ReadBytes(3), Pattern(153).substr(150));
}

TEST(Stream, WindowOntoAnotherStream) {
  TMemoryStream base("0123456789");
  struct Case {
    std::int64_t Offset, Length, Size;
    std::string Bytes;
  } cases[] = {
      {2, 4, 4, "2345"}, {0, 10, 10, "0123456789"}, {7, 100, 3, "789"}, {10, 5, 0, ""},
      {20, 5, 0, ""},    {-3, 4, 4, "0123"},        {3, -1, 0, ""},     {4, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Offset) + "+" + std::to_string(c.Length));
    TStreamWindow window(base, c.Offset, c.Length);
    EXPECT_EQ(window.Size(), c.Size);
    EXPECT_EQ(window.ReadBytes(1000), c.Bytes);
    EXPECT_THROW(window.ReadU8(), EStreamReadError);
  }

  TStreamWindow window(base, 4, 4);
  window.Seek(2);
  EXPECT_EQ(window.ReadU16BE(), ('6' << 8) | '7');
  EXPECT_THROW(window.ReadU16LE(), EStreamReadError);
  // A window of a window.
  TStreamWindow inner(window, 1, 2);
  EXPECT_EQ(inner.ReadBytes(5), "56");
}

TEST(Stream, CopyBlockChecksBeforeItAllocates) {
  struct Case {
    const char* Label;
    std::int64_t Start, N;
    bool Throws;
  } cases[] = {
      {"whole rest", 2, 8, false},
      {"nothing", 4, 0, false},
      {"nothing at the end", 10, 0, false},
      {"one past the rest", 2, 9, true},
      {"negative", 2, -1, true},
      {"most negative", 2, std::numeric_limits<std::int64_t>::min(), true},
      {"huge", 2, std::numeric_limits<std::int64_t>::max(), true},
      {"a terabyte", 0, std::int64_t{1} << 40, true},
      {"past the end", 20, 0, false},
      {"past the end, one byte", 20, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    TMemoryStream stream("0123456789");
    stream.Seek(c.Start);
    AllocationProbe probe;
    if (c.Throws) {
      EXPECT_THROW_MSG(CopyBlock(stream, c.N), EStreamReadError, "Stream read error");
      EXPECT_LT(probe.Largest(), kOneMiB);
    } else {
      const auto block = CopyBlock(stream, c.N);
      EXPECT_EQ(block->Position(), 0);
      EXPECT_EQ(block->Size(), c.N);
      EXPECT_EQ(block->Bytes(),
                std::string("0123456789")
                    .substr(std::min<std::size_t>(c.Start, 10), static_cast<std::size_t>(c.N)));
      EXPECT_EQ(stream.Position(), c.Start + c.N);
    }
    // A block stream takes the same bytes, or fails the same way.
    stream.Seek(c.Start);
    if (c.Throws) {
      EXPECT_THROW_MSG(TBlockStream(stream, c.N), EStreamReadError, "Stream read error");
      EXPECT_LT(probe.Largest(), kOneMiB);
    } else {
      const TBlockStream block(stream, c.N);
      EXPECT_EQ(block.Position(), 0);
      EXPECT_EQ(block.Size(), c.N);
      EXPECT_EQ(block.Bytes(),
                std::string("0123456789")
                    .substr(std::min<std::size_t>(c.Start, 10), static_cast<std::size_t>(c.N)));
      EXPECT_EQ(stream.Position(), c.Start + c.N);
    }
  }
}

// A block the stream holds in memory is read where it is; any other is
// copied. Both give the same bytes and move the stream alike.
TEST(Stream, BlockStreamReadsHeldBytesInPlace) {
  TMemoryStream memory("0123456789");
  memory.Seek(2);
  {
    const TBlockStream block(memory, 5);
    EXPECT_EQ(block.Bytes(), "23456");
    EXPECT_EQ(block.Bytes().data(), memory.Bytes().data() + 2);
    EXPECT_EQ(memory.Position(), 7);
  }
  // A block of a block, and the typed reads of one.
  memory.Seek(0);
  TBlockStream outer(memory, 10);
  outer.Seek(4);
  TBlockStream inner(outer, 4);
  EXPECT_EQ(inner.Bytes().data(), memory.Bytes().data() + 4);
  EXPECT_EQ(inner.ReadU16BE(), ('4' << 8) | '5');
  EXPECT_EQ(inner.ReadU16LE(), ('7' << 8) | '6');
  EXPECT_THROW(inner.ReadU8(), EStreamReadError);
  EXPECT_EQ(inner.Position(), 4);

  TempTree tree;
  tree.WriteFile("a.bin", Pattern(40000));
  TFileStream file(tree.Path("a.bin"), 40000);
  EXPECT_EQ(file.HeldBytes(4), nullptr) << "nothing read yet";
  EXPECT_EQ(file.ReadU8(), static_cast<unsigned char>(PatternByte(0)));
  ASSERT_NE(file.HeldBytes(100), nullptr);
  EXPECT_EQ(std::string(file.HeldBytes(100), 100), Pattern(101).substr(1));
  EXPECT_EQ(file.HeldBytes(0), nullptr);
  EXPECT_EQ(file.Position(), 1) << "HeldBytes does not move the stream";
  {
    AllocationProbe probe;
    const TBlockStream held(file, 1000);
    EXPECT_LT(probe.Largest(), 1000U) << "no copy of bytes in the buffer";
    EXPECT_EQ(held.Bytes(), Pattern(1001).substr(1));
    EXPECT_EQ(file.Position(), 1001);
  }
  // Past the buffer: copied, from the file.
  file.Seek(30000);
  const TBlockStream copied(file, 10000);
  EXPECT_EQ(copied.Bytes(), Pattern(40000).substr(30000));
  EXPECT_EQ(file.Position(), 40000);
  file.Seek(39990);
  EXPECT_THROW(TBlockStream(file, 11), EStreamReadError);

  // Through a window, which moves its base stream past the bytes.
  TStreamWindow window(memory, 3, 5);
  window.Seek(1);
  const TBlockStream viewed(window, 3);
  EXPECT_EQ(viewed.Bytes(), "456");
  EXPECT_EQ(viewed.Bytes().data(), memory.Bytes().data() + 4);
  EXPECT_EQ(window.Position(), 4);
  EXPECT_EQ(memory.Position(), 7);
}

// A block read in place borrows its bytes: once the file stream that holds
// them is read again, which may refill its buffer, every read of the block
// throws, whether the block was taken directly, through a window or from
// another block. Bytes in memory never move, and a copy is the block's own:
// those blocks read on.
TEST(Stream, BlockReadAfterItsStreamWasReadThrows) {
  TempTree tree;
  tree.WriteFile("a.bin", Pattern(40000));
  const std::string pattern = Pattern(40000);
  // Each way of reading the block once its stream moved.
  const std::pair<const char*, std::function<void(TBlockStream&)>> reads[] = {
      {"Read", [](TBlockStream& b) { b.ReadU8(); }},
      {"ReadBytes", [](TBlockStream& b) { b.ReadBytes(2); }},
      {"HeldBytes", [](TBlockStream& b) { b.HeldBytes(1); }},
      {"Bytes", [](TBlockStream& b) { b.Bytes(); }},
      {"a block of it", [](TBlockStream& b) { TBlockStream(b, 1); }},
  };
  // Each way the stream moves: a read in its buffer, one past it, a large
  // one that bypasses it, and a read through a window onto it.
  const std::pair<const char*, std::function<void(TFileStream&)>> moves[] = {
      {"in the buffer", [](TFileStream& f) { f.ReadU8(); }},
      {"past the buffer",
       [](TFileStream& f) {
         f.Seek(30000);
         f.ReadU8();
       }},
      {"bypassing the buffer",
       [](TFileStream& f) {
         f.Seek(0);
         f.ReadBytes(20000);
       }},
      {"through a window", [](TFileStream& f) { TStreamWindow(f, 0, 10).ReadU8(); }},
  };
  for (const auto& [how, move] : moves) {
    for (const auto& [what, read] : reads) {
      SCOPED_TRACE(std::string(what) + ", the file read " + how);
      TFileStream file(tree.Path("a.bin"), 40000);
      file.ReadU8();
      TBlockStream block(file, 100);
      ASSERT_EQ(block.Bytes().data(), file.HeldBytes(1) - 100) << "read in place";
      EXPECT_EQ(block.ReadU8(), static_cast<unsigned char>(PatternByte(1)));
      move(file);
      EXPECT_THROW_MSG(read(block), EStreamBorrowError, kStreamBorrowErrorText);
    }
  }

  // Taken through a window, and a block of that block: both borrow the
  // file's buffer.
  TFileStream file(tree.Path("a.bin"), 40000);
  file.ReadU8();
  TStreamWindow window(file, 10, 1000);
  TBlockStream outer(window, 100);
  TBlockStream inner(outer, 10);
  EXPECT_EQ(inner.Bytes(), pattern.substr(10, 10));
  file.Seek(0);
  file.ReadU8();
  EXPECT_THROW_MSG(outer.ReadU8(), EStreamBorrowError, kStreamBorrowErrorText);
  EXPECT_THROW_MSG(inner.ReadU8(), EStreamBorrowError, kStreamBorrowErrorText);

  // Used as it must be: the stream read only before the block and after it.
  file.Seek(0);
  file.ReadU8();
  {
    TBlockStream block(file, 100);
    EXPECT_EQ(block.ReadBytes(100), pattern.substr(1, 100));
  }
  EXPECT_EQ(file.ReadU8(), static_cast<unsigned char>(PatternByte(101)));
  EXPECT_EQ(TBlockStream(file, 5).Bytes(), pattern.substr(102, 5));

  // A copy is the block's own.
  file.Seek(30000);
  TBlockStream copied(file, 10);
  EXPECT_NE(copied.Bytes().data(), file.HeldBytes(1) - 10) << "copied";
  file.Seek(0);
  file.ReadU8();
  EXPECT_EQ(copied.ReadBytes(10), pattern.substr(30000, 10));

  // Bytes in memory stay where they are.
  TMemoryStream memory(pattern.substr(0, 100));
  TBlockStream ofMemory(memory, 10);
  TBlockStream ofThat(ofMemory, 5);
  memory.ReadBytes(50);
  ofMemory.Seek(0);
  EXPECT_EQ(ofMemory.ReadBytes(10), pattern.substr(0, 10));
  EXPECT_EQ(ofThat.ReadBytes(5), pattern.substr(0, 5));
}

TEST(Stream, OffsetAddOverflowIsPastTheEnd) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t Offset, Delta, Sum;
  } cases[] = {
      {10, 20, 30},       {10, -20, -10},      {0, kMax, kMax},     {1, kMax, kMax},
      {kMax, kMax, kMax}, {kMax - 5, 5, kMax}, {kMax - 5, 6, kMax}, {0xFFFFFFFF, 0xFFFFFFFF, 0x1FFFFFFFE},
      {kMin, -1, kMax},   {-1, kMin, kMax},    {kMin, kMax, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Offset) + " + " + std::to_string(c.Delta));
    EXPECT_EQ(OffsetAdd(c.Offset, c.Delta), c.Sum);
  }
  // The stream treats the saturated sum as a position past its end.
  TMemoryStream stream("abc");
  stream.Seek(OffsetAdd(2, kMax));
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_THROW(stream.ReadU8(), EStreamReadError);
}

TEST(Stream, DoublesBecomeIntegersHalfToEven) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double Value;
    bool Ok32;
    std::int32_t As32;
    bool Ok64;
    std::int64_t As64;
  } cases[] = {
      {0.5, true, 0, true, 0},
      {1.5, true, 2, true, 2},
      {2.5, true, 2, true, 2},
      {-0.5, true, 0, true, 0},
      {-1.5, true, -2, true, -2},
      {-2.5, true, -2, true, -2},
      {2.4999, true, 2, true, 2},
      {2.5001, true, 3, true, 3},
      {-0.0, true, 0, true, 0},
      {nan, false, 0, false, 0},
      {inf, false, 0, false, 0},
      {-inf, false, 0, false, 0},
      {2147483647.0, true, 2147483647, true, 2147483647},
      {2147483647.4, true, 2147483647, true, 2147483647},
      {2147483647.5, false, 0, true, 2147483648},
      {-2147483648.0, true, INT32_MIN, true, -2147483648LL},
      {-2147483648.5, true, INT32_MIN, true, -2147483648LL},
      {-2147483649.0, false, 0, true, -2147483649LL},
      {9223372036854775808.0, false, 0, false, 0},
      {-9223372036854775808.0, false, 0, true, std::numeric_limits<std::int64_t>::min()},
      {9223372036854774784.0, false, 0, true, 9223372036854774784LL},
      {1e300, false, 0, false, 0},
      {-1e300, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    std::int32_t as32 = 77;
    std::int64_t as64 = 77;
    EXPECT_EQ(DoubleToInt32(c.Value, as32), c.Ok32);
    if (c.Ok32) {
      EXPECT_EQ(as32, c.As32);
    }
    EXPECT_EQ(DoubleToInt64(c.Value, as64), c.Ok64);
    if (c.Ok64) {
      EXPECT_EQ(as64, c.As64);
    }
  }
}

}  // namespace
}  // namespace brix
