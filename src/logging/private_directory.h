#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace corvane::logging {

// Creates `dir` and every missing parent with mode 0700, whatever the umask.
// Directories that already exist are accepted and keep their mode.
std::expected<void, std::error_code> create_private_directories(const std::filesystem::path& dir);

}  // namespace corvane::logging
