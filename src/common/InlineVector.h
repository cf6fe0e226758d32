// A vector of small trivially copyable values that keeps its first value in
// place of the heap pointer and only more than one on the heap. An index of
// many short lists, most of them one value long, then allocates only for the
// longer ones, and each list takes 16 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace brix {

template <class T>
class TInlineVector {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(T*));

 public:
  TInlineVector() = default;
  TInlineVector(TInlineVector&& other) noexcept { TakeFrom(other); }
  TInlineVector& operator=(TInlineVector&& other) noexcept {
    if (this != &other) {
      Release();
      TakeFrom(other);
    }
    return *this;
  }
  TInlineVector(const TInlineVector&) = delete;
  TInlineVector& operator=(const TInlineVector&) = delete;
  ~TInlineVector() { Release(); }

  T* begin() { return Data(); }
  T* end() { return Data() + size_; }
  const T* begin() const { return Data(); }
  const T* end() const { return Data() + size_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return Data()[i]; }
  const T& operator[](std::size_t i) const { return Data()[i]; }
  const T& front() const { return Data()[0]; }
  const T& back() const { return Data()[size_ - 1]; }

  // Doubles the room when full. Throws std::length_error rather than grow
  // past 2^31 values, and then adds nothing.
  void push_back(T value) {
    if (size_ == capacity_) Grow();
    Data()[size_++] = value;
  }
  // Keeps the first count values (count at most size()); the room stays.
  void Truncate(std::size_t count) { size_ = static_cast<std::uint32_t>(count); }

 private:
  T* Data() { return capacity_ > 1 ? heap_ : &inline_; }
  const T* Data() const { return capacity_ > 1 ? heap_ : &inline_; }

  void Grow() {
    const std::uint64_t capacity = std::uint64_t{capacity_} * 2;
    if (capacity > UINT32_MAX) throw std::length_error("Too many values");
    T* grown = new T[capacity];
    std::memcpy(static_cast<void*>(grown), Data(), size_ * sizeof(T));
    Release();
    heap_ = grown;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  void Release() {
    if (capacity_ > 1) delete[] heap_;
    capacity_ = 1;
    inline_ = T{};
  }
  // Takes the other's values over and leaves it empty; this one holds none.
  void TakeFrom(TInlineVector& other) noexcept {
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 1);
    if (capacity_ > 1)
      heap_ = std::exchange(other.heap_, nullptr);
    else
      inline_ = other.inline_;
    other.inline_ = T{};
  }

  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 1;
  union {
    T inline_{};
    T* heap_;
  };
};

}  // namespace brix
