// The replaced global operator new and delete behind AllocationProbe. Every
// request goes to malloc (posix_memalign when over-aligned) after its size is
// recorded; every delete frees. This also holds under AddressSanitizer: the
// program's own operator new takes precedence over the runtime's, and the
// runtime still checks the malloc and free underneath.
#include "support/AllocProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Sends the forms of new through Allocate, which notes the size in a process-wide maximum, refuses
// sizes above kRefusedSize while the flag is set, and otherwise takes the memory from TryAllocate.
// AllocationProbe keeps no data of its own: its constructor zeroes the maximum and then raises the
// flag, and its destructor lowers the flag. Two overlapping probes would therefore reset each
// other's maximum, and the first to end would lift the refusal for both. Both variables are
// atomics with constant initial values, so allocations made by other threads or before main find
// them ready.
std::atomic<std::size_t> largestRequest{0};
std::atomic<bool> refusingHuge{false};

// Records the request; false when it is to be refused.
bool Record(std::size_t size) {
  std::size_t seen = largestRequest.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop stops once another thread has stored a size at
  // least as large. A smaller request thus cannot overwrite a larger one.
  while (size > seen && !largestRequest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  // The limit itself passes: 268435456 bytes are granted, 268435457 are refused.
  return !(refusingHuge.load(std::memory_order_relaxed) &&
           size > brix::testing::AllocationProbe::kRefusedSize);
}

void* TryAllocate(std::size_t size, std::size_t alignment) {
  // new must return a non-null pointer even for zero bytes, while malloc(0) may return null, which
  // Allocate would take for exhaustion.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (!Record(size)) throw std::bad_alloc();
  // The usual protocol of operator new: the handler may free memory, after which the request is
  // tried again, until it succeeds, the handler throws or none is installed. A refused size never
  // reaches the handler.
  for (;;) {
    if (void* p = TryAllocate(size, alignment)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// Catches what Allocate or an installed handler throws, since an exception leaving a noexcept
// function would end the process.
void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

namespace brix::testing {

AllocationProbe::AllocationProbe() {
  Reset();
  refusingHuge.store(true);
}

AllocationProbe::~AllocationProbe() { refusingHuge.store(false); }

void AllocationProbe::Reset() { largestRequest.store(0); }

std::size_t AllocationProbe::Largest() const { return largestRequest.load(); }

}  // namespace brix::testing

void* operator new(std::size_t n) { return Allocate(n, kPlain); }
void* operator new[](std::size_t n) { return Allocate(n, kPlain); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return AllocateNoThrow(n, kPlain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return AllocateNoThrow(n, kPlain); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(n, static_cast<std::size_t>(a));
}

// Memory from malloc and from posix_memalign is both released by free, so the forms of delete need
// neither size nor alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
