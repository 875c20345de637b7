#include "framework/access/framework_manifests.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sash {
namespace {

PermissionSet default_set(std::vector<std::string> members) {
  return PermissionSet{"default", "", std::move(members)};
}

// "allow-<suffix>" allows the command and "deny-<suffix>" denies it, where the
// suffix is the command name with "-" for "_".
void add_command_pair(PermissionManifest& manifest, std::string_view command) {
  std::string suffix(command);
  std::ranges::replace(suffix, '_', '-');
  const std::string allow = "allow-" + suffix;
  const std::string deny = "deny-" + suffix;
  manifest.permissions.emplace(allow, CommandPermission{allow, {std::string(command)}, {}, {}, {}});
  manifest.permissions.emplace(deny, CommandPermission{deny, {}, {std::string(command)}, {}, {}});
}

PermissionManifest manifest_of(std::vector<std::string_view> commands,
                               std::vector<std::string> default_members) {
  PermissionManifest manifest;
  for (std::string_view command : commands) {
    add_command_pair(manifest, command);
  }
  manifest.default_set = default_set(std::move(default_members));
  return manifest;
}

}  // namespace

ManifestMap core_manifests() {
  ManifestMap manifests;
  // Modules without page commands still have a manifest, so that their default
  // sets resolve.
  for (const char* module : {"core:app", "core:event", "core:image", "core:menu", "core:path",
                             "core:resources", "core:tray"}) {
    manifests.emplace(module, manifest_of({}, {}));
  }
  // The developer-tools toggle is granted explicitly, never by default.
  manifests.emplace("core:webview", manifest_of({"internal_toggle_devtools"}, {}));
  manifests.emplace("core:window", manifest_of({"start_dragging"}, {"allow-start-dragging"}));

  PermissionManifest core;
  core.default_set =
      default_set({"core:path:default", "core:event:default", "core:window:default",
                   "core:webview:default", "core:app:default", "core:image:default",
                   "core:resources:default", "core:menu:default", "core:tray:default"});
  manifests.emplace("core", std::move(core));
  return manifests;
}

PermissionManifest notification_manifest() {
  return manifest_of({"is_permission_granted", "notify", "request_permission"},
                     {"allow-is-permission-granted", "allow-request-permission", "allow-notify"});
}

PermissionManifest opener_manifest() {
  PermissionManifest manifest = manifest_of({"open_url"}, {"allow-open-url", "allow-default-urls"});
  // Names no command; its scope entries are data only, nothing consults them.
  std::vector<nlohmann::json> default_urls = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  manifest.permissions.emplace(
      "allow-default-urls",
      CommandPermission{"allow-default-urls", {}, {}, std::move(default_urls), {}});
  return manifest;
}

PermissionManifest window_state_manifest() {
  // The plugin saves and restores geometry by itself and offers pages no command.
  return manifest_of({}, {});
}

}  // namespace sash
