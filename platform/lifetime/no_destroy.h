#pragma once

// Holds a process-wide value that is never destroyed, so threads that still
// run while the process exits can go on using it.

#include <utility>

namespace platform {

template <class T>
class NoDestroy {
 public:
  template <class... Args>
  constexpr explicit NoDestroy(Args&&... args) : value_(std::forward<Args>(args)...) {}
  // Leaves value_ alone on purpose.
  ~NoDestroy() {}
  NoDestroy(const NoDestroy&) = delete;
  NoDestroy& operator=(const NoDestroy&) = delete;

  constexpr T& get() noexcept { return value_; }

 private:
  union {
    T value_;
  };
};

}  // namespace platform
