#pragma once

// The logging facade: one process-wide logger, set once, and a maximum level.
// Until a logger is set, messages go nowhere.

#include <cstdint>
#include <expected>
#include <source_location>
#include <string_view>

namespace platform::log {

enum class Level { Error = 1, Warn, Info, Debug, Trace };

// The most verbose level that is passed on; Off passes nothing.
enum class LevelFilter { Off = 0, Error, Warn, Info, Debug, Trace };

struct Metadata {
  Level level;
  std::string_view target;
};

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
  std::string_view file;
  std::uint32_t line;
};

// Implementations must be thread-safe: any thread may log.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual bool enabled(const Metadata& metadata) const = 0;
  virtual void log(const Record& record) = 0;
  virtual void flush() = 0;
};

enum class SetLoggerError { AlreadySet };

// Installs the process-wide logger; the logger must outlive every thread that
// logs. Fails when one is already installed.
std::expected<void, SetLoggerError> set_logger(Logger& logger);

// The installed logger, or nullptr.
Logger* logger() noexcept;

void set_max_level(LevelFilter filter) noexcept;
LevelFilter max_level() noexcept;

std::string_view level_name(Level level) noexcept;

void log(Level level, std::string_view target, std::string_view message,
         std::source_location where = std::source_location::current());

inline void error(std::string_view target, std::string_view message,
                  std::source_location where = std::source_location::current()) {
  log(Level::Error, target, message, where);
}
inline void warn(std::string_view target, std::string_view message,
                 std::source_location where = std::source_location::current()) {
  log(Level::Warn, target, message, where);
}
inline void info(std::string_view target, std::string_view message,
                 std::source_location where = std::source_location::current()) {
  log(Level::Info, target, message, where);
}
inline void debug(std::string_view target, std::string_view message,
                  std::source_location where = std::source_location::current()) {
  log(Level::Debug, target, message, where);
}
inline void trace(std::string_view target, std::string_view message,
                  std::source_location where = std::source_location::current()) {
  log(Level::Trace, target, message, where);
}

}  // namespace platform::log
