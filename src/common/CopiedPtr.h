// An owning pointer that copies what it points to, so that a class holding
// a rarely used part behind it stays a copyable value.
#pragma once

#include <memory>

namespace brix {

template <class T>
class TCopiedPtr {
 public:
  TCopiedPtr() = default;
  TCopiedPtr(const TCopiedPtr& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  TCopiedPtr(TCopiedPtr&&) noexcept = default;
  TCopiedPtr& operator=(const TCopiedPtr& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  TCopiedPtr& operator=(TCopiedPtr&&) noexcept = default;

  T* get() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  // The object, made on first use.
  T& Ensure() {
    if (!p_) p_ = std::make_unique<T>();
    return *p_;
  }
  void reset() { p_.reset(); }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace brix
