#pragma once

// The per-user configuration directory of an application:
// $XDG_CONFIG_HOME/<identifier> when XDG_CONFIG_HOME is an absolute path,
// otherwise $HOME/.config/<identifier>.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace sash::plugins::window_state {

// Reads the environment on every call. Fails when neither variable gives a
// directory or the identifier is not a single path component.
std::expected<std::filesystem::path, std::string> app_config_dir(std::string_view identifier);

}  // namespace sash::plugins::window_state
