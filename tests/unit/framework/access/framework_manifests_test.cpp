/*
 * Checks the manifests that ship with the framework for consistent naming, expected commands and
 * default sets that resolve. The core manifests and three plugin manifests are gathered into one
 * map, which the tests walk directly or pass to resolve_capability to see the grants that result.
 */
#include "framework/access/framework_manifests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/access/resolve_capability.h"

namespace sash {
namespace {

ManifestMap all_framework_manifests() {
  ManifestMap manifests = core_manifests();
  manifests.emplace("notification", notification_manifest());
  manifests.emplace("opener", opener_manifest());
  manifests.emplace("window-state", window_state_manifest());
  return manifests;
}

// Takes a copy to edit: command names use underscores and permission identifiers use dashes, so
// "open_url" becomes "open-url".
std::string dashed(std::string command) {
  std::ranges::replace(command, '_', '-');
  return command;
}

TEST(FrameworkManifests, EveryPermissionButTheOpenerScopeIsHalfOfAnAllowDenyPair) {
  for (const auto& [key, manifest] : all_framework_manifests()) {
    for (const auto& [id, permission] : manifest.permissions) {
      EXPECT_EQ(permission.identifier, id);
      // This permission carries a scope of four entries and no command, so it has no deny partner
      // and skips the pair checks.
      if (key == "opener" && id == "allow-default-urls") {
        EXPECT_TRUE(permission.allow.empty());
        EXPECT_EQ(permission.allowed_scope.size(), 4u);
        continue;
      }
      // Any identifier that does not start with "allow-" is treated as a deny. One with some other
      // prefix then fails, since its name is rebuilt below from "deny-" and the command.
      const bool is_allow = id.starts_with("allow-");
      const auto& commands = is_allow ? permission.allow : permission.deny;
      // Asserted rather than expected because commands[0] is read next.
      ASSERT_EQ(commands.size(), 1u) << key << ":" << id;
      EXPECT_TRUE((is_allow ? permission.deny : permission.allow).empty()) << key << ":" << id;
      const std::string suffix = dashed(commands[0]);
      EXPECT_EQ(id, (is_allow ? "allow-" : "deny-") + suffix);
      EXPECT_TRUE(manifest.permissions.contains((is_allow ? "deny-" : "allow-") + suffix))
          << key << ":" << id << " has no partner";
    }
  }
}

TEST(FrameworkManifests, ListTheCommandsTheFrameworkHas) {
  const ManifestMap manifests = all_framework_manifests();
  const auto allows = [&](const char* key, const char* id, const char* command) {
    const auto& permissions = manifests.at(key).permissions;
    const auto found = permissions.find(id);
    // The allow list has to equal this one command, so a permission that also allowed a second
    // command would fail.
    return found != permissions.end() && found->second.allow == std::vector<std::string>{command};
  };
  EXPECT_TRUE(allows("notification", "allow-notify", "notify"));
  EXPECT_TRUE(allows("notification", "allow-is-permission-granted", "is_permission_granted"));
  EXPECT_TRUE(allows("notification", "allow-request-permission", "request_permission"));
  EXPECT_TRUE(allows("core:webview", "allow-internal-toggle-devtools", "internal_toggle_devtools"));
  EXPECT_TRUE(allows("core:window", "allow-start-dragging", "start_dragging"));
  EXPECT_TRUE(allows("opener", "allow-open-url", "open_url"));
}

TEST(FrameworkManifests, EveryDefaultSetResolvesAndCoreGathersTheModules) {
  const ManifestMap manifests = all_framework_manifests();
  for (const auto& [key, manifest] : manifests) {
    ASSERT_TRUE(manifest.default_set) << key;
    EXPECT_EQ(manifest.default_set->identifier, "default");
    // A fresh table for each manifest keeps the grants of one default set apart from those of the
    // next.
    ResolvedAccessTable table;
    auto resolved = resolve_capability(
        CapabilityRecord::start("d").add_window("*").add_permission(key + ":default"), manifests,
        table);
    // The message is evaluated only when the expectation fails, so error() is not called on a
    // success.
    EXPECT_TRUE(resolved) << key << ": " << resolved.error().message;
  }
  const std::vector<std::string> core_members = {
      "core:path:default",      "core:event:default", "core:window:default",
      "core:webview:default",   "core:app:default",   "core:image:default",
      "core:resources:default", "core:menu:default",  "core:tray:default"};
  // Vectors compare in order, so moving a member fails this check as much as adding or removing
  // one.
  EXPECT_EQ(manifests.at("core").default_set->members, core_members);
  EXPECT_TRUE(manifests.at("core").permissions.empty());
}

// The toggle exists as a permission of core:webview, and core:default reaches that module's
// default set. Adding the toggle there would make this test fail.
TEST(FrameworkManifests, DefaultsNeverGrantTheDeveloperToolsToggle) {
  ResolvedAccessTable table;
  ASSERT_TRUE(resolve_capability(
      CapabilityRecord::start("d").add_window("*").add_permission("core:default"),
      all_framework_manifests(), table));
  EXPECT_FALSE(table.allowed.contains("plugin:webview|internal_toggle_devtools"));
}

}  // namespace
}  // namespace sash
