#pragma once

// The application context is built on a short-lived thread of its own with a
// large stack; the calling thread waits for it.

#include <cstddef>
#include <expected>
#include <functional>
#include <string_view>
#include <system_error>

namespace corvane {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;
inline constexpr std::string_view CONTEXT_THREAD_NAME = "sash-gen-ctx";

enum class ContextThreadOutcome { Finished, Panicked };

// Runs `body` on a new thread named CONTEXT_THREAD_NAME with a stack of
// CONTEXT_THREAD_STACK_BYTES and joins it. A panic or any other exception in
// `body` has been reported by the panic hook on that thread and comes back as
// Panicked. The error is the operating system's when the thread cannot be
// created.
std::expected<ContextThreadOutcome, std::error_code> run_on_context_thread(
    std::function<void()> body);

inline constexpr std::string_view CONTEXT_PANIC_LINE =
    "sash: creating the generated application context panicked\n";

// Start-up's use of the context thread: panics "unable to create thread with
// 8MiB stack: ..." when it cannot start; when `body` panicked, writes
// CONTEXT_PANIC_LINE to standard error and ends the process at once with
// status 101, unwinding nothing.
void run_context_thread_or_exit(std::function<void()> body);

}  // namespace corvane
