/*
 * Hands one record to the desktop logger. The record is built only when a logger exists, so calls
 * before that cost almost nothing.
 */
#include "src/main/desktop_event.h"

#include "src/logging/record.h"
#include "src/logging/service.h"

namespace corvane {

void write_desktop_event(std::string_view level, std::string_view msg, std::string_view message,
                         nlohmann::json context) {
  if (auto* logger = logging::DESKTOP_LOGGER.get()) {
    logging::enqueue_record(*logger,
                            logging::build_record(level, msg, message, std::move(context)));
  }
}

}  // namespace corvane
