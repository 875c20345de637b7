/*
 * Builds the key under which grants are stored and looked up; AccessAuthority::check relies on the
 * "plugin:" prefix to tell these keys from the application's own commands.
 */
#include "framework/access/access_table.h"

#include "framework/access/permission_id.h"

namespace sash {

std::string command_key(std::string_view manifest_key, std::string_view command) {
  if (manifest_key == kAppManifestKey) {
    return std::string(command);
  }
  constexpr std::string_view core_prefix = "core:";
  if (manifest_key.starts_with(core_prefix)) {
    manifest_key.remove_prefix(core_prefix.size());
  }
  std::string key = "plugin:";
  key += manifest_key;
  key += '|';
  key += command;
  return key;
}

}  // namespace sash
