#include "src/logging/private_directory.h"

#include <sys/stat.h>

#include <cerrno>

namespace corvane::logging {
namespace {

bool is_existing_directory(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::expected<void, std::error_code> create_private_directories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& component : dir.lexically_normal()) {
    partial /= component;
    if (component.empty() || is_existing_directory(partial)) {
      continue;
    }
    if (::mkdir(partial.c_str(), 0700) != 0) {
      // Something other than a directory in the way: the next step (or the
      // final check) reports it as "not a directory".
      if (errno == EEXIST) {
        continue;
      }
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    // The umask may have narrowed the mode; only what we created is touched.
    if (::chmod(partial.c_str(), 0700) != 0) {
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
  }
  if (!is_existing_directory(dir)) {
    return std::unexpected(std::error_code(ENOTDIR, std::system_category()));
  }
  return {};
}

}  // namespace corvane::logging
