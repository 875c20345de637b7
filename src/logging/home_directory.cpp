/*
 * Resolves the home directory, retrying the password lookup with a larger buffer when the entry
 * does not fit.
 */
#include "src/logging/home_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace corvane::logging {

std::optional<std::filesystem::path> find_home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home);
  }
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int status = 0;
  // ERANGE means the buffer was too small. It doubles, for example from 1024 to 2048, and growth
  // stops once it reaches 1048576 bytes or more.
  while ((status = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
             ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  // A user without an entry gives status 0 and a null found, so both are tested.
  if (status != 0 || found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(entry.pw_dir);
}

}  // namespace corvane::logging
