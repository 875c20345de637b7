#pragma once

// Runs the default main context until a condition holds, for tests that wait
// on GTK or D-Bus events.

#include <chrono>
#include <functional>

namespace sash::testing {

// True when `done` became true before the timeout.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Runs the main context for the given time.
void run_for(std::chrono::milliseconds duration);

}  // namespace sash::testing
