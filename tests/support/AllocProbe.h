// Measures the largest single heap request a piece of code makes, so a test
// can show that a reader given a huge count from a file allocates only what
// the data holds. Every form of the global operator new is replaced in the
// test binaries (AllocProbe.cpp, linked as an object so no linker drops it).
#pragma once

#include <cstddef>

namespace brix::testing {

inline constexpr std::size_t kOneMiB = std::size_t{1} << 20;

// While a probe lives, single requests above kRefusedSize fail (std::bad_alloc,
// or nullptr from the nothrow forms) after they are recorded, so a regression
// that trusts a huge count fails the test instead of exhausting the machine.
// One probe at a time.
class AllocationProbe {
 public:
  static constexpr std::size_t kRefusedSize = std::size_t{256} << 20;

  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // Starts measuring again from zero.
  void Reset();
  // The largest single request since the probe was made or last reset.
  std::size_t Largest() const;
};

}  // namespace brix::testing
