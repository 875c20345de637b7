#pragma once

// A value that is set at most once and then read without a lock.

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

template <class T>
class OnceCell {
 public:
  OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;

  // False when the cell already holds a value; the argument is then dropped.
  bool set(T value) {
    std::lock_guard lock(mutex_);
    if (ready_.load(std::memory_order_relaxed)) {
      return false;
    }
    value_.emplace(std::move(value));
    ready_.store(true, std::memory_order_release);
    return true;
  }

  const T* get() const noexcept {
    return ready_.load(std::memory_order_acquire) ? &*value_ : nullptr;
  }
  T* get() noexcept { return ready_.load(std::memory_order_acquire) ? &*value_ : nullptr; }

 private:
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  std::optional<T> value_;
};

}  // namespace platform
