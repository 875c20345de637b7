#pragma once

// The access table: per command key, the grants under which a page may call
// it. Command keys are "plugin:<name>|<command>" for plugins and core modules
// and the plain command name for the application's own commands.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/access/glob_pattern.h"
#include "framework/access/remote_url_pattern.h"

namespace sash {

struct CommandGrant {
  // Absent: the application's own (local) pages.
  std::optional<RemoteUrlPattern> remote_url;
  std::vector<GlobPattern> windows;
  std::vector<GlobPattern> webviews;
};

using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct ResolvedAccessTable {
  GrantMap allowed;
  // Consulted before `allowed`.
  GrantMap denied;
};

// "__app-acl__", "x" -> "x"; "core:webview", "x" -> "plugin:webview|x";
// "notification", "x" -> "plugin:notification|x".
std::string command_key(std::string_view manifest_key, std::string_view command);

}  // namespace sash
