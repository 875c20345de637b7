#pragma once

// The argument of record_diagnostic: one problem or life-cycle event that a
// page reports, with the page details the log keeps as context.

#include <array>
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic_event.h"

namespace corvane::diagnostics {

struct RendererRecord {
  DiagnosticEvent event;
  std::string message;
  std::string page_id;
  std::string navigation_type;
  bool online;
  std::string visibility_state;
  bool persisted;
};

// JSON names in field order; the array form lists the values in this order.
inline constexpr std::array<std::string_view, 7> RENDERER_RECORD_FIELDS = {
    "event", "message", "pageId", "navigationType", "online", "visibilityState", "persisted",
};

// Inclusive limits, in UTF-8 bytes.
inline constexpr std::size_t MAX_DIAGNOSTIC_MESSAGE_BYTES = 32768;
inline constexpr std::size_t MAX_PAGE_ID_BYTES = 64;
inline constexpr std::size_t MAX_NAVIGATION_TYPE_BYTES = 32;
inline constexpr std::size_t MAX_VISIBILITY_STATE_BYTES = 16;

inline constexpr std::string_view SIZE_LIMIT_ERROR = "Diagnostic exceeds size limit";

// The expected-type text that decode errors of the argument quote.
std::string_view describe_renderer_record() noexcept;

// Object form (every field, no other key) or array form (seven values in
// field order). Errors are decoder messages.
std::expected<RendererRecord, std::string> decode_renderer_record(const nlohmann::json& value);

// True when a text field is over its limit.
bool exceeds_size_limit(const RendererRecord& record) noexcept;

// The log context of an accepted record from the window `window_label`.
nlohmann::json diagnostic_context(const RendererRecord& record, std::string_view window_label);

}  // namespace corvane::diagnostics
