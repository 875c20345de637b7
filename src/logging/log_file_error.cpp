/*
 * Supplies the error category that gives LogFileError codes their message texts.
 */
#include "src/logging/log_file_error.h"

#include <string>

namespace corvane::logging {
namespace {

class LogFileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "desktop_log"; }
  std::string message(int code) const override {
    switch (static_cast<LogFileError>(code)) {
      case LogFileError::Unavailable:
        return "desktop log file is unavailable";
      case LogFileError::WriteZero:
        return "failed to write the whole line";
      case LogFileError::NotRegularFile:
        return "the desktop log path is not a regular file";
    }
    // Reached when the int matches none of the cases above, since message accepts any value.
    return "unknown desktop log error";
  }
};

}  // namespace

const std::error_category& log_file_category() noexcept {
  // Error categories compare by address, so every caller must get this same object; it is built on
  // the first call.
  static const LogFileCategory category;
  return category;
}

}  // namespace corvane::logging
