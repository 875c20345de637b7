#pragma once

// The process's one event loop: which thread is the main thread, whether the
// loop runs or has ended, and whether a callback panicked.

#include <source_location>
#include <utility>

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

// Notes that a callback panicked (the panic hook has reported it) and quits
// the loop; the process then exits 101.
void keep_panic() noexcept;
bool panic_kept() noexcept;

// Runs a callback that GTK, WebKit or GLib called: a panic or any other
// exception in it is reported and kept instead of unwinding into C.
template <class F>
void guarded(F&& body, std::source_location where = std::source_location::current()) noexcept {
  if (platform::catch_panic(std::forward<F>(body), where).has_value()) {
    keep_panic();
  }
}

}  // namespace sash::detail
