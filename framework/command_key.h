#pragma once

// Page command keys: "plugin:<name>|<command>" for plugins and the
// framework's own modules, the plain command name for the app's commands.

#include <optional>
#include <string>
#include <string_view>

#include "framework/error.h"

namespace sash::detail {

struct CommandTarget {
  std::optional<std::string> plugin;  // absent: the app's own command
  std::string command;
};

Result<CommandTarget> parse_command_key(std::string_view key);

}  // namespace sash::detail
