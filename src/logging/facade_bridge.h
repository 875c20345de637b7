#pragma once

// Which logging-facade messages become log records, and as what.

#include <optional>
#include <string_view>

#include "platform/log/log.h"

namespace corvane::logging {

// The log target of the framework's web-view runtime.
inline constexpr std::string_view WEBVIEW_RUNTIME_TARGET = "sash::webview";
// Every target that starts with this is the shell's own.
inline constexpr std::string_view SHELL_TARGET_PREFIX = "corvane_desktop";

struct BridgedEvent {
  std::string_view level;  // "ERROR", "WARN" or "INFO"
  std::string_view msg;    // `native_log` or `web_content_process_reloaded`
};

// Errors and warnings of every target; information only from the shell's own
// targets and the web-view runtime.
bool bridge_enabled(const platform::log::Metadata& metadata);

// The record a facade message becomes, or nullopt when it is discarded.
std::optional<BridgedEvent> bridge_event(const platform::log::Record& record);

}  // namespace corvane::logging
