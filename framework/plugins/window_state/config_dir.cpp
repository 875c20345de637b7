/*
 * Builds an application's configuration path from the environment and an identifier checked to be
 * one path component. It only computes the path and creates no directory.
 */
#include "framework/plugins/window_state/config_dir.h"

#include <cstdlib>

namespace sash::plugins::window_state {
namespace {

// The identifier becomes a directory name: it must not climb out of the
// configuration directory or name it.
bool is_single_component(std::string_view identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." &&
         identifier.find('/') == std::string_view::npos &&
         identifier.find('\0') == std::string_view::npos;
}

std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty and relative values all come back as an empty path, which the caller takes as
  // "try the next variable".
  if (value == nullptr || value[0] != '/') {
    return {};
  }
  return value;
}

}  // namespace

std::expected<std::filesystem::path, std::string> app_config_dir(std::string_view identifier) {
  if (!is_single_component(identifier)) {
    return std::unexpected("the application identifier \"" + std::string(identifier) +
                           "\" cannot name a directory");
  }
  std::filesystem::path base = absolute_env("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::filesystem::path home = absolute_env("HOME");
    if (home.empty()) {
      return std::unexpected("neither XDG_CONFIG_HOME nor HOME names a directory");
    }
    base = home / ".config";
  }
  // Appending a path that starts with a slash would replace the base, which the identifier check
  // rules out. With HOME=/home/u and "demo" the fallback gives /home/u/.config/demo.
  return base / identifier;
}

}  // namespace sash::plugins::window_state
