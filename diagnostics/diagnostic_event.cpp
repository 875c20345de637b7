/*
 * Converts between event kinds and their text through arrays indexed by the enum's numeric value.
 * The enumerators, the names and the levels therefore have to keep one common order.
 */
#include "diagnostics/diagnostic_event.h"

#include <nlohmann/json.hpp>

#include "diagnostics/json_decode_error.h"

namespace corvane::diagnostics {
namespace {

constexpr std::string_view kExpectedEvent = "enum DiagnosticEvent";

// The match is exact, and its position becomes the kind: "page_started" sits at index 7, which is
// PageStarted, whose level is "INFO".
std::expected<DiagnosticEvent, std::string> event_named(std::string_view name) {
  for (std::size_t i = 0; i < DIAGNOSTIC_EVENT_NAMES.size(); ++i) {
    if (DIAGNOSTIC_EVENT_NAMES[i] == name) {
      return static_cast<DiagnosticEvent>(i);
    }
  }
  return std::unexpected(unknown_variant(name, DIAGNOSTIC_EVENT_NAMES));
}

}  // namespace

// The index is not range-checked, so the argument has to be one of the declared enumerators.
std::string_view event_name(DiagnosticEvent event) noexcept {
  return DIAGNOSTIC_EVENT_NAMES[static_cast<std::size_t>(event)];
}

std::string_view event_level(DiagnosticEvent event) noexcept {
  return DIAGNOSTIC_EVENT_LEVELS[static_cast<std::size_t>(event)];
}

std::expected<DiagnosticEvent, std::string> parse_diagnostic_event(const nlohmann::json& value) {
  if (value.is_string()) {
    return event_named(value.get_ref<const std::string&>());
  }
  if (!value.is_object()) {
    return std::unexpected(invalid_type(value, kExpectedEvent));
  }
  // Rules out the empty object before its first entry is read.
  if (value.size() != 1) {
    return std::unexpected(invalid_value("map with " + std::to_string(value.size()) + " entries",
                                         "map with a single key"));
  }
  const auto entry = value.begin();
  auto event = event_named(entry.key());
  if (!event) {
    return event;
  }
  // The name was checked first, so an unknown name with a non-null value is reported as an unknown
  // variant.
  if (!entry.value().is_null()) {
    return std::unexpected(invalid_type(entry.value(), "unit variant"));
  }
  return event;
}

}  // namespace corvane::diagnostics
