#pragma once

// Permission manifests: what each namespace (the application, a core module,
// a plugin) offers a capability to reference.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/access/target_platform.h"

namespace sash {

struct CommandPermission {
  std::string identifier;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
  std::vector<nlohmann::json> allowed_scope;
  // Absent: every platform.
  std::optional<std::vector<TargetPlatform>> platforms;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  // Names in the same manifest, or full identifiers of other manifests' sets.
  std::vector<std::string> members;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;  // identifier "default"
  std::map<std::string, CommandPermission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> sets;
};

using ManifestMap = std::map<std::string, PermissionManifest, std::less<>>;

}  // namespace sash
