#pragma once

// The process's one event loop: which thread is the main thread, whether the
// loop runs or has ended, and the first panic that a callback raised.

#include <functional>
#include <optional>
#include <string>

#include "platform/panic/panic.h"

namespace sash::detail {

// Called once by AppBuilder::build on the thread that will run the loop.
void mark_main_thread() noexcept;

// run() brackets g_main_loop_run with these. `loop_ended` wakes every caller
// waiting on the main thread.
void loop_started(void* main_loop) noexcept;
void loop_ended() noexcept;
bool loop_has_ended() noexcept;

// Quits the loop (when it runs).
void quit_loop() noexcept;

// Keeps the first panic and quits the loop; the process then exits 101.
void keep_panic(std::string message) noexcept;
bool panic_kept() noexcept;

// Runs a callback that GTK, WebKit or GLib called: a panic in it is kept
// instead of unwinding into C.
template <class F>
void guarded(F&& body) noexcept {
  if (std::optional<std::string> message = platform::catch_panic(std::forward<F>(body))) {
    keep_panic(std::move(*message));
  }
}

}  // namespace sash::detail
