/*
 * Runs the routine, keeps only whether it failed, then flushes and exits.
 */
#include "src/main/main_routine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/panic/panic.h"
#include "src/logging/service.h"

namespace corvane {

void run_main_routine(const std::function<void()>& routine) {
  const bool failed = platform::catch_panic(routine).has_value();
  if (auto* logger = logging::DESKTOP_LOGGER.get()) {
    logging::flush_log(*logger);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit need not flush stdio, hence the two fflush calls.
  std::_Exit(failed ? FAILED_START_STATUS : 0);
}

}  // namespace corvane
