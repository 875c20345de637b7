#pragma once

// Running code on the main thread, the only thread that touches GTK and
// WebKit. `post` queues and returns; `invoke` waits for the result. Both run
// the code inline when called on the main thread. Once the event loop has
// ended, neither queues anything: `post` answers false and `invoke` an Error,
// so that no caller hangs on a loop that is gone. Thread-safe.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "framework/error.h"

namespace sash {

// True on the thread that built the App (the GTK main thread).
bool on_main_thread() noexcept;

// Queues `task` to the main loop (or runs it now on the main thread). False
// when the loop has ended and the task was dropped.
bool post(std::function<void()> task);

namespace detail {
// Queues `task` to the main loop, even when called on the main thread. False
// when the loop has ended.
bool enqueue(std::function<void()> task);

// Runs `task` on the main thread and waits for it. False when the loop ended
// before the task ran.
bool run_and_wait(const std::function<void()>& task);

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};
}  // namespace detail

// Runs `task` on the main thread and returns what it returned, as a Result
// (a task that returns a Result gives that Result).
template <class F>
auto invoke(F&& task) {
  using R = std::invoke_result_t<F&>;
  using Out = std::conditional_t<detail::IsResult<R>::value, R, Result<R>>;
  if (on_main_thread()) {
    if constexpr (std::is_void_v<R>) {
      task();
      return Out{};
    } else {
      return Out(task());
    }
  }
  if constexpr (std::is_void_v<R>) {
    if (!detail::run_and_wait([&task] { task(); })) {
      return Out(fail("the event loop has ended"));
    }
    return Out{};
  } else {
    std::optional<R> value;
    if (!detail::run_and_wait([&task, &value] { value.emplace(task()); })) {
      return Out(fail("the event loop has ended"));
    }
    return Out(std::move(*value));
  }
}

}  // namespace sash
