/*
 * Turns a decoded record into a log record, with the event kind supplying both level and name. The
 * size check comes first, so oversized text is never copied into the JSON context. A null logger
 * still counts as acceptance.
 */
#include "diagnostics/accept_diagnostic.h"

#include "src/logging/record.h"

namespace corvane::diagnostics {

std::expected<void, std::string_view> accept_diagnostic(const RendererRecord& record,
                                                        std::string_view window_label,
                                                        logging::DesktopLogger* logger) {
  if (exceeds_size_limit(record)) {
    return std::unexpected(SIZE_LIMIT_ERROR);
  }
  nlohmann::json context = diagnostic_context(record, window_label);
  if (logger != nullptr) {
    logging::enqueue_record(
        *logger, logging::build_record(event_level(record.event), event_name(record.event),
                                       record.message, std::move(context)));
  }
  return {};
}

}  // namespace corvane::diagnostics
