#pragma once

#include <mutex>
#include <utility>

namespace reva {

/// A value that can only be reached with its mutex held.
template <class T>
class Guarded {
 public:
  /// The held lock. It stands in for the value: pass it wherever a `T&` is wanted.
  class [[nodiscard]] Lock {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    operator T&() const { return *value_; }

   private:
    friend Guarded;
    Lock(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}

    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  Lock lock() { return {mutex_, value_}; }

  T copy() const {
    std::lock_guard held{mutex_};
    return value_;
  }

  /// Stores `value` and gives back the one it replaces.
  T replace(T value) { return std::exchange(*lock(), std::move(value)); }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace reva
