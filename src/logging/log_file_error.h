#pragma once

// Failures of the log file that are not an operating-system error number.

#include <system_error>

namespace corvane::logging {

enum class LogFileError {
  Unavailable = 1,  // "desktop log file is unavailable"
  WriteZero,        // a write took no bytes
  NotRegularFile,   // the log path names something else than a regular file
};

const std::error_category& log_file_category() noexcept;

inline std::error_code make_error_code(LogFileError error) noexcept {
  return {static_cast<int>(error), log_file_category()};
}

}  // namespace corvane::logging

template <>
struct std::is_error_code_enum<corvane::logging::LogFileError> : std::true_type {};
