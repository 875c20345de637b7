#pragma once

// The kinds of event that a page reports through record_diagnostic, each with
// the level and event name its log record gets.

#include <array>
#include <cstddef>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace corvane::diagnostics {

enum class DiagnosticEvent {
  ConsoleError,
  ConsoleWarn,
  UncaughtError,
  UnhandledRejection,
  ResourceLoadFailed,
  HttpFailure,
  NetworkFailure,
  PageStarted,
  PageHidden,
  PageShown,
  NetworkOnline,
  NetworkOffline,
  VisibilityChanged,
  LogRecordsDropped,
};

inline constexpr std::size_t kDiagnosticEventCount = 14;

// Indexed by the kind; the JSON name of a kind is its event name.
inline constexpr std::array<std::string_view, kDiagnosticEventCount> DIAGNOSTIC_EVENT_NAMES = {
    "console_error",        "console_warn",        "uncaught_error",  "unhandled_rejection",
    "resource_load_failed", "http_failure",        "network_failure", "page_started",
    "page_hidden",          "page_shown",          "network_online",  "network_offline",
    "visibility_changed",   "log_records_dropped",
};

inline constexpr std::array<std::string_view, kDiagnosticEventCount> DIAGNOSTIC_EVENT_LEVELS = {
    "ERROR", "WARN", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR",
    "INFO",  "INFO", "INFO",  "INFO",  "WARN",  "INFO",  "WARN",
};

std::string_view event_name(DiagnosticEvent event) noexcept;
std::string_view event_level(DiagnosticEvent event) noexcept;

// Accepts the name as a JSON string, or an object with the name as its only
// key and null as its value. Errors are decoder messages.
std::expected<DiagnosticEvent, std::string> parse_diagnostic_event(const nlohmann::json& value);

}  // namespace corvane::diagnostics
