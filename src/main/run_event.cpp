/*
 * Acts on the exit event alone: it queues the last record before flushing, so that the flush can
 * cover it.
 */
#include "src/main/run_event.h"

#include "src/logging/service.h"
#include "src/main/desktop_event.h"

namespace corvane {

void handle_run_event(const sash::App&, const sash::RunEvent& event) {
  if (event.kind != sash::RunEvent::Kind::Exit) {
    return;
  }
  write_desktop_event("INFO", "app_exited", "", nullptr);
  if (auto* logger = logging::DESKTOP_LOGGER.get()) {
    logging::flush_log(*logger);
  }
}

}  // namespace corvane
