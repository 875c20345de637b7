/*
 * Keeps the process-wide logger and maximum level in two atomics, so logging takes no lock here. A
 * message must pass the level first, then the logger's own enabled check. The level starts at Off,
 * so installing a logger is not enough: set_max_level must be called too.
 */
#include "platform/log/log.h"

#include <atomic>

namespace platform::log {
namespace {

std::atomic<Logger*> global_logger{nullptr};
std::atomic<LevelFilter> global_max_level{LevelFilter::Off};

// Relies on both enums sharing their numbers: with filter Info (3), Warn (2) passes and Debug (4)
// does not.
bool passes(Level level, LevelFilter filter) noexcept {
  return static_cast<int>(level) <= static_cast<int>(filter);
}

}  // namespace

std::expected<void, SetLoggerError> set_logger(Logger& logger) {
  Logger* expected = nullptr;
  // Swaps only while the pointer is null, so even the same logger cannot be set twice.
  if (!global_logger.compare_exchange_strong(expected, &logger, std::memory_order_acq_rel)) {
    return std::unexpected(SetLoggerError::AlreadySet);
  }
  return {};
}

Logger* logger() noexcept {
  return global_logger.load(std::memory_order_acquire);
}

void set_max_level(LevelFilter filter) noexcept {
  global_max_level.store(filter, std::memory_order_relaxed);
}

LevelFilter max_level() noexcept {
  return global_max_level.load(std::memory_order_relaxed);
}

std::string_view level_name(Level level) noexcept {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "UNKNOWN";
}

void log(Level level, std::string_view target, std::string_view message,
         std::source_location where) {
  if (!passes(level, max_level())) {
    return;
  }
  Logger* installed = logger();
  if (installed == nullptr || !installed->enabled({level, target})) {
    return;
  }
  installed->log({level, target, message, where.file_name(), where.line()});
}

}  // namespace platform::log
