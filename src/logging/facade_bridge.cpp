/*
 * Turns facade messages into log records. DesktopLogger::log takes the level and msg from
 * bridge_event, adds the message text and its target, and enqueues the result. bridge_event
 * applies bridge_enabled itself, so log filters correctly even when enabled was not called first.
 */
#include "src/logging/facade_bridge.h"

#include "src/logging/record.h"
#include "src/logging/service.h"

namespace corvane::logging {
namespace {

using platform::log::Level;

bool is_verbose_target(std::string_view target) {
  // The shell's prefix also covers longer targets such as corvane_desktop::external_windows; the
  // runtime's target must match whole.
  return target.starts_with(SHELL_TARGET_PREFIX) || target == WEBVIEW_RUNTIME_TARGET;
}

}  // namespace

bool bridge_enabled(const platform::log::Metadata& metadata) {
  if (metadata.level == Level::Error || metadata.level == Level::Warn) {
    return true;
  }
  return is_verbose_target(metadata.target);
}

std::optional<BridgedEvent> bridge_event(const platform::log::Record& record) {
  if (!bridge_enabled({record.level, record.target})) {
    return std::nullopt;
  }
  // Tested before the level switch, so a reload is recorded as WARN whatever its level, even Debug
  // or Trace.
  const bool reloaded =
      record.target == WEBVIEW_RUNTIME_TARGET && record.message == "webview reloaded";
  if (reloaded) {
    return BridgedEvent{"WARN", "web_content_process_reloaded"};
  }
  switch (record.level) {
    case Level::Error:
      return BridgedEvent{"ERROR", "native_log"};
    case Level::Warn:
      return BridgedEvent{"WARN", "native_log"};
    case Level::Info:
      return BridgedEvent{"INFO", "native_log"};
    // bridge_enabled accepts these from verbose targets, so a true answer there does not promise a
    // record.
    case Level::Debug:
    case Level::Trace:
      return std::nullopt;
  }
  return std::nullopt;
}

bool DesktopLogger::enabled(const platform::log::Metadata& metadata) const {
  return bridge_enabled(metadata);
}

void DesktopLogger::log(const platform::log::Record& record) {
  const auto event = bridge_event(record);
  if (!event) {
    return;
  }
  nlohmann::json context = {{"target", record.target}};
  enqueue_record(*this, build_record(event->level, event->msg, record.message, std::move(context)));
}

void DesktopLogger::flush() {
  flush_log(*this);
}

}  // namespace corvane::logging
