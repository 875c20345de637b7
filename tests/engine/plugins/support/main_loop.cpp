/*
 * Pumps GLib's default main context and checks the condition before the deadline, so a condition
 * that already holds succeeds even with a zero timeout.
 */
#include "tests/engine/plugins/support/main_loop.h"

#include <glib.h>

namespace sash::testing {

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // Does not block, so the deadline is still noticed when no events come; the short sleep keeps
    // an idle wait from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) {
      g_usleep(2000);
    }
  }
  return true;
}

void run_for(std::chrono::milliseconds duration) {
  run_until([] { return false; }, duration);
}

}  // namespace sash::testing
