#pragma once

// How the process's main routine ends the process.

#include <functional>

namespace corvane {

inline constexpr int FAILED_START_STATUS = 101;

// Runs `routine` on the main thread. A panic or any other exception that
// leaves it has been reported by the panic hook and ends the process with
// FAILED_START_STATUS; returning ends it with 0. Either way the desktop log
// is flushed first and no static destructor runs: other threads may still be
// logging.
[[noreturn]] void run_main_routine(const std::function<void()>& routine);

}  // namespace corvane
