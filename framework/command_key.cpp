/*
 * Splits a command key into an optional plugin name and a command. A key without the prefix passes
 * through whole.
 */
#include "framework/command_key.h"

namespace sash::detail {

Result<CommandTarget> parse_command_key(std::string_view key) {
  constexpr std::string_view kPluginPrefix = "plugin:";
  if (key.empty()) {
    return fail("empty command name");
  }
  if (!key.starts_with(kPluginPrefix)) {
    return CommandTarget{std::nullopt, std::string(key)};
  }
  std::string_view rest = key.substr(kPluginPrefix.size());
  const std::size_t bar = rest.find('|');
  // The first bar splits, and both sides must be non-empty: "plugin:a|b|c" gives plugin "a" and
  // command "b|c".
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) {
    return fail("invalid command \"" + std::string(key) + "\": expected plugin:<name>|<command>");
  }
  return CommandTarget{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

}  // namespace sash::detail
